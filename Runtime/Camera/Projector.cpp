/*
 * Draws a material over whatever lies inside both the projector's frustum and the current
 * camera's. AddToManager puts the object in a render queue; when its turn comes, RenderRenderable
 * checks that everything it needs exists, builds the matrices, culls the scene through
 * CollectReceiver into a list, and only then walks that list with DrawReceiver. Collecting and
 * drawing are kept apart because acquiring a placement record can run scripts that destroy
 * renderers. The device's view and world matrices are saved before the walk and put back after it.
 */
#include "Runtime/Camera/Projector.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseClasses/ObjectLifetimeWatch.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopServices.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <cstring>
#include <vector>

namespace
{
const int kOpaqueQueue = 2000;
const int kAfterOpaqueQueue = 2501;

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// The identity with its first row (0, 0, 1, 0): s becomes the distance along the forward axis.
Matrix4x4f ForwardToS()
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = 0;
    m.Get(0, 2) = 1;
    return m;
}

void SetBuiltinMatrix(const char* name, const Matrix4x4f& value)
{
    int index = 0;
    if (ShaderPropertyIDs::FindBuiltinMatrixParam(name, &index))
        GetBuiltinShaderParams().matrices[index] = value;
}

// Gathered once per RenderRenderable call and shared by all receivers: the matrices here still
// lack the receiver's world matrix, which DrawReceiver multiplies in.
struct ProjectorRenderContext
{
    Tolvu::Material* material;
    Shader* shader;
    int passCount;
    Plane cameraPlanes[6];
    float cameraLayerDistances[kCameraNumLayers];
    Matrix4x4f projector, distance, clip;
};


// A renderer the projector's culling found inside both frustums, drawn after the walk:
// acquiring its placement record may tell its scripts that it became visible, and they may
// destroy it.
struct Receiver
{
    int instanceID;              // a scene renderer, looked up again after the walk
    BaseRenderer* intermediate;  // a one-frame renderer, alive until the end of the frame
};

struct CollectContext
{
    Plane cameraPlanes[6];
    float cameraLayerDistances[kCameraNumLayers];
    std::vector<Receiver>* receivers;
};

void CollectReceiver(void* userData, SceneNode& node, const Plane*, int, bool isIntermediate)
{
    CollectContext& context = *static_cast<CollectContext*>(userData);
    BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr)
        return;
    // Seen by the camera too, within its far distance for the node's layer.
    Plane planes[6];
    // A copy per node, since the far plane is moved by the distance of that node's layer and the
    // next node must start from the unmoved one.
    std::memcpy(planes, context.cameraPlanes, sizeof(planes));
    if (node.layer >= 0 && node.layer < kCameraNumLayers)
        planes[5].distance += context.cameraLayerDistances[node.layer];
    if (!IntersectAABBFrustum(node.worldAABB, planes))
        return;
    // A one-frame renderer keeps its pointer and has ID 0; the type check in the other branch
    // guards the cast to Renderer that gives the instance ID.
    if (isIntermediate)
        context.receivers->push_back({0, renderer});
    else if (renderer->GetRendererType() != kRendererIntermediate)
        context.receivers->push_back({static_cast<Renderer*>(renderer)->GetInstanceID(), nullptr});
}

// The passes form the outer loop, so each pass is set once and then reused for the material slots:
// 2 passes over 3 slots make 2 pass changes and up to 6 draws.
void DrawReceiver(const ProjectorRenderContext& context, BaseRenderer& renderer, const Matrix4x4f& world,
                  int transformType)
{
    SetBuiltinMatrix("_Projector", context.projector * world);
    SetBuiltinMatrix("_ProjectorDistance", context.distance * world);
    SetBuiltinMatrix("_ProjectorClip", context.clip * world);
    ApplyObjectMatrix(world, transformType);
    for (int pass = 0; pass < context.passCount; ++pass)
    {
        const VertexChannelBindings* bindings = context.material->SetPassWithShader(pass, *context.shader, 0);
        if (bindings == nullptr)
            continue;
        for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        {
            // A slot without a material, shader or parsed shader is still drawn; only a parsed
            // shader that ignores projectors leaves its slot out.
            const Tolvu::Material* receiving = renderer.GetMaterial(slot);
            if (receiving != nullptr)
            {
                const Shader* shader = receiving->GetShader();
                const IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
                if (parsed != nullptr && parsed->GetIgnoreProjector())
                    continue;
            }
            renderer.Render(renderer.GetSubsetIndex(slot), *bindings);
        }
    }
}
} // namespace

Projector::Projector(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_NearClipPlane(0.1f),
      m_FarClipPlane(100),
      m_FieldOfView(60),
      m_AspectRatio(1),
      m_Orthographic(false),
      m_OrthographicSize(10),
      m_RegisteredQueue(-1)
{
    m_IgnoreLayers.m_Bits = 0;
}

Projector::~Projector()
{
    // Covers an object destroyed while still registered, so the manager is not left with a
    // dangling pointer; after RemoveFromManager the queue is -1 and nothing is done.
    if (m_RegisteredQueue != -1)
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->RemoveOnRenderCallback(this);
}

void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100;
    m_FieldOfView = 60;
    m_AspectRatio = 1;
    m_Orthographic = false;
    m_OrthographicSize = 10;
    m_IgnoreLayers.m_Bits = 0;
}

Tolvu::Material* Projector::GetMaterial() const
{
    return m_Material;
}

void Projector::SetMaterial(Tolvu::Material* material)
{
    m_Material = material;
}

