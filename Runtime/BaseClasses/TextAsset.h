#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

class TextAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(TextAsset, NamedObject)
public:
    TextAsset(BaseAllocator* allocator, ObjectCreationMode mode);
};
