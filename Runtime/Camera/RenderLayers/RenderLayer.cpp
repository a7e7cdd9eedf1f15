/*
 * Puts a layer into its camera's list and takes it out again; where no Camera is found, both do
 * nothing.
 */
#include "Runtime/Camera/RenderLayers/RenderLayer.h"

RenderLayer::RenderLayer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void RenderLayer::AddToManager()
{
    if (Camera* camera = QueryComponent<Camera>())
        camera->AddRenderLayer(this);
}

void RenderLayer::RemoveFromManager()
{
    if (Camera* camera = QueryComponent<Camera>())
        camera->RemoveRenderLayer(this);
}

IMPLEMENT_CLASS(RenderLayer)
