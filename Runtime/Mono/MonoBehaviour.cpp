#include "Runtime/Mono/MonoBehaviour.h"

MonoBehaviour::MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(MonoBehaviour)
