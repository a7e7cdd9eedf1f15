#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

class Flare : public NamedObject
{
    REGISTER_DERIVED_CLASS(Flare, NamedObject)
public:
    Flare(BaseAllocator* allocator, ObjectCreationMode mode);
};
