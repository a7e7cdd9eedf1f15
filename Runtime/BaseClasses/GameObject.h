#pragma once
#include "Runtime/BaseClasses/EditorExtension.h"

// A named container with a layer, a tag and an active flag that owns an ordered list
// of components.
class GameObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(GameObject, EditorExtension)
public:
    GameObject(BaseAllocator* allocator, ObjectCreationMode mode);
};

// An object attached to exactly one game object.
class Component : public EditorExtension
{
    REGISTER_DERIVED_CLASS(Component, EditorExtension)
public:
    Component(BaseAllocator* allocator, ObjectCreationMode mode);
};
