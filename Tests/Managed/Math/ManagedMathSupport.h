#pragma once
#include "Runtime/Mono/MonoIncludes.h"

#include <cstring>
#include <string>

// The scripting API's image and the C# test assembly, loaded on first use.
MonoImage* EngineImage();
MonoImage* MathTestImage();

// A method of a TolvuEngine class by name and parameter count; fails the test when missing.
MonoMethod* EngineMethod(const char* className, const char* method, int parameterCount);

// Runs a method; self points to the receiver's value for a struct instance method. A thrown
// managed exception fails the test. The result is boxed (null for void).
MonoObject* Invoke(MonoMethod* method, void* self, void** args);

// Runs TolvuMathTests.<tableClass>.<name>_() of the C# test assembly, which reports
// "N passed, N failed" and a line per failing case, and expects no failure.
void ExpectTableHolds(const char* tableClass, const char* name);

template <class T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The floats of a value, for failure messages.
template <class T>
std::string Show(const T& value)
{
    const float* f = reinterpret_cast<const float*>(&value);
    std::string text = "(";
    for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i)
        text += (i ? ", " : "") + std::to_string(f[i]);
    return text + ")";
}

template <class T>
T Unbox(MonoObject* boxed)
{
    return *static_cast<T*>(mono_object_unbox(boxed));
}

// Calls TolvuEngine.<className>.<method> with the given arguments (pointers to values) and
// returns its unboxed result.
template <class R, class... Args>
R CallEngine(const char* className, const char* method, Args*... args)
{
    void* list[sizeof...(Args) + 1] = {static_cast<void*>(args)...};
    MonoObject* result = Invoke(EngineMethod(className, method, int(sizeof...(Args))), nullptr, list);
    if (!result)
        return R{};
    return Unbox<R>(result);
}
