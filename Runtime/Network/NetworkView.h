#pragma once
#include "Runtime/GameCode/Behaviour.h"

class NetworkView : public Behaviour
{
    REGISTER_DERIVED_CLASS(NetworkView, Behaviour)
public:
    NetworkView(BaseAllocator* allocator, ObjectCreationMode mode);
};
