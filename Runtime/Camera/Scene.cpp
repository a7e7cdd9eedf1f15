/*
 * Holds the level's renderers as nodes on a dynamic and a static list and hands those a camera can
 * see to a callback. A renderer joins the dynamic list; once occlusion data is decoded, the next
 * Cull moves the renderers its object table names to the static list, and ClearPVS moves them
 * back. Cull looks up the viewer's cell, takes the static nodes from that cell's visible objects
 * or, without a cell, from their list, then tests dynamic nodes and one-frame renderers box by
 * box. Nodes live inside their renderers, so a renderer must be removed here before it goes away.
 */
#include "Runtime/Camera/Scene.h"

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/PvsDataDecoder.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>

namespace
{
// Uses the layer and box cached in the node, without asking the renderer. With layerMask 0x20 only
// layer 5 passes, since 1u << 5 is 0x20.
bool PassesLayerAndFrustum(const SceneNode& node, Plane* planes, UInt32 layerMask, const float* layerFarDistances)
{
    // Layers of 32 and more have no bit in a mask.
    if (node.layer < 0 || node.layer >= Tolvu::Scene::kLayerCount || (layerMask & (1u << node.layer)) == 0)
        return false;
    // Writes into the caller's array and leaves the layer's distance there, so the callback sees
    // it; Cull puts the original back at the end.
    planes[5].distance = layerFarDistances[node.layer];
    return IntersectAABBFrustum(node.worldAABB, planes);
}

inline void PrefetchNode(const SceneNode* node)
{
    // A node may straddle cache lines, so its first and last bytes are both requested.
    __builtin_prefetch(node);
    __builtin_prefetch(reinterpret_cast<const char*>(node) + sizeof(SceneNode) - 1);
}

// The node around a list link, from the link's address alone: nothing is read, so an address
// that is no longer a node's costs only the fetch.
inline void PrefetchNodeOfLink(const ListNode<SceneNode>* link, std::ptrdiff_t linkOffset)
{
    PrefetchNode(reinterpret_cast<const SceneNode*>(reinterpret_cast<const char*>(link) - linkOffset));
}

bool PassesOcclusion(const SceneNode& node, const PvsDataDecoder* pvs, int cell)
{
    // Without data or a cell nothing is known to be hidden, so the node passes.
    if (pvs == nullptr || cell == -1)
        return true;
    const AABB& box = node.worldAABB;
    return pvs->IsBoxVisible(cell, box.GetMin(), box.GetMax());
}

// Differs from the -1 that Cull uses for a viewer in no cell, so an empty cache is not mistaken
// for that case.
const int kNoVisibleObjectsCell = -2;

// Scene object indices of a cell's visible objects, fewer than 500 on the stack.
const int kStackVisibleObjects = 499;
}

