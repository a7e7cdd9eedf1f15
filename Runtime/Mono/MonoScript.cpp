#include "Runtime/Mono/MonoScript.h"

MonoScript::MonoScript(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(MonoScript)
