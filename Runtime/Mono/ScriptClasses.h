#pragma once
#include "Runtime/Input/PlatformClasses.h"

// Enters the script classes and the script manager into the class registry;
// RegisterAllClasses enters every library's.
void RegisterScriptClasses();

// This library's classes and those of the libraries beneath it: what a program that links
// this library and nothing above it registers.
inline void RegisterScriptFloorClasses()
{
    RegisterPlatformFloorClasses();
    RegisterScriptClasses();
}
