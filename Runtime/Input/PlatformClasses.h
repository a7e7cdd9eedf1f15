#pragma once
#include "Runtime/BaseClasses/CoreClasses.h"

// Enters the input and time managers into the class registry; RegisterAllClasses enters
// every library's.
void RegisterPlatformClasses();

// This library's classes and those of the libraries beneath it: what a program that links
// this library and nothing above it registers.
inline void RegisterPlatformFloorClasses()
{
    RegisterCoreClasses();
    RegisterPlatformClasses();
}
