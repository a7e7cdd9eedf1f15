#pragma once
#include "Runtime/Mono/MonoIncludes.h"

#include <string>

// The scripting API's image and the C# helper assembly, loaded on first use.
MonoImage* EngineImage();
MonoImage* HelperImage();

// A static method of TolvuEngine.<className> (or of the helper assembly's
// StaticApiTests.<className>) by name and parameter count; null (and a test failure) when missing.
MonoMethod* EngineMethod(const char* className, const char* method, int parameterCount);
MonoMethod* HelperMethod(const char* className, const char* method, int parameterCount);

// One managed call: its boxed result, or the message of the exception it threw.
struct CallResult
{
    MonoObject* result = nullptr;
    bool threw = false;
    std::string exceptionClass;
    std::string message;
};
CallResult Call(MonoMethod* method, void** args = nullptr, void* self = nullptr);

// Calls and expects no exception; the unboxed result.
template <class R>
R CallValue(MonoMethod* method, void** args = nullptr)
{
    CallResult r = Call(method, args);
    if (r.threw || !r.result)
        return R{};
    return *static_cast<R*>(mono_object_unbox(r.result));
}

std::string ToStd(MonoObject* managedString);

// The byte offset of an instance field inside a managed value type's data.
int ValueFieldOffset(const char* className, const char* field);
int ValueSize(const char* className);
