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
bool IsScriptInstanceLinked(MonoObject* instance);
