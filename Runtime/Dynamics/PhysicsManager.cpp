#include "Runtime/Dynamics/PhysicsManager.h"

PhysicsManager::PhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(PhysicsManager)
