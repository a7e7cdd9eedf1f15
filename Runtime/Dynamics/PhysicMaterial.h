#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

class PhysicMaterial : public NamedObject
{
    REGISTER_DERIVED_CLASS(PhysicMaterial, NamedObject)
public:
    PhysicMaterial(BaseAllocator* allocator, ObjectCreationMode mode);
};
