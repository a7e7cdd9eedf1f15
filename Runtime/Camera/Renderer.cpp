#include "Runtime/Camera/Renderer.h"

Renderer::Renderer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Renderer)
