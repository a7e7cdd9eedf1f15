#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class TextMesh : public Component
{
    REGISTER_DERIVED_CLASS(TextMesh, Component)
public:
    TextMesh(BaseAllocator* allocator, ObjectCreationMode mode);
};
