#pragma once
#include "Runtime/Serialize/SerializeTypes.h"

#include <string>
#include <vector>

// Which component classes a game object must hold before a component of a class can be
// added, and which classes may sit on one game object more than once. Built on first use,
// once every class is registered; never changed afterwards. Main thread only.

// The required class IDs of the class, ascending and free of duplicates; empty for a class
// without requirements (and for IDs the table does not know).
const std::vector<SInt32>& FindRequiredComponentClasses(int classID);
// True only for the listed exact classes.
bool DoesComponentAllowMultiple(int classID);

// Builds both tables; does nothing once they exist.
void InitializeComponentRequirements();
// Forgets the tables so the next query builds them again; Object::ClearClassRegistry calls it.
void ClearComponentRequirements();
// Gives the required class to the requiring class and to every class derived from it.
void AddComponentRequirement(const std::string& requiringClass, const std::string& requiredClass);
