#pragma once
#include "Runtime/Shaders/ShaderClasses.h"

// Enters the Mesh asset into the class registry; RegisterAllClasses enters every library's.
void RegisterMeshDataClasses();

// This library's classes and those of the libraries beneath it: what a program that links
// this library and nothing above it registers.
inline void RegisterMeshDataFloorClasses()
{
    RegisterShaderFloorClasses();
    RegisterMeshDataClasses();
}
