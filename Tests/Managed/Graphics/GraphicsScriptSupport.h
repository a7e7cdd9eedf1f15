#pragma once
// What the graphics scripting tests share: the runtime with the scripting API loaded and the
// probes of GraphicsTests.dll.
#include "Common/ManagedTestSupport.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <vector>

// Calls TolvuGraphicsTests.Probes.<method>; the exception it threw goes to *exception when
// given and otherwise fails the test.
MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception = nullptr);

// Destroys the objects of the instance IDs that still live, the last made first (a game object
// with its components), and empties the list.
void DestroyTestObjects(std::vector<int>& instanceIDs);
