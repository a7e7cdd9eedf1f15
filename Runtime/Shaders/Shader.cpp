#include "Runtime/Shaders/Shader.h"

Shader::Shader(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Shader)
