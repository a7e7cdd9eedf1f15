#pragma once
// What the controller and wheel scripting tests share: the runtime with the scripting API and
// ControllerTests.dll loaded as a script assembly.
#include "Common/ManagedTestSupport.h"
#include "Runtime/Mono/MonoIncludes.h"

class MonoScript;

// Calls TolvuControllerTests.Probes.<method>; the exception it threw goes to *exception when
// given and otherwise fails the test.
MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception = nullptr);

// The script of a behaviour class of ControllerTests.dll.
MonoScript* ControllerTestScript(const char* className);

