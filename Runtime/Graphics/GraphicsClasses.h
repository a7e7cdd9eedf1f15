#pragma once
#include "Runtime/Mono/ScriptClasses.h"

// Enters the textures and the quality and lightmap settings into the class registry;
// RegisterAllClasses enters every library's.
void RegisterGraphicsClasses();

// This library's classes and those of the libraries beneath it: what a program that links
// this library and nothing above it registers.
inline void RegisterGraphicsFloorClasses()
{
    RegisterScriptFloorClasses();
    RegisterGraphicsClasses();
}
