#pragma once
#include "Runtime/GameCode/Behaviour.h"

class GUIElement : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GUIElement, Behaviour)
public:
    GUIElement(BaseAllocator* allocator, ObjectCreationMode mode);
};