void Projector::AddToManager()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    // Leaves any earlier place first, so that a second call moves the projector instead of listing
    // it twice.
    manager->RemoveOnRenderCallback(this);
    int queue = kAfterOpaqueQueue;
    if (Tolvu::Material* material = m_Material)
    {
        queue = material->GetRenderQueue();
        if (queue == kOpaqueQueue)
            queue = kAfterOpaqueQueue;
    }
    manager->AddOnRenderCallback(this, queue);
    m_RegisteredQueue = queue;
}

void Projector::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveOnRenderCallback(this);
    m_RegisteredQueue = -1;
}

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f m;
    // The orthographic size is half the height, and the aspect ratio scales the width: size 10 and
    // aspect 2 span -20 to 20 across and -10 to 10 up.
    if (m_Orthographic)
        m.SetOrtho(-m_OrthographicSize * m_AspectRatio, m_OrthographicSize * m_AspectRatio, -m_OrthographicSize,
                   m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    else
        m.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return m;
}

void Projector::CalculateProjectorMatrices(Matrix4x4f& projector, Matrix4x4f& distance, Matrix4x4f& clip) const
{
    const Transform* transform = QueryComponent<Transform>();
    const Matrix4x4f view = transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
    const Matrix4x4f flip = Scale(1, 1, -1);
    // Read right to left: world to projector space, x and y halved, z flipped, projected, then
    // shifted by half. After the divide by w, -1..1 has become 0..1: the right edge gives 0.5 +
    // 0.5 = 1 and the left -0.5 + 0.5 = 0.
    projector = Translate(0.5f, 0.5f, 0) * GetProjectionMatrix() * flip * Scale(0.5f, 0.5f, 1) * view;
    const float inverseFar = 1.0f / m_FarClipPlane;
    // Here s is the forward distance over the far distance: with far 100, a point 25 ahead gives
    // 0.25.
    distance = ForwardToS() * Scale(inverseFar, inverseFar, inverseFar) * view;
    const float e = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    // Here s runs from 0 at the near plane to 1 at the far plane: near 10 and far 110 put a point
    // 60 ahead at (60 - 10) / 100 = 0.5.
    clip = ForwardToS() * Scale(e, e, e) * Translate(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane) * view;
}

void Projector::RenderRenderable()
{
    Tolvu::Material* material = m_Material;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    GfxDevice* device = GetGfxDevicePtr();
    Tolvu::Scene* scene = GetScenePtr();
    const Transform* transform = QueryComponent<Transform>();
    if (material == nullptr || camera == nullptr || device == nullptr || scene == nullptr || transform == nullptr)
        return;
    const UInt32 layer = GetGameObject().GetLayer();
    // The test on 32 avoids an undefined shift; a layer beyond the mask gives 0 and the projector
    // is not drawn.
    if ((camera->GetCullingMask() & (layer < 32 ? 1u << layer : 0u)) == 0)
        return;
    Shader* shader = material->GetShader();
    const IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return;

    ProjectorRenderContext context;
    context.material = material;
    context.shader = shader;
    context.passCount = parsed->GetSubShader(0).GetValidPassCount();
    ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), context.cameraPlanes);
    camera->GetRelativeLayerCullDistances(context.cameraLayerDistances);
    CalculateProjectorMatrices(context.projector, context.distance, context.clip);

    Plane planes[6];
    const Matrix4x4f frustum = GetProjectionMatrix() * Scale(1, 1, -1) * transform->GetWorldToLocalMatrixNoScale();
    ExtractProjectionPlanes(frustum, planes);
    float farDistances[kCameraNumLayers];
    for (float& d : farDistances)
        d = planes[5].distance;

    // Drawing receivers replaces these device matrices, so they are kept for whatever is drawn
    // next.
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f world = device->GetWorldMatrix();
    const TimeManager* time = GetTimeManagerPtr();
    const int frame = time != nullptr ? time->GetFrameCount() : 0;
    std::vector<Receiver> receivers;
    CollectContext collect;
    std::memcpy(collect.cameraPlanes, context.cameraPlanes, sizeof(collect.cameraPlanes));
    std::memcpy(collect.cameraLayerDistances, context.cameraLayerDistances, sizeof(collect.cameraLayerDistances));
    collect.receivers = &receivers;
    // The scene takes a mask of layers to include, hence the complement: ignore bits 0x5 leave out
    // layers 0 and 2, and 0 leaves out none.
    scene->Cull(transform->GetPosition(), &CollectReceiver, &collect, planes, ~m_IgnoreLayers.m_Bits, farDistances,
                &camera->GetIntermediateRenderers(), false, frame);
    for (const Receiver& receiver : receivers)
    {
        if (receiver.intermediate != nullptr)
        {
            if (const TransformInfo* info = receiver.intermediate->GetSceneNode().transformInfo)
                DrawReceiver(context, *receiver.intermediate, info->worldMatrix, info->transformType);
            continue;
        }
        // An earlier receiver's scripts may have destroyed this one, or taken it out of the scene,
        // since it was collected.
        Renderer* renderer = dynamic_pptr_cast<Renderer>(FindLoadedObjectByInstanceID(receiver.instanceID));
        if (renderer == nullptr || !renderer->IsInScene())
            continue;
        SceneNode& node = renderer->GetSceneNode();
        // The watch must exist before the acquire call, and Alive must be tested before node is
        // read: node belongs to the renderer and is gone with it.
        const ObjectLifetimeWatch watch(*renderer);
        Culler::AcquireTransformInfo(node, frame);
        if (!watch.Alive() || node.transformInfo == nullptr)
            continue;
        DrawReceiver(context, *renderer, node.transformInfo->worldMatrix, node.transformInfo->transformType);
    }
    device->SetViewMatrix(view.GetPtr());
    device->SetWorldMatrix(world.GetPtr());
}

IMPLEMENT_CLASS(Projector)
IMPLEMENT_OBJECT_SERIALIZE(Projector)
