#pragma once
// What the joint scripting tests share: the runtime with the scripting API and the probe
// assembly JointTests.dll loaded as a script assembly.
#include "Common/ManagedTestSupport.h"
#include "Runtime/Mono/MonoIncludes.h"

class MonoScript;

// Calls TolvuJointTests.Probes.<method>; the exception it threw goes to *exception when
// given and otherwise fails the test.
MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception = nullptr);
// A class of JointTests.dll.
MonoClass* JointTestClass(const char* name);
// The script of that class, registered with the manager; one per class for the process.
MonoScript* JointTestScript(const char* className);

