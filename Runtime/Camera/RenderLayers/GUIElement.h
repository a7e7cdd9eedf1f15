#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rect.h"

class Camera;

// The base of the screen-space texts and textures a camera's GUI layer draws and hit-tests.
// Enabled elements on active game objects join the one set of GUI elements every layer
// shares, through a pending list the layer applies when it next renders.
class GUIElement : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GUIElement, Behaviour)
public:
    GUIElement(BaseAllocator* allocator, ObjectCreationMode mode);

    // Draws the element for the render manager's current camera.
    virtual void Draw() = 0;
    // The element's rectangle in screen pixels for the camera, or for the window without one.
    virtual Rectf GetScreenRect(const Camera* camera) = 0;

    // Whether the screen point lies in the rectangle (right and top edges outside).
    bool HitTest(float x, float y, const Camera* camera);

    void AddToManager() override;
    void RemoveFromManager() override;
};
