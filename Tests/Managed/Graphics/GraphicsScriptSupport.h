#pragma once
// What the graphics scripting tests share: the runtime with the scripting API loaded and the
// probes of GraphicsTests.dll.
#include "Common/ManagedTestSupport.h"
#include "Runtime/Mono/MonoIncludes.h"

// Calls TolvuGraphicsTests.Probes.<method>; the exception it threw goes to *exception when
// given and otherwise fails the test.
MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception = nullptr);
