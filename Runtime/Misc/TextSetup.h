#pragma once

// Installs the text entries: the default font of every text without one, looked up in the
// default resources, and the GUI's cached text meshes, expired every frame and flushed when
// levels load.
void InstallText();
