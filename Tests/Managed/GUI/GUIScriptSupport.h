#pragma once
// What the GUI scripting tests share: the runtime with the scripting API and GUITests.dll
// loaded as the script assembly.
#include "Common/ManagedTestSupport.h"
#include "Runtime/Mono/MonoIncludes.h"

class MonoScript;

// Calls TolvuGUITests.Probes.<method>; the exception it threw goes to *exception when given
// and otherwise fails the test.
MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception = nullptr);
MonoScript* GUITestScript(const char* className);
