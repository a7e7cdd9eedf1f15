#pragma once
#include "Runtime/GameCode/Behaviour.h"

class MonoBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(MonoBehaviour, Behaviour)
public:
    MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode);
};
