#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderWindowRect.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>

namespace
{
const Rectf kInitialWindowRect(0, 0, 128, 128);

// The screen reports its window while the application starts, before the global managers
// are loaded: the last report is kept for the render manager that loads after it.
bool g_HasReportedWindow = false;
Rectf g_ReportedWindow;

// Only cameras already loaded: a camera destroyed meanwhile must not come back from its file.
Camera* LoadedCamera(PPtr<Camera> camera)
{
    return dynamic_pptr_cast<Camera>(FindLoadedObjectByInstanceID(camera.GetInstanceID()));
}

void CullCamera(Camera& camera)
{
    camera.Cull();
}

void RenderCamera(Camera& camera)
{
    camera.Render(kCameraRenderSetTargetAndViewport, nullptr, std::string());
}

const CameraPassSteps kCameraSteps = {&CullCamera, &RenderCamera};
const CameraPassSteps* g_Steps = &kCameraSteps;

void Erase(RenderManager::CameraList& list, PPtr<Camera> camera)
{
    list.erase(std::remove(list.begin(), list.end(), camera), list.end());
}
}

void SetCameraPassSteps(const CameraPassSteps* steps)
{
    g_Steps = steps != nullptr ? steps : &kCameraSteps;
}

RenderManager::RenderManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_InsideRenderPass(false), m_WindowRect(kInitialWindowRect),
      m_CurrentViewport{0, 0, 128, 128}
{
}

RenderManager::~RenderManager()
{
    m_OnRenderObjectBehaviours.clear();
}

void RenderManager::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (g_HasReportedWindow)
        SetWindowRect(g_ReportedWindow);
}

Camera* RenderManager::GetCurrentCameraPtr() const
{
    return LoadedCamera(m_CurrentCamera);
}

void RenderManager::AddCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    const PPtr<Camera> entry(camera);
    if (m_InsideRenderPass)
    {
        Erase(m_CamerasToRemove, entry);
        m_CamerasToAdd.push_back(entry);
        return;
    }
    Erase(m_CamerasToAdd, entry);
    Erase(m_CamerasToRemove, entry);
    Erase(m_Cameras, entry);
    Erase(m_OffScreenCameras, entry);

    CameraList& list = camera->GetTargetTexture() != nullptr ? m_OffScreenCameras : m_Cameras;
    const float depth = camera->GetDepth();
    auto position = std::find_if(list.begin(), list.end(), [depth](PPtr<Camera> other) {
        const Camera* resolved = LoadedCamera(other);
        return resolved != nullptr && resolved->GetDepth() > depth;
    });
    list.insert(position, entry);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    const PPtr<Camera> entry(camera);
    Erase(m_CamerasToAdd, entry);
    Erase(m_CamerasToRemove, entry);
    if (m_InsideRenderPass)
    {
        m_CamerasToRemove.push_back(entry);
    }
    else
    {
        Erase(m_Cameras, entry);
        Erase(m_OffScreenCameras, entry);
    }
    if (m_CurrentCamera == entry)
    {
        m_CurrentCamera = PPtr<Camera>();
        for (PPtr<Camera> other : m_Cameras)
        {
            // The camera leaving may still be listed while a pass runs.
            if (other != entry && LoadedCamera(other) != nullptr)
            {
                m_CurrentCamera = other;
                break;
            }
        }
    }
}

void RenderManager::ApplyPendingCameraChanges()
{
    // Each call may change the other list; take them first.
    CameraList removals;
    removals.swap(m_CamerasToRemove);
    for (PPtr<Camera> camera : removals)
    {
        if (Camera* resolved = LoadedCamera(camera))
            RemoveCamera(resolved);
        else
        {
            // Destroyed during the pass: its entries go by reference.
            Erase(m_Cameras, camera);
            Erase(m_OffScreenCameras, camera);
        }
    }
    CameraList additions;
    additions.swap(m_CamerasToAdd);
    for (PPtr<Camera> camera : additions)
        if (Camera* resolved = LoadedCamera(camera))
            AddCamera(resolved);
}

