#include "Runtime/Shaders/Material.h"

Material::Material(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Material)
