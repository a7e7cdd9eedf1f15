#pragma once
#include "Runtime/Filters/MeshClasses.h"

// Enters the GUI's classes (the screen elements and the camera's GUI layer) into the class
// registry; RegisterAllClasses enters every library's.
void RegisterGUIClasses();

// This library's classes and those of the libraries beneath it.
inline void RegisterGUIFloorClasses()
{
    RegisterMeshFloorClasses();
    RegisterGUIClasses();
}
