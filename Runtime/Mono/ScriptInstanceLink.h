#pragma once
// How a script component links its managed instance: through the managed object link of the
// engine objects, as every wrapper is linked.
#include "Runtime/Mono/MonoIncludes.h"

class Object;

// The object holds a pinned handle on the instance; the instance names the object.
void LinkScriptInstance(Object& object, MonoObject* instance);
// Clears the instance's link fields and frees the object's handle.
void UnlinkScriptInstance(Object& object);
// The instance is still linked to an engine object (its native pointer is set); false for null.
// Inline once the pointer's place is known: every script call asks.
inline bool IsScriptInstanceLinked(MonoObject* instance);

namespace ScriptInstanceLinkDetail
{
// Where a wrapper keeps its native pointer; negative until found.
extern int g_NativePointerOffset;
bool FindNativePointerAndTest(MonoObject* instance);
} // namespace ScriptInstanceLinkDetail

inline bool IsScriptInstanceLinked(MonoObject* instance)
{
    const int offset = ScriptInstanceLinkDetail::g_NativePointerOffset;
    if (!instance || offset < 0)
        return ScriptInstanceLinkDetail::FindNativePointerAndTest(instance);
    return *reinterpret_cast<void* const*>(reinterpret_cast<const char*>(instance) + offset) != nullptr;
}
