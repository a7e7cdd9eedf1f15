#pragma once
// What the graphics scripting tests share: the runtime with the scripting API loaded and the
// probes of GraphicsTests.dll.
#include "Common/ManagedTestSupport.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <vector>

class GfxDevice;
class MesaContext;

// Calls TolvuGraphicsTests.Probes.<method>; the exception it threw goes to *exception when
// given and otherwise fails the test.
MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception = nullptr);

// Destroys the objects of the instance IDs that still live, the last made first (a game object
// with its components), and empties the list.
void DestroyTestObjects(std::vector<int>& instanceIDs);

// A suite's device drawing with Mesa's OpenGL ES in a 32 x 32 headless context, with the
// temporary render texture pool: started by its SetUpTestSuite (without GL the context is made
// but not ready, and each case checks IsReady) and stopped by its TearDownTestSuite.
void StartSuiteDevice(MesaContext*& mesa, GfxDevice*& device);
void StopSuiteDevice(MesaContext*& mesa, GfxDevice*& device);
