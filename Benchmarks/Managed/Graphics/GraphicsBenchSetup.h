#pragma once
// What the graphics call benchmarks share: the script runtime with the scripting API and
// GraphicsBench.dll loaded, a camera handed to its loops, and the raw internal calls of the
// floors (registered before the loops are compiled).
#include "Runtime/Mono/MonoIncludes.h"

#include <functional>

// A floor's raw internal call "TolvuGraphicsBench.Loops::<name>", registered at set-up; a
// static object of a benchmark source.
struct GraphicsBenchRawCall
{
    GraphicsBenchRawCall(const char* name, const void* function);
};

// The Loops class, the whole set-up done on first use (a failure ends the program).
MonoClass* GetGraphicsBenchLoops();
// The engine object a wrapper caches, read straight from its field.
void* GraphicsBenchNativePointer(MonoObject* wrapper);
template <class T>
T* GraphicsBenchNative(MonoObject* wrapper)
{
    return static_cast<T*>(GraphicsBenchNativePointer(wrapper));
}
// A device drawing with Mesa's OpenGL ES in a headless context, with the temporary render
// texture pool, made on first use after the set-up (a failure ends the program).
class GfxDevice;
GfxDevice& GraphicsBenchDevice();
// Runs the loop of that name (no parameters, a float result) through its unmanaged thunk.
std::function<void()> GraphicsBenchRunner(const char* loop);
