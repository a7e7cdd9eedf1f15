#pragma once

// Installs the text entries: the default font of every text without one, looked up in the
// default resources, the GUI's cached text meshes, expired every frame and flushed when
// levels load, and the cameras' GUI layers, which draw the screen's textures and texts.
void InstallText();
