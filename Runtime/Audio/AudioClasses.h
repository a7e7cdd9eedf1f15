#pragma once
#include "Runtime/Animation/AnimationClasses.h"

// Enters the audio sources, listeners, filters and the audio manager into the class
// registry; RegisterAllClasses enters every library's.
void RegisterAudioClasses();

// This library's classes and those of the libraries beneath it: what a program that links
// this library and nothing above it registers.
inline void RegisterAudioFloorClasses()
{
    RegisterAnimationFloorClasses();
    RegisterAudioClasses();
}
