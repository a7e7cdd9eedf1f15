#include "Runtime/BaseClasses/GameObject.h"

GameObject::GameObject(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}
Component::Component(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(GameObject)
IMPLEMENT_CLASS(Component)