namespace Tolvu
{
Scene::Scene(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_VisibleObjectsCell(kNoVisibleObjectsCell),
      m_VisibleObjectsCount(0),
      m_VisibleObjectsInUse(false),
      m_StaticListDirty(false)
{
}

Scene::~Scene()
{
    ClearIntermediateRenderers();
    ClearPVS();
}

void Scene::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Clearing first lets Awake run again on a scene that already has decoded data and static
    // nodes.
    ClearPVS();
    DecodePVS();
}

void Scene::SetPVSData(const std::vector<UInt8>& data, const std::vector<PPtr<Renderer>>& objects)
{
    m_PVSData = data;
    m_PVSObjectsArray = objects;
    // The old node table is indexed by the replaced object array, so it is dropped before the new
    // data is decoded.
    ClearPVS();
    DecodePVS();
}

// On success m_DecodedPVS is set and the static list is due for a rebuild; on every other path it
// stays null and Cull falls back to the plain lists. A decoded size of zero counts as damaged and
// is logged with the initial reason.
void Scene::DecodePVS()
{
    if (m_PVSData.empty())
        return;
    const char* why = "its counts need more data than the stream holds";
    const size_t size = PvsDataDecoder::GetDecodedSize(m_PVSData.data(), m_PVSData.size());
    PvsDataDecoder::DecodeResult result = PvsDataDecoder::kDamaged;
    if (size != 0)
    {
        // The size is in bytes and rounded up to whole words: 10 bytes take 3 words. The
        // non-throwing form turns a failed allocation into a refusal of the data.
        m_DecodedPVS.reset(new (std::nothrow) uint32_t[(size + 3) / 4]);
        if (m_DecodedPVS == nullptr)
            why = "no memory for its decoded form";
        else
            result = PvsDataDecoder::Decode(m_DecodedPVS.get(), size, m_PVSData.data(), m_PVSData.size(), &why);
    }
    if (result == PvsDataDecoder::kDecoded)
    {
        // The nodes are not moved here but at the next Cull.
        m_StaticListDirty = true;
        // Room for every object of the table, so that culling never grows it.
        if (!m_VisibleObjectsInUse)
            m_VisibleObjects.assign(PvsDataDecoder(m_DecodedPVS.get()).GetHeader().objectCount, 0);
        return;
    }
    m_DecodedPVS.reset();
    // Data of another version is simply not used.
    if (result == PvsDataDecoder::kDamaged)
    {
        PersistentManager* manager = GetPersistentManagerPtr();
        const std::string level = manager != nullptr ? manager->GetPathName(GetInstanceID()) : std::string();
        TOLVU_LOG("The occlusion data of level '" + level + "' was refused (" + why +
                      "); the level is culled without occlusion",
                  kError, GetInstanceID());
    }
}

void Scene::ClearPVS()
{
    m_DecodedPVS.reset();
    m_VisibleObjectsCell = kNoVisibleObjectsCell;
    // An outer culling may still be reading this buffer through a raw pointer, so it is left alone
    // then. The swap gives its memory back, which clear() would not.
    if (!m_VisibleObjectsInUse)
        std::vector<int>().swap(m_VisibleObjects);
    // The indices are reset while the nodes are still on their own list; after the append nothing
    // would tell them from the others.
    for (ListNode<SceneNode>& link : m_StaticNodes)
        link->pvsIndex = -1;
    m_DynamicNodes.AppendAll(m_StaticNodes);
    m_PVSNodes.clear();
    m_StaticListDirty = false;
}

// Entry i of the node table stands for object i of the occlusion data, so objects that are not
// loaded or not in the scene keep a null entry instead of being left out. A renderer that arrives
// after the rebuild stays on the dynamic list, where its box is tested against the cell, until
// data is decoded again.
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
        // An unlinked node belongs to a renderer outside the scene; linking it here would make it
        // drawable.
        if (!node.link.IsInList())
            continue;
        // Takes the node off the dynamic list, so that one Cull does not meet it on both.
        m_StaticNodes.push_back(node.link);
        node.pvsIndex = int(i);
        m_PVSNodes[i] = &node;
    }
}

// Copies the bounds and layer into the node, where culling reads them. Later changes reach culling
// only through UpdateNodeBounds and UpdateNodeLayer.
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
        // The mark has to be made before the release, while the node still holds the record.
        node.transformInfo->flags |= TransformInfo::kReleasedByScene;
        Culler::ReleaseTransformInfo(node);
    }
    node.link.RemoveFromList();
    // The entry is emptied, not erased, so the other objects keep their numbers and
    // CullStaticByPVS skips this one.
    if (node.pvsIndex >= 0 && size_t(node.pvsIndex) < m_PVSNodes.size())
        m_PVSNodes[node.pvsIndex] = nullptr;
}

void Scene::UpdateNodeBounds(BaseRenderer& renderer)
{
    SceneNode& node = renderer.GetSceneNode();
    renderer.GetWorldAABB(node.worldAABB);
    // The record is kept and only marked, so the node need not be given a new one when it moves.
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
    // The layer test overwrites this distance for node after node, so it is saved for the caller.
    const float farDistance = planes[5].distance;
    const PvsDataDecoder pvsView(m_DecodedPVS.get());
    const PvsDataDecoder* pvs = m_DecodedPVS != nullptr ? &pvsView : nullptr;
    // Stays -1 when there is no data, when the caller wants no occlusion, or when the viewer is in
    // no cell; each case turns off both the cell's table and the box tests.
    int cell = -1;
    if (pvs != nullptr && useOcclusion)
        cell = pvs->FindCell(viewer);
    if (cell != -1)
        CullStaticByPVS(*pvs, cell, callback, userData, planes, layerMask, layerFarDistances, frame);
    else
        CullNodeList(m_StaticNodes, m_StaticOrder, callback, userData, planes, layerMask, layerFarDistances, nullptr,
                     -1, frame);
    CullNodeList(m_DynamicNodes, m_DynamicOrder, callback, userData, planes, layerMask, layerFarDistances, pvs, cell,
                 frame);
    CullIntermediateRenderers(m_IntermediateRenderers, callback, userData, planes, layerMask, layerFarDistances, pvs,
                              cell, frame);
    if (extra != nullptr)
        CullIntermediateRenderers(*extra, callback, userData, planes, layerMask, layerFarDistances, pvs, cell, frame);
    planes[5].distance = farDistance;
}

