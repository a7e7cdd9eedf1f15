#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

class AssetBundle : public NamedObject
{
    REGISTER_DERIVED_CLASS(AssetBundle, NamedObject)
public:
    AssetBundle(BaseAllocator* allocator, ObjectCreationMode mode);
};
