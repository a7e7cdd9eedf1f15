#pragma once
#include "Runtime/Animation/AnimationClasses.h"

// Enters the network views and managers into the class registry; RegisterAllClasses enters
// every library's.
void RegisterNetworkClasses();

// This library's classes and those of the libraries beneath it: what a program that links
// this library and nothing above it registers.
inline void RegisterNetworkFloorClasses()
{
    RegisterAnimationFloorClasses();
    RegisterNetworkClasses();
}
