#pragma once
#include "Runtime/BaseClasses/TextAsset.h"

class MonoScript : public TextAsset
{
    REGISTER_DERIVED_CLASS(MonoScript, TextAsset)
public:
    MonoScript(BaseAllocator* allocator, ObjectCreationMode mode);
};
