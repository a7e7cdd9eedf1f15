#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/LinkedList.h"

#include <map>
#include <vector>

// Something the render loop draws when it reaches its render queue (halos, projectors).
class Renderable
{
public:
    virtual void RenderRenderable() = 0;

protected:
    ~Renderable() = default;
};

// Knows every active camera and keeps the screen cameras and the render-texture cameras
// each ordered by depth (equal depths keep the order they joined in). While a pass renders
// its list, additions and removals wait and are applied when it ends, so the list walked
// never changes. Holds the window rectangle that sizes the screen cameras, the current
// camera and its pixel viewport, the objects drawn at render-queue positions and the
// script behaviours that get "OnRenderObject" after each camera. Main thread only.
class RenderManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(RenderManager, GlobalGameManager)
public:
    typedef std::vector<PPtr<Camera>> CameraList;
    typedef std::multimap<int, Renderable*> Renderables;

    RenderManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Takes the window the screen reported before the manager was loaded.
    void Awake(int awakeMode) override;

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    // The render-texture cameras, then (another call) the screen cameras: each becomes
    // current, is culled and rendered when it resolves and is enabled.
    void RenderOffscreenCameras();
    void RenderCameras();
    bool IsRenderingCameras() const { return m_InsideRenderPass; }

    const CameraList& GetScreenCameras() const { return m_Cameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffScreenCameras; }
    // The screen list followed by the render-texture list (the scripts' list of cameras).
    void GetAllCameras(std::vector<Camera*>& out) const;

    // Stores the rect and updates the implicit aspect of every screen camera.
    void SetWindowRect(const Rectf& rect);
    const Rectf& GetWindowRect() const { return m_WindowRect; }

    // Null when it was destroyed.
    Camera* GetCurrentCameraPtr() const;
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    // The rounded pixel viewport of the current camera (x, y, width, height).
    const int* GetCurrentViewport() const { return m_CurrentViewport; }
    int* GetCurrentViewportWritable() { return m_CurrentViewport; }

    // After the entries already at the queue.
    void AddOnRenderCallback(Renderable* renderable, int queue);
    void RemoveOnRenderCallback(Renderable* renderable);
    const Renderables& GetRenderables() const { return m_Renderables; }

    // The list of script behaviours with "OnRenderObject", called after each camera's layers.
    void AddOnRenderObject(MonoBehaviourListNode& node) { m_OnRenderObjectBehaviours.push_back(node); }
    void CallOnRenderObject();
    bool HasOnRenderObjectBehaviours() const { return !m_OnRenderObjectBehaviours.empty(); }

protected:
    ~RenderManager() override;

private:
    void ApplyPendingCameraChanges();
    void RenderCameraList(const CameraList& cameras);

    PPtr<Camera> m_CurrentCamera;
    CameraList m_Cameras;
    CameraList m_OffScreenCameras;
    CameraList m_CamerasToAdd;
    CameraList m_CamerasToRemove;
    bool m_InsideRenderPass;
    Rectf m_WindowRect;
    int m_CurrentViewport[4];
    Renderables m_Renderables;
    List<MonoBehaviour> m_OnRenderObjectBehaviours;
};

// The two steps a pass runs for each enabled camera: Camera::Cull, then, when the camera is
// still enabled, Camera::Render with kCameraRenderSetTargetAndViewport. A test may put a
// recording double in their place; null restores them.
struct CameraPassSteps
{
    void (*cull)(Camera& camera);
    void (*render)(Camera& camera);
};
void SetCameraPassSteps(const CameraPassSteps* steps);

RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();
// The window rect, and (0, 0, width, height) of it; (0, 0, 128, 128) without a manager.
Rectf GetRenderManagerWindowRect();
Rectf GetRenderManagerWindowSize();

// The render manager's entries: the screen manager's window rect goes to it, the window
// rect of screen reads comes from it, scripts' "OnRenderObject" behaviours join its list
// and temporary render textures are sized by the current camera.
void InstallRenderManager();
