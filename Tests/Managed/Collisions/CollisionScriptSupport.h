#pragma once
// What the collision scripting tests share: the runtime with the scripting API and
// CollisionTests.dll loaded as a script assembly.
#include "Common/ManagedTestSupport.h"
#include "Runtime/Mono/MonoIncludes.h"

class MonoScript;

// Calls TolvuCollisionTests.Probes.<method>; the exception it threw goes to *exception when
// given and otherwise fails the test.
MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception = nullptr);

// The script of a behaviour class of CollisionTests.dll.
MonoScript* CollisionTestScript(const char* className);

