#pragma once
#include "Runtime/Filters/Mesh/MeshDataClasses.h"

// Enters the cameras, renderers, lights, render layers and render settings into the class
// registry; RegisterAllClasses enters every library's.
void RegisterCameraClasses();

// This library's classes and those of the libraries beneath it: what a program that links
// this library and nothing above it registers.
inline void RegisterCameraFloorClasses()
{
    RegisterMeshDataFloorClasses();
    RegisterCameraClasses();
}
