#pragma once

// Installs the shaders' player entries: the shader system's globals and the default
// shader at the graphics start-up, their clean-up at shutdown, and the lookup of the
// built-in materials in the default resources.
void InstallShaders();
