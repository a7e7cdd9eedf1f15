/*
 * Ties a camera's flare registration to the layer's time in the managers, and draws flares on
 * request for whichever camera is rendering.
 */
#include "Runtime/Camera/RenderLayers/FlareLayer.h"

#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/RenderManager.h"

FlareLayer::FlareLayer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void FlareLayer::AddToManager()
{
    if (Camera* camera = QueryComponent<Camera>())
        FlareManager::Get().AddCamera(*camera);
    Super::AddToManager();
}

void FlareLayer::RemoveFromManager()
{
    if (Camera* camera = QueryComponent<Camera>())
        FlareManager::Get().RemoveCamera(*camera);
    Super::RemoveFromManager();
}

void FlareLayer::RenderInFront()
{
    // Uses the render manager's current camera, not the sibling one registered above; without one
    // nothing is drawn.
    if (Camera* camera = GetRenderManager().GetCurrentCameraPtr())
        FlareManager::Get().RenderFlares(*camera);
}

IMPLEMENT_CLASS(FlareLayer)
