#pragma once
#include "Runtime/Filters/MeshClasses.h"

// Enters the animations and the animation manager into the class registry;
// RegisterAllClasses enters every library's.
void RegisterAnimationClasses();

// This library's classes and those of the libraries beneath it: what a program that links
// this library and nothing above it registers.
inline void RegisterAnimationFloorClasses()
{
    RegisterMeshFloorClasses();
    RegisterAnimationClasses();
}
