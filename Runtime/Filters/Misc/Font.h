#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

class Font : public NamedObject
{
    REGISTER_DERIVED_CLASS(Font, NamedObject)
public:
    Font(BaseAllocator* allocator, ObjectCreationMode mode);
};