void Scene::CullStaticByPVS(const PvsDataDecoder& pvs, int cell, SceneCullCallback* callback, void* userData,
                            Plane* planes, UInt32 layerMask, const float* layerFarDistances, int frame)
{
    // The scene's buffer holds every object; a nested culling counts first and uses the
    // stack or the heap.
    int stackBuffer[kStackVisibleObjects];
    std::vector<int> heapBuffer;
    int* visible;
    // The size is checked too, because data decoded while the buffer was in use leaves it at its
    // old size.
    const bool ownBuffer = !m_VisibleObjectsInUse && m_VisibleObjects.size() >= pvs.GetHeader().objectCount;
    int count;
    if (ownBuffer)
    {
        visible = m_VisibleObjects.data();
        // A viewer that stays in one cell has the list decoded once; later cullings reuse the
        // numbers and the count.
        if (cell != m_VisibleObjectsCell)
        {
            m_VisibleObjectsCount = pvs.GetVisibleObjectsWithRoomForAll(cell, visible);
            m_VisibleObjectsCell = cell;
        }
        count = m_VisibleObjectsCount;
        // Set before the first callback, since a callback may start another Cull that must not
        // overwrite the list being read.
        m_VisibleObjectsInUse = true;
    }
    else
    {
        count = pvs.CountVisibleObjects(cell);
        if (count == 0)
            return;
        if (count <= kStackVisibleObjects)
        {
            visible = stackBuffer;
        }
        else
        {
            heapBuffer.resize(size_t(count));
            visible = heapBuffer.data();
        }
        count = pvs.GetVisibleObjects(cell, visible);
    }
    const uint32_t tableSize = uint32_t(m_PVSNodes.size());
    const int kAhead = 4;
    for (int i = 0; i < count; ++i)
    {
        if (i + kAhead < count && uint32_t(visible[i + kAhead]) < tableSize && m_PVSNodes[uint32_t(visible[i + kAhead])] != nullptr)
            PrefetchNode(m_PVSNodes[uint32_t(visible[i + kAhead])]);
        // As unsigned, a negative number becomes huge (-1 turns into 4294967295), so one
        // comparison refuses both ends. The table is read afresh at each step, so a renderer
        // removed by an earlier callback is skipped.
        const uint32_t index = uint32_t(visible[i]);
        if (index >= tableSize || m_PVSNodes[index] == nullptr)
            continue;
        SceneNode& node = *m_PVSNodes[index];
        // No occlusion test is needed, as the list holds only what the cell sees.
        if (PassesLayerAndFrustum(node, planes, layerMask, layerFarDistances))
            callback(userData, node, planes, frame, false);
    }
    if (ownBuffer)
        m_VisibleObjectsInUse = false;
}

