#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class Tree : public Component
{
    REGISTER_DERIVED_CLASS(Tree, Component)
public:
    Tree(BaseAllocator* allocator, ObjectCreationMode mode);
};
