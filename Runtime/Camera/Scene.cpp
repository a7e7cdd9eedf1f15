#include "Runtime/Camera/Scene.h"

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
TransformInfoReleaser* gTransformInfoReleaser = nullptr;

bool PassesLayerAndFrustum(const SceneNode& node, Plane* planes, UInt32 layerMask, const float* layerFarDistances)
{
    // Layers of 32 and more have no bit in a mask.
    if (node.layer < 0 || node.layer >= Tolvu::Scene::kLayerCount || (layerMask & (1u << node.layer)) == 0)
        return false;
    planes[5].distance = layerFarDistances[node.layer];
    return IntersectAABBFrustum(node.worldAABB, planes);
}
}

namespace Tolvu
{
Scene::Scene(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode), m_StaticListDirty(false) {}

Scene::~Scene()
{
    ClearIntermediateRenderers();
    ClearPVS();
}

void Scene::SetTransformInfoReleaser(TransformInfoReleaser* releaser)
{
    gTransformInfoReleaser = releaser;
}

void Scene::ReleaseTransformInfo(SceneNode& node, bool becameInvisible)
{
    if (node.transformInfo == nullptr)
        return;
    if (gTransformInfoReleaser != nullptr)
    {
        gTransformInfoReleaser(node, becameInvisible);
        return;
    }
    node.transformInfo = nullptr;
    if (becameInvisible && node.renderer != nullptr)
        node.renderer->RendererBecameInvisible();
}

void Scene::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    ClearPVS();
    // Decoding the occlusion data belongs to the culling side; without it the scene culls
    // every node by its box, which is what a level without occlusion data gets.
}

void Scene::ClearPVS()
{
    for (ListNode<SceneNode>& link : m_StaticNodes)
        link->pvsIndex = -1;
    m_DynamicNodes.AppendAll(m_StaticNodes);
    m_PVSNodes.clear();
    m_StaticListDirty = false;
}

void Scene::RebuildStaticRenderers()
{
    m_PVSNodes.assign(m_PVSObjectsArray.size(), nullptr);
    for (size_t i = 0; i < m_PVSObjectsArray.size(); ++i)
    {
        // Only objects already loaded: culling never loads.
        Renderer* renderer = dynamic_pptr_cast<Renderer>(FindLoadedObjectByInstanceID(m_PVSObjectsArray[i].GetInstanceID()));
        if (renderer == nullptr)
            continue;
        SceneNode& node = renderer->GetSceneNode();
        if (!node.link.IsInList())
            continue;
        m_StaticNodes.push_back(node.link);
        node.pvsIndex = int(i);
        m_PVSNodes[i] = &node;
    }
}

void Scene::AddRenderer(BaseRenderer& renderer)
{
    SceneNode& node = renderer.GetSceneNode();
    renderer.GetWorldAABB(node.worldAABB);
    node.transformInfo = nullptr;
    node.renderer = &renderer;
    node.layer = renderer.GetLayer();
    m_DynamicNodes.push_back(node.link);
}

void Scene::RemoveRenderer(BaseRenderer& renderer)
{
    SceneNode& node = renderer.GetSceneNode();
    if (node.transformInfo != nullptr)
    {
        node.transformInfo->flags |= TransformInfo::kReleasedByScene;
        ReleaseTransformInfo(node, false);
    }
    node.link.RemoveFromList();
    if (node.pvsIndex >= 0 && size_t(node.pvsIndex) < m_PVSNodes.size())
        m_PVSNodes[node.pvsIndex] = nullptr;
}

void Scene::UpdateNodeBounds(BaseRenderer& renderer)
{
    SceneNode& node = renderer.GetSceneNode();
    renderer.GetWorldAABB(node.worldAABB);
    if (node.transformInfo != nullptr)
        node.transformInfo->flags |= TransformInfo::kRefreshMatrix | TransformInfo::kRefreshBounds;
}

void Scene::UpdateNodeLayer(BaseRenderer& renderer)
{
    renderer.GetSceneNode().layer = renderer.GetLayer();
}

