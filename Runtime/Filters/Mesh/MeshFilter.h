#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class MeshFilter : public Component
{
    REGISTER_DERIVED_CLASS(MeshFilter, Component)
public:
    MeshFilter(BaseAllocator* allocator, ObjectCreationMode mode);
};
