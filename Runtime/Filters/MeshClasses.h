#pragma once
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Dynamics/PhysicsClasses.h"

// Enters the mesh filters and renderers, particles, lines, trails, text meshes and fonts into the class
// registry; RegisterAllClasses enters every library's.
void RegisterMeshClasses();

// This library's classes and those of the libraries beneath it: what a program that links
// this library and nothing above it registers.
inline void RegisterMeshFloorClasses()
{
    RegisterCameraFloorClasses();
    RegisterPhysicsClasses();
    RegisterMeshClasses();
}
