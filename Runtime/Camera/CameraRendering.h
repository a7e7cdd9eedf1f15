#pragma once
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class RenderLayer;

// Clears a rectangle of the current target by the camera clear flags: 3 depth and stencil,
// 4 nothing, 1 depth and stencil when a skybox will cover the colour (else everything), any
// other value everything.
void ClearCameraRect(int clearFlags, const Rectf& rect, const ColorRGBA& color, bool skyboxFollows, float depth,
                     int stencil);

// What an on-demand or cube-map render saves and puts back.
struct RenderStateBackup
{
    int viewport[4];
    int cameraID;         // the render manager's current camera, 0 for none
    int activeTextureID;  // the active render texture, 0 for the screen
    Matrix4x4f view;
    Matrix4x4f world;
    Matrix4x4f projection;

    void Store();
    void Restore() const;
};

// The GUI draws a camera's GUI layer through this once it is built; until then the call
// logs once that GUI layers are not drawn.
void SetGUILayerRenderFunction(void (*render)(RenderLayer& layer));

// The player's camera lists, the grab passes, the image effects of script behaviours and
// the one-frame renderers' mesh notices.
void InstallCameraRendering();
