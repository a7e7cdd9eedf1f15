#include "Runtime/Dynamics/PhysicMaterial.h"

PhysicMaterial::PhysicMaterial(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(PhysicMaterial)
