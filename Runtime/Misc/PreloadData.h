#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

class PreloadData : public NamedObject
{
    REGISTER_DERIVED_CLASS(PreloadData, NamedObject)
public:
    PreloadData(BaseAllocator* allocator, ObjectCreationMode mode);
};
