#pragma once
// What the script-field tests share: the fixture assembly's classes and a script for each.
#include "Runtime/Mono/MonoIncludes.h"

class MonoScript;

// A class of FieldTests.dll (namespace TolvuFieldTests).
MonoClass* FieldTestClass(const char* name);
// The script of that class, registered with the manager; one per class for the process.
MonoScript* FieldTestScript(const char* className);
