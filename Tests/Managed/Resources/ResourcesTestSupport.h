#pragma once
// What the resource tests share: the runtime with the scripting API loaded into a script
// manager, and calls of the scripting API's members by signature.
#include "Runtime/Mono/MonoIncludes.h"

#include <initializer_list>
#include <string>
#include <vector>

MonoClass* EngineClass(const char* name);
// typeof(TolvuEngine.<name>)
MonoReflectionType* TypeOf(const char* name);
MonoString* S(const char* text);

// A member of TolvuEngine.<className> with exactly these parameter type names.
MonoMethod* FindMethod(const char* className, const char* method, std::initializer_list<const char*> types);

struct Invoked
{
    MonoObject* result = nullptr;
    std::string exception; // full class name, empty when none was thrown
    std::string message;
};
Invoked Invoke(MonoMethod* method, void* self, std::initializer_list<void*> arguments);