void Scene::CullNodeList(List<SceneNode>& nodes, WalkOrder& order, SceneCullCallback* callback, void* userData,
                         Plane* planes, UInt32 layerMask, const float* layerFarDistances, const PvsDataDecoder* pvs,
                         int cell, int frame)
{
    if (nodes.begin() == nodes.end())
    {
        // An outer walk that is still filling the order keeps its entries.
        if (!order.inUse)
            order.links.clear();
        return;
    }
    // Nodes live inside their renderers, far apart, and a list leads to each only through the
    // one before: the last walk's order gives the addresses far ahead. The walk itself follows
    // the list, and only while the two agree is the order read ahead; from the first
    // difference on the order is written anew (a nested walk of this list leaves it alone).
    const bool ownOrder = !order.inUse;
    order.inUse = true;
    const SceneNode& head = *nodes.begin()->GetData();
    const std::ptrdiff_t linkOffset = reinterpret_cast<const char*>(&head.link) - reinterpret_cast<const char*>(&head);
    const size_t kAhead = 8;
    bool agrees = ownOrder;
    size_t index = 0;
    // The successor is taken first: the callback may relink the node it is given.
    for (List<SceneNode>::iterator it = nodes.begin(); it != nodes.end(); ++index)
    {
        const ListNode<SceneNode>* link = &*it;
        // With a remembered order A, B, C, D and a list now A, C, D, the walk agrees on A, differs
        // at index 1, writes C and D over B and C, and the resize at the end cuts the order to
        // three.
        if (agrees && (index >= order.links.size() || order.links[index] != link))
            agrees = false;
        if (agrees)
        {
            if (index + kAhead < order.links.size())
                PrefetchNodeOfLink(order.links[index + kAhead], linkOffset);
        }
        else
        {
            if (ownOrder)
            {
                if (index < order.links.size())
                    order.links[index] = link;
                else
                    order.links.push_back(link);
            }
            // Without the order, the one after the next (the next one was asked for a step ago).
            List<SceneNode>::iterator after = it;
            if (++after != nodes.end() && ++after != nodes.end())
                PrefetchNodeOfLink(&*after, linkOffset);
        }
        SceneNode& node = *(it++)->GetData();
        if (PassesLayerAndFrustum(node, planes, layerMask, layerFarDistances) && PassesOcclusion(node, pvs, cell))
            callback(userData, node, planes, frame, false);
    }
    if (ownOrder)
    {
        order.links.resize(index);
        order.inUse = false;
    }
}

void Scene::CullIntermediateRenderers(const IntermediateRenderers& renderers, SceneCullCallback* callback,
                                      void* userData, Plane* planes, UInt32 layerMask,
                                      const float* layerFarDistances, const PvsDataDecoder* pvs, int cell,
                                      int frame)
{
    // These nodes never pass through AddRenderer, so their bounds and layer must be filled in
    // before the renderer is handed over. The last callback argument tells them from the scene's
    // lasting nodes.
    for (BaseRenderer* renderer : renderers)
    {
        SceneNode& node = renderer->GetSceneNode();
        if (PassesLayerAndFrustum(node, planes, layerMask, layerFarDistances) && PassesOcclusion(node, pvs, cell))
            callback(userData, node, planes, frame, true);
    }
}

void Scene::ReleaseInvisible(List<SceneNode>& nodes, int frame)
{
    // Each node goes back to its list before it is handled, so a release that relinks or
    // unlinks nodes cannot disturb the walk.
    List<SceneNode> pending;
    pending.swap(nodes);
    // Stamps hold the low 16 bits of the frame, so frame 65541 is compared as 5.
    const uint16_t stamp = uint16_t(frame);
    while (!pending.empty())
    {
        SceneNode& node = *pending.front().GetData();
        // Moving from front to back keeps the list's order, so the order remembered by
        // CullNodeList still fits.
        nodes.push_back(node.link);
        if (node.transformInfo != nullptr && node.transformInfo->frameStamp != stamp)
            Culler::ReleaseTransformInfo(node);
    }
}

void Scene::ReleaseInvisibleTransformInfos(int frame)
{
    ReleaseInvisible(m_StaticNodes, frame);
    ReleaseInvisible(m_DynamicNodes, frame);
}

void Scene::ReleaseAllTransformInfos()
{
    // Releases whatever the stamp says. The iterator steps on first, as a release may relink the
    // node.
    for (List<SceneNode>* nodes : {&m_StaticNodes, &m_DynamicNodes})
        for (List<SceneNode>::iterator it = nodes->begin(); it != nodes->end();)
            Culler::ReleaseTransformInfo(*(it++)->GetData());
}

void Scene::ClearIntermediateRenderers()
{
    IntermediateRenderers renderers;
    // The member is empty while the renderers are deleted, so anything reached from a destructor
    // does not find half-deleted entries.
    renderers.swap(m_IntermediateRenderers);
    for (BaseRenderer* renderer : renderers)
        delete renderer;
    // Keep the storage for the next frame.
    renderers.clear();
    // If a deletion added new renderers, that list is kept and the old storage is let go.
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
    // Only for callers that know a level's scene exists; others take the pointer and test it.
    return *GetScenePtr();
}

IMPLEMENT_CLASS(Scene)
IMPLEMENT_OBJECT_SERIALIZE(Scene)
