#pragma once
// What the object-link tests share: the runtime with the scripting API loaded into a script
// manager (so engine class IDs have managed classes), and the probes of ObjectTests.dll.
#include "Common/ManagedTestSupport.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <string>

class GameObject;

MonoImage* ObjectTestImage();
MonoClass* EngineClass(const char* name);
// Calls TolvuObjectTests.Probes.<method>; the exception it threw, if any, goes to *exception
// (when given) and otherwise fails the test.
MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception = nullptr);
bool CallProbeBool(const char* method, MonoObject* object);
// A new game object with a Transform, named.
GameObject* MakeGameObject(const char* name);
