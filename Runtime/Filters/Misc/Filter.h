/*
 * Declares an abstract component that adds only its constructor to Component.
 */
#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class Filter : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Filter, Component)
public:
    Filter(BaseAllocator* allocator, ObjectCreationMode mode);
};
