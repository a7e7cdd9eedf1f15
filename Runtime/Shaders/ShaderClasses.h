#pragma once
#include "Runtime/Graphics/GraphicsClasses.h"

// Enters the materials, shaders and the script mapper into the class registry;
// RegisterAllClasses enters every library's.
void RegisterShaderClasses();

// This library's classes and those of the libraries beneath it: what a program that links
// this library and nothing above it registers.
inline void RegisterShaderFloorClasses()
{
    RegisterGraphicsFloorClasses();
    RegisterShaderClasses();
}
