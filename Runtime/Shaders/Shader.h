#pragma once
#include "Runtime/BaseClasses/TextAsset.h"

class Shader : public TextAsset
{
    REGISTER_DERIVED_CLASS(Shader, TextAsset)
public:
    Shader(BaseAllocator* allocator, ObjectCreationMode mode);
};
