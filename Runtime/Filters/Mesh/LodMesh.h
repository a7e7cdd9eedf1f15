#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
public:
    Mesh(BaseAllocator* allocator, ObjectCreationMode mode);
};
