#pragma once

// Installs the shaders' player entries: the shader system's globals and the default
// shader at the graphics start-up, their clean-up at shutdown.
void InstallShaders();
