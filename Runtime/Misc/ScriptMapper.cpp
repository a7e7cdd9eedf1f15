#include "Runtime/Misc/ScriptMapper.h"

ScriptMapper::ScriptMapper(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(ScriptMapper)
