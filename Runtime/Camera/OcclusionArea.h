#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class OcclusionArea : public Component
{
    REGISTER_DERIVED_CLASS(OcclusionArea, Component)
public:
    OcclusionArea(BaseAllocator* allocator, ObjectCreationMode mode);
};
