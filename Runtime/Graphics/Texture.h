#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

class Texture : public NamedObject
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Texture, NamedObject)
public:
    Texture(BaseAllocator* allocator, ObjectCreationMode mode);

    // Holds no references the unused-asset collection needs to follow.
    bool SkipsReferenceTraversal() const override { return true; }
};
