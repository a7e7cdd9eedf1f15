#pragma once
#include "Runtime/Filters/Mesh/MeshDataClasses.h"

// Enters the bodies, colliders, joints and the physics manager into the class registry;
// RegisterAllClasses enters every library's.
void RegisterPhysicsClasses();

// This library's classes and those of the libraries beneath it: what a program that links
// this library and nothing above it registers.
inline void RegisterPhysicsFloorClasses()
{
    RegisterMeshDataFloorClasses();
    RegisterPhysicsClasses();
}
