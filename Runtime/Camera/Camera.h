#pragma once
#include "Runtime/GameCode/Behaviour.h"

class Camera : public Behaviour
{
    REGISTER_DERIVED_CLASS(Camera, Behaviour)
public:
    Camera(BaseAllocator* allocator, ObjectCreationMode mode);
};

// The first enabled camera on a game object tagged "MainCamera".
Camera* FindMainCamera();