void Scene::Cull(const Vector3f& viewer, SceneCullCallback* callback, void* userData, Plane* planes,
                 UInt32 layerMask, const float* layerFarDistances, const IntermediateRenderers* extra,
                 bool useOcclusion, int frame)
{
    if (m_StaticListDirty)
    {
        m_StaticListDirty = false;
        RebuildStaticRenderers();
    }
    const float farDistance = planes[5].distance;
    // Without decoded occlusion data no viewer is inside a cell.
    (void)viewer;
    (void)useOcclusion;
    CullNodeList(m_StaticNodes, callback, userData, planes, layerMask, layerFarDistances, frame);
    CullNodeList(m_DynamicNodes, callback, userData, planes, layerMask, layerFarDistances, frame);
    CullIntermediateRenderers(m_IntermediateRenderers, callback, userData, planes, layerMask, layerFarDistances,
                              frame);
    if (extra != nullptr)
        CullIntermediateRenderers(*extra, callback, userData, planes, layerMask, layerFarDistances, frame);
    planes[5].distance = farDistance;
}

void Scene::CullNodeList(List<SceneNode>& nodes, SceneCullCallback* callback, void* userData, Plane* planes,
                         UInt32 layerMask, const float* layerFarDistances, int frame)
{
    // The successor is taken first: the callback may relink the node it is given.
    for (List<SceneNode>::iterator it = nodes.begin(); it != nodes.end();)
    {
        SceneNode& node = *(it++)->GetData();
        if (PassesLayerAndFrustum(node, planes, layerMask, layerFarDistances))
            callback(userData, node, planes, frame, false);
    }
}

void Scene::CullIntermediateRenderers(const IntermediateRenderers& renderers, SceneCullCallback* callback,
                                      void* userData, Plane* planes, UInt32 layerMask,
                                      const float* layerFarDistances, int frame)
{
    for (BaseRenderer* renderer : renderers)
    {
        SceneNode& node = renderer->GetSceneNode();
        if (PassesLayerAndFrustum(node, planes, layerMask, layerFarDistances))
            callback(userData, node, planes, frame, true);
    }
}

void Scene::ReleaseInvisible(List<SceneNode>& nodes, int frame)
{
    // Each node goes back to its list before it is handled, so a release that relinks or
    // unlinks nodes cannot disturb the walk.
    List<SceneNode> pending;
    pending.swap(nodes);
    const uint16_t stamp = uint16_t(frame);
    while (!pending.empty())
    {
        SceneNode& node = *pending.front().GetData();
        nodes.push_back(node.link);
        if (node.transformInfo != nullptr && node.transformInfo->frameStamp != stamp)
            ReleaseTransformInfo(node, true);
    }
}

void Scene::ReleaseInvisibleTransformInfos(int frame)
{
    ReleaseInvisible(m_StaticNodes, frame);
    ReleaseInvisible(m_DynamicNodes, frame);
}

void Scene::ReleaseAllTransformInfos()
{
    for (List<SceneNode>* nodes : {&m_StaticNodes, &m_DynamicNodes})
        for (List<SceneNode>::iterator it = nodes->begin(); it != nodes->end();)
            ReleaseTransformInfo(*(it++)->GetData(), true);
}

void Scene::ClearIntermediateRenderers()
{
    IntermediateRenderers renderers;
    renderers.swap(m_IntermediateRenderers);
    for (BaseRenderer* renderer : renderers)
        delete renderer;
    // Keep the storage for the next frame.
    renderers.clear();
    if (m_IntermediateRenderers.empty())
        m_IntermediateRenderers.swap(renderers);
}
}  // namespace Tolvu

Tolvu::Scene* GetScenePtr()
{
    return dynamic_pptr_cast<Tolvu::Scene>(GetGlobalManagerPtr(kSceneIndex));
}

Tolvu::Scene& GetScene()
{
    return *GetScenePtr();
}

IMPLEMENT_CLASS(Scene)
IMPLEMENT_OBJECT_SERIALIZE(Scene)