void RenderManager::RenderCameraList(const CameraList& cameras)
{
    // The list does not change while the pass runs: changes wait in the pending lists.
    for (PPtr<Camera> entry : cameras)
    {
        m_CurrentCamera = entry;
        Camera* camera = LoadedCamera(entry);
        if (camera == nullptr || !camera->GetEnabled())
            continue;
        g_Steps->cull(*camera);
        // Culling runs scripts ("OnWillRenderObject"), which may disable or destroy it.
        camera = LoadedCamera(entry);
        if (camera != nullptr && camera->GetEnabled())
            g_Steps->render(*camera);
    }
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRenderPass = true;
    int saved[4];
    std::copy(m_CurrentViewport, m_CurrentViewport + 4, saved);
    RenderCameraList(m_OffScreenCameras);
    std::copy(saved, saved + 4, m_CurrentViewport);
    m_InsideRenderPass = false;
    ApplyPendingCameraChanges();
}

void RenderManager::RenderCameras()
{
    m_InsideRenderPass = true;
    RenderCameraList(m_Cameras);
    m_InsideRenderPass = false;
    ApplyPendingCameraChanges();
}

void RenderManager::GetAllCameras(std::vector<Camera*>& out) const
{
    for (const CameraList* list : {&m_Cameras, &m_OffScreenCameras})
        for (PPtr<Camera> entry : *list)
            if (Camera* camera = LoadedCamera(entry))
                out.push_back(camera);
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    // The list is copied: a camera loaded here may join the manager as it wakes.
    const CameraList cameras = m_Cameras;
    for (PPtr<Camera> entry : cameras)
        if (Camera* camera = entry)
            camera->UpdateImplicitAspect();
}

void RenderManager::AddOnRenderCallback(Renderable* renderable, int queue)
{
    // A multimap inserts after the entries of an equal key.
    m_Renderables.insert(std::make_pair(queue, renderable));
}

void RenderManager::RemoveOnRenderCallback(Renderable* renderable)
{
    for (auto it = m_Renderables.begin(); it != m_Renderables.end();)
    {
        if (it->second == renderable)
            it = m_Renderables.erase(it);
        else
            ++it;
    }
}

void RenderManager::CallOnRenderObject()
{
    if (m_OnRenderObjectBehaviours.empty())
        return;
    // A behaviour may leave the list (or make others leave it) from its call: it is moved to
    // a list of its own before it is called, and what was called goes back in order.
    List<MonoBehaviour> called;
    while (!m_OnRenderObjectBehaviours.empty())
    {
        MonoBehaviourListNode& node = *m_OnRenderObjectBehaviours.begin();
        called.push_back(node);
        node->RenderObject();
    }
    m_OnRenderObjectBehaviours.swap(called);
}

IMPLEMENT_CLASS(RenderManager)

RenderManager& GetRenderManager()
{
    return GetManagerFromContext<RenderManager>(kRenderManagerIndex);
}

RenderManager* GetRenderManagerPtr()
{
    return GetManagerPtrFromContext<RenderManager>(kRenderManagerIndex);
}

Rectf GetRenderManagerWindowRect()
{
    const RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetWindowRect() : kInitialWindowRect;
}

Rectf GetRenderManagerWindowSize()
{
    const Rectf rect = GetRenderManagerWindowRect();
    return Rectf(0, 0, rect.width, rect.height);
}

namespace
{
void ReceiveScreenWindowRect(const ScreenRect& window, const ScreenRect&)
{
    g_ReportedWindow = Rectf(window.x, window.y, window.width, window.height);
    g_HasReportedWindow = true;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(g_ReportedWindow);
}

ScreenRect RenderWindowRect()
{
    const Rectf rect = GetRenderManagerWindowRect();
    return ScreenRect{rect.x, rect.y, rect.width, rect.height};
}

void AddToRenderObjectList(MonoBehaviourListNode& node)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddOnRenderObject(node);
}

bool CurrentCameraViewport(float& width, float& height)
{
    const RenderManager* manager = GetRenderManagerPtr();
    const Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    if (camera == nullptr)
        return false;
    const Rectf viewport = camera->GetScreenViewportRect();
    width = viewport.width;
    height = viewport.height;
    return true;
}
}

void InstallRenderManager()
{
    SetScreenWindowRectReceiver(&ReceiveScreenWindowRect);
    SetRenderWindowRectSource(&RenderWindowRect);
    ScriptRenderHooks hooks = GetScriptRenderHooks();
    hooks.addToRenderObjectList = &AddToRenderObjectList;
    SetScriptRenderHooks(hooks);
    SetCurrentCameraViewportFunction(&CurrentCameraViewport);
}
