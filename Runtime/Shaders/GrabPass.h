#pragma once
#include "Runtime/Math/Matrix4x4.h"

class Texture;

// What a grab pass needs of the cameras and the temporary render-texture pool, which are
// not built yet. Until they install these, a grab pass does nothing (logged once).
struct GrabPassServices
{
    // Whether a camera is rendering; nothing happens otherwise.
    bool (*isCameraRendering)();
    // The active render texture's size, or the camera's pixel viewport rounded.
    void (*getGrabSize)(int& width, int& height);
    // A temporary render texture of the pool (depth format 2), and its return.
    Texture* (*getTempBuffer)(int width, int height);
    void (*releaseTempBuffer)(Texture* texture);
    // Copies the camera's render-target rectangle of the current target into it.
    void (*grabPixels)(Texture* texture);
    // The camera's projection matrix.
    Matrix4x4f (*getProjection)();
};
void SetGrabPassServices(const GrabPassServices* services);

// Copies what was drawn so far into a pool texture bound globally as "_GrabTexture",
// sampled by its eye-space position.
void ApplyGrabPass();
// The current grab texture, or null; returned to the pool by the next grab.
Texture* GetCurrentGrabTexture();
