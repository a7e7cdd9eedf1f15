#pragma once
#include "Runtime/Camera/Camera.h"
#include "Runtime/GameCode/Behaviour.h"

// The base of the screen-space layers (halos, lens flares, the GUI) that draw before and
// after the scene of the camera on their game object: while enabled on an active game
// object a layer is in that camera's list of render layers.
class RenderLayer : public Behaviour, public CameraRenderable
{
    REGISTER_DERIVED_ABSTRACT_CLASS(RenderLayer, Behaviour)
public:
    RenderLayer(BaseAllocator* allocator, ObjectCreationMode mode);

    void AddToManager() override;
    void RemoveFromManager() override;
};
