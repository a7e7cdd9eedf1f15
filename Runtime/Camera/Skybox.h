#pragma once
#include "Runtime/GameCode/Behaviour.h"

class Skybox : public Behaviour
{
    REGISTER_DERIVED_CLASS(Skybox, Behaviour)
public:
    Skybox(BaseAllocator* allocator, ObjectCreationMode mode);
};
