#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

class Material : public NamedObject
{
    REGISTER_DERIVED_CLASS(Material, NamedObject)
public:
    Material(BaseAllocator* allocator, ObjectCreationMode mode);
};
