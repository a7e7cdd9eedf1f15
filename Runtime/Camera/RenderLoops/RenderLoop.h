#pragma once
#include <cstddef>

class Camera;
class RenderLoop;
struct TransformInfo;

// The camera's forward render loop: made with the camera and destroyed with it.
RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);

// Draws the camera's visible list (the placement records of its last culling): the opaque
// queues (up to 2500) sorted by state, the skybox, then the transparent queues back to
// front, with the render manager's queue callbacks at their places unless skipped. Only the
// vertex-lit path (0) exists on this platform.
void DoRenderLoop(Camera& camera, RenderLoop& loop, int renderingPath, TransformInfo* const* visible,
                  size_t visibleCount, bool skipCallbacks);
