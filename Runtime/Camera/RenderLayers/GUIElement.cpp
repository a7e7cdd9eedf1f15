/*
 * Turns activation into queued set changes keyed by instance ID, and hit-tests points against the
 * derived class's rectangle.
 */
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"

GUIElement::GUIElement(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

bool GUIElement::HitTest(float x, float y, const Camera* camera)
{
    const Rectf r = GetScreenRect(camera);
    // With x 10 and width 5, 10 hits and 15 misses.
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

void GUIElement::AddToManager()
{
    GUILayer::QueueElementChange(true, GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    GUILayer::QueueElementChange(false, GetInstanceID());
}

IMPLEMENT_CLASS(GUIElement)
