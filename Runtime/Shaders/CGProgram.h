/*
 * Declares a text asset type that adds no data, only its own class registration.
 */
#pragma once
#include "Runtime/BaseClasses/TextAsset.h"

class CGProgram : public TextAsset
{
    REGISTER_DERIVED_CLASS(CGProgram, TextAsset)
public:
    CGProgram(BaseAllocator* allocator, ObjectCreationMode mode);
};
