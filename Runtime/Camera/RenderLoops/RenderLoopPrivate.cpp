/*
 * Draws a camera's visible renderers in two sorted runs, queues up to 2500 before the skybox and
 * higher ones after it. DoRenderLoop turns each material slot into a queue entry;
 * ForwardPassLoop::Run expands the entries into pass items, sorts them by precomputed keys and
 * passes them to DrawPassItems. Drawing feeds a batcher, redoes the lightmap, light and pass setup
 * where an item cannot continue the current run, and calls registered renderables between queues.
 * The RenderLoop object carries the view, queue bounds and reusable buffers through these steps,
 * so its view fields and the memo's new stamp must be set before entries are added.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <bit>

// --- Sort orders ----------------------------------------------------------------------------------

namespace
{
// Signed values and floats as unsigned fields that order as they do.
inline uint64_t SignedField(int32_t value)
{
    // Flipping the sign bit puts negatives below positives: -1 becomes 0x7FFFFFFF, 0 becomes
    // 0x80000000 and 1 becomes 0x80000001.
    return uint64_t(uint32_t(value) ^ 0x80000000u);
}

inline uint64_t DistanceField(float distance)
{
    // Without the addition, -0 would map to 0x7FFFFFFF and +0 to 0x80000000, so two equal
    // distances would sort apart.
    const uint32_t bits = std::bit_cast<uint32_t>(distance + 0.0f);  // -0 becomes +0
    // The bits of a negative float rise as its value falls, so they are inverted; a positive one
    // just gains the top bit. In rising order, -4 gives 0x3F7FFFFF, -1 gives 0x407FFFFF, 0 gives
    // 0x80000000 and 1 gives 0xBF800000.
    return uint64_t((bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u);
}

struct MaterialFields
{
    // Each value must stay within 32 bits, or the shifts in the two key builders would let it
    // spill into a neighbouring field.
    uint64_t staticBatch, slot, material;
};

// The slot only separates unbatched entries; a missing material sorts as instance 0.
inline MaterialFields MaterialKeys(const RenderQueueEntry& entry)
{
    return {SignedField(entry.staticBatchID), SignedField(entry.staticBatchID == 0 ? entry.materialIndex : 0),
            SignedField(entry.material != nullptr ? entry.material->GetInstanceID() : 0)};
}

inline uint64_t QueueField(const RenderQueueEntry& entry)
{
    // Sixteen bits wide, to fill the top of a 64-bit key: queue 2000 is 0x07D0 and becomes 0x87D0,
    // above every negative queue.
    return uint64_t(uint16_t(entry.queue) ^ 0x8000u);
}

inline uint64_t LaterPassField(const ForwardPassItem& item)
{
    return (item.key & ForwardPassItem::kFirstPassBit) != 0 ? 0 : 1;
}
}

// From the top, high holds the queue in 16 bits, the later-pass flag in one and the static batch
// in 32. The flag outranks the batch, so all first passes of a queue come before any later pass.
// Distance is inverted because larger means nearer: -4 yields 0xC0800000 and -9 yields 0xC1100000,
// so -4 is drawn first.
ForwardSortKey OpaqueSortKey(const RenderQueueEntry& entry, const ForwardPassItem& item)
{
    const MaterialFields m = MaterialKeys(entry);
    const uint64_t pass = item.key & ForwardPassItem::kPassIndexMask;
    return {QueueField(entry) << 48 | LaterPassField(item) << 47 | m.staticBatch << 15, m.slot << 32 | m.material,
            pass << 32 | (~DistanceField(entry.sortDistance) & 0xffffffffu), item};
}

// Distance sits right below the queue and is not inverted, so -9 sorts before -4, and batch and
// material only decide between equal distances. The slots of one renderer share a distance, so
// within a queue its first passes come before its later ones.
ForwardSortKey TransparentSortKey(const RenderQueueEntry& entry, const ForwardPassItem& item)
{
    const MaterialFields m = MaterialKeys(entry);
    const uint64_t pass = item.key & ForwardPassItem::kPassIndexMask;
    return {QueueField(entry) << 48 | DistanceField(entry.sortDistance) << 16 | LaterPassField(item) << 15,
            m.staticBatch << 32 | m.slot, m.material << 32 | pass, item};
}

// Builds both keys on every call, giving the order Run sorts by at a higher cost per comparison.
// Both entryIndex values must be valid in entries.
bool CompareOpaquePassItems(const RenderQueueEntry* entries, const ForwardPassItem& a, const ForwardPassItem& b)
{
    return OpaqueSortKey(entries[a.entryIndex], a) < OpaqueSortKey(entries[b.entryIndex], b);
}

bool CompareTransparentPassItems(const RenderQueueEntry* entries, const ForwardPassItem& a, const ForwardPassItem& b)
{
    return TransparentSortKey(entries[a.entryIndex], a) < TransparentSortKey(entries[b.entryIndex], b);
}

bool PassQualifiesForObject(int requirementMask, int passRequirements, int lightMode, bool hasLightmap, bool rgbm)
{
    // A single required bit that is not available rejects the pass: requirements 1 against mask 0
    // leave 1 & ~0 = 1.
    if ((passRequirements & ~requirementMask) != 0)
        return false;
    // With rgbm false, a lightmapped object gets the Always and VertexLM passes and any other
    // object gets Always and Vertex. Light modes not listed here are not drawn by this loop.
    switch (lightMode)
    {
        case kLightModeAlways:
            return true;
        case kLightModeVertex:
            return !hasLightmap;
        case kLightModeVertexLM:
            return hasLightmap && !rgbm;
        case kLightModeVertexLMRGBM:
            return hasLightmap && rgbm;
        default:
            return false;
    }
}

// --- The loop -------------------------------------------------------------------------------------

namespace
{
// One per queue entry, at the same index. The lights are a range in the shared m_Lights buffer,
// and subShader stays -1 for an entry that yields no pass items.
struct ForwardObjectInfo
{
    LightManager::LightList lights;
    int subShader;
};

// What the last drawn pass was set up with.
struct ForwardPassState
{
    int transformType = -1;
    Tolvu::Material* material = nullptr;
    Shader* shader = nullptr;
    int subShader = -1;
    int pass = -1;
    // Points into m_ObjectInfos, which therefore must not grow while items are drawn. The initial
    // null matches nothing in SameLights, so the first item always gets its setup.
    const LightManager::LightList* lights = nullptr;
    int lightmapIndex = -1;
    float tilingOffset[4] = {0, 0, 0, 0};
};

// Compares the lights themselves, not the ranges, so two objects with separate lists of the same
// lights can share a run. Order counts: the same lights in another order are a mismatch. Two empty
// lists match.
bool SameLights(const LightManager::LightBuffer& buffer, const LightManager::LightList* a,
                const LightManager::LightList* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (a->count != b->count)
        return false;
    for (int i = 0; i < a->count; ++i)
        if (buffer[a->first + size_t(i)] != buffer[b->first + size_t(i)])
            return false;
    return true;
}

bool SameState(const LightManager::LightBuffer& buffer, const ForwardPassState& a, const ForwardPassState& b)
{
    return a.transformType == b.transformType && a.material == b.material && a.shader == b.shader &&
           SameLights(buffer, a.lights, b.lights) && a.subShader == b.subShader && a.pass == b.pass &&
           a.lightmapIndex == b.lightmapIndex && a.tilingOffset[0] == b.tilingOffset[0] &&
           a.tilingOffset[1] == b.tilingOffset[1] && a.tilingOffset[2] == b.tilingOffset[2] &&
           a.tilingOffset[3] == b.tilingOffset[3];
}

LightmapSettings* CurrentLightmapSettings()
{
    return GetLightmapSettingsPtr();
}

LightManager* CurrentLightManager()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? &settings->GetLightManager() : nullptr;
}

}

// One array's run: object infos, light lists and pass items, kept from frame to frame.
class ForwardPassLoop
{
public:
    ForwardPassLoop()
    {
        m_ObjectInfos.reserve(256);
        m_Lights.reserve(8192 / sizeof(Light*));
        m_Scratch.reserve(8192 / sizeof(LightManager::LightImportance));
    }

    // Keeps a pointer to entries for DrawPassItems, so the vector must stay alive and unchanged
    // until the call returns.
    void Run(RenderLoop& loop, std::vector<RenderQueueEntry>& entries, bool opaque);

private:
    void DrawPassItems(RenderLoop& loop);
    void RunCallbacks(RenderLoop& loop, int lastQueue);

    std::vector<RenderQueueEntry>* m_Entries = nullptr;
    std::vector<ForwardObjectInfo> m_ObjectInfos;
    LightManager::LightBuffer m_Lights;
    LightManager::ScratchBuffer m_Scratch;
    std::vector<ForwardPassItem> m_PassItems;
    std::vector<ForwardSortKey> m_SortKeys;
    DynamicBatcher m_Batcher;
    // Next renderable to call. DrawPassItems rewinds it and RunCallbacks only moves it forward, so
    // one run calls no renderable position twice.
    RenderManager::Renderables::const_iterator m_Cursor;
};

// The materials of one loop's slots, resolved once per instance ID: each resolution goes
// through the process-wide instance-ID map, and many slots name a few materials. Stamped per
// loop, so nothing resolved outlives the loop that resolved it.
class MaterialMemo
{
public:
    struct Slot
    {
        int instanceID;
        uint32_t stamp;
        Tolvu::Material* material;  // the default material when the ID names none
        Shader* shader;
        int queue;
    };

    void NewLoop()
    {
        // Raising the stamp empties the table without touching the slots. Stamp 0 marks a slot
        // never filled, so when the counter wraps, all slots are reset and counting restarts at 1;
        // otherwise old slots could look current again.
        if (++m_Stamp == 0)
        {
            for (Slot& slot : m_Slots)
                slot.stamp = 0;
            m_Stamp = 1;
        }
    }
    uint32_t Stamp() const { return m_Stamp; }

    // The slot of the ID, resolved this loop when its stamp is current; null when the table
    // has no room left this loop.
    Slot* Find(int instanceID)
    {
        // The top six bits of the product choose the starting slot: ID 1 starts at 39 and ID 2 at
        // 15. Collisions move on to the next slot, wrapping from 63 to 0.
        uint32_t index = (uint32_t(instanceID) * 0x9E3779B1u) >> (32 - kBits);
        for (uint32_t probe = 0; probe < kSlots; ++probe, index = (index + 1) & (kSlots - 1))
        {
            Slot& slot = m_Slots[index];
            // A slot with an old stamp is free and ends the search, because slots are not released
            // within a loop. The caller must compare the stamp to tell a hit from a free slot it
            // should fill.
            if (slot.stamp != m_Stamp || slot.instanceID == instanceID)
                return &slot;
        }
        return nullptr;
    }

private:
    static constexpr uint32_t kBits = 6;
    static constexpr uint32_t kSlots = 1u << kBits;
    Slot m_Slots[kSlots] = {};
    uint32_t m_Stamp = 0;
};

// State of one camera's loop, reused between calls so the vectors keep their capacity. The queue
// bounds are half open: firstQueue is included, endQueue is not.
class RenderLoop
{
public:
    Camera* camera = nullptr;
    Matrix4x4f worldToCamera;
    Vector3f cameraPosition;
    bool orthographic = false;
    bool skipCallbacks = false;
    int firstQueue = 0;
    int endQueue = 0;
    std::vector<RenderQueueEntry> opaque;
    std::vector<RenderQueueEntry> transparent;
    MaterialMemo materials;
    ForwardPassLoop passLoop;
};

void ForwardPassLoop::Run(RenderLoop& loop, std::vector<RenderQueueEntry>& entries, bool opaque)
{
    GfxDevice& device = GetGfxDevice();
    device.InvalidateTextureCombiners();
    m_Entries = &entries;
    m_ObjectInfos.clear();
    m_PassItems.clear();
    m_Lights.clear();

    const int requirements = GetShaderRequirementMask();
    // RGBM lightmaps need more than two texture units and a device that decodes them; this
    // device decodes none.
    const bool rgbm = false;
    const LightmapSettings* lightmaps = CurrentLightmapSettings();
    LightManager* lightManager = CurrentLightManager();

    for (size_t k = 0; k < entries.size(); ++k)
    {
        const RenderQueueEntry& entry = entries[k];
        // Pushed before any of the early exits below, so that m_ObjectInfos[k] belongs to
        // entries[k] even when the entry draws nothing.
        m_ObjectInfos.push_back(ForwardObjectInfo{{0, 0}, -1});
        ForwardObjectInfo& info = m_ObjectInfos.back();
        const bool hasLightmap = GetLightmapPair(lightmaps, entry.lightmapIndex).first != 0;
        IntShader* parsed = entry.shader != nullptr ? entry.shader->GetParsedShader() : nullptr;
        if (parsed == nullptr)
            continue;
        const int subShader =
            parsed->GetActiveSubShaderIndex(hasLightmap ? kRenderPathVertexLitLightmapped : kRenderPathVertexLit);
        if (subShader < 0 || subShader >= parsed->GetSubShaderCount())
            continue;
        info.subShader = subShader;
        info.lights.first = m_Lights.size();
        info.lights.count = 0;
        if (lightManager != nullptr)
            info.lights = lightManager->FindLightsForRenderer(*entry.transformInfo->sceneNode, hasLightmap, m_Lights,
                                                              m_Scratch);

        SubShader& sub = parsed->GetSubShader(subShader);
        const int passCount = sub.GetValidPassCount();
        int qualifying = 0;
        // Counting stops at two, since only one pass versus several matters. It has to finish
        // before the items are made, because even the first item's key carries the multi-pass bit.
        for (int p = 0; p < passCount && qualifying < 2; ++p)
        {
            ShaderPass* pass = sub.GetPass(p);
            if (PassQualifiesForObject(requirements, pass->RequiresSoftVegetation() ? 1 : 0, pass->GetLightMode(),
                                       hasLightmap, rgbm))
                ++qualifying;
        }
        const uint32_t multi = qualifying >= 2 ? uint32_t(ForwardPassItem::kMultiPassBit) : 0u;
        bool first = true;
        // The pass index must fit the eight bits of kPassIndexMask. With passes 0 and 2 qualifying
        // out of three, the keys are 0x30000 and 0x20002.
        for (int p = 0; p < passCount && p <= int(ForwardPassItem::kPassIndexMask); ++p)
        {
            ShaderPass* pass = sub.GetPass(p);
            if (!PassQualifiesForObject(requirements, pass->RequiresSoftVegetation() ? 1 : 0, pass->GetLightMode(),
                                        hasLightmap, rgbm))
                continue;
            uint32_t key = uint32_t(p) | multi;
            if (first)
                key |= ForwardPassItem::kFirstPassBit;
            first = false;
            m_PassItems.push_back(ForwardPassItem{int(k), key});
        }
    }

    // Keys made once per item, then sorted: a comparison reads no entry or material.
    m_SortKeys.clear();
    for (const ForwardPassItem& item : m_PassItems)
    {
        const RenderQueueEntry& entry = entries[size_t(item.entryIndex)];
        m_SortKeys.push_back(opaque ? OpaqueSortKey(entry, item) : TransparentSortKey(entry, item));
    }
    std::sort(m_SortKeys.begin(), m_SortKeys.end());
    // Each sort key carries its item, so copying them back in key order puts m_PassItems into
    // drawing order.
    for (size_t i = 0; i < m_SortKeys.size(); ++i)
        m_PassItems[i] = m_SortKeys[i].item;

    DrawPassItems(loop);
}

// Calls the renderables from the cursor up to and including lastQueue, skipping those below the
// loop's firstQueue. It relies on the collection being ordered by queue, as both loops stop at the
// first entry past their bound.
void ForwardPassLoop::RunCallbacks(RenderLoop& loop, int lastQueue)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    const RenderManager::Renderables& renderables = manager->GetRenderables();
    while (m_Cursor != renderables.end() && m_Cursor->first < loop.firstQueue)
        ++m_Cursor;
    while (m_Cursor != renderables.end() && m_Cursor->first <= lastQueue)
    {
        Renderable* renderable = m_Cursor->second;
        // Advanced before the call, so the cursor no longer rests on the entry whose code is about
        // to run.
        ++m_Cursor;
        renderable->RenderRenderable();
    }
}

void ForwardPassLoop::DrawPassItems(RenderLoop& loop)
{
    GfxDevice& device = GetGfxDevice();
    RenderManager* manager = GetRenderManagerPtr();
    if (manager != nullptr)
        m_Cursor = manager->GetRenderables().begin();
    const LightmapSettings* lightmaps = CurrentLightmapSettings();
    std::vector<RenderQueueEntry>& entries = *m_Entries;

    int currentQueue = loop.firstQueue;
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    ForwardPassState state;
    int run = 0;
    const VertexChannelBindings* channels = nullptr;
    device.SetCombinerCacheAllowed(true);

    Matrix4x4f identity;
    identity.SetIdentity();
    // Looked up once, and again after callbacks, which run other code: not once per item.
    const RenderSettings* ambient = GetRenderSettingsPtr();
    for (const ForwardPassItem& item : m_PassItems)
    {
        const RenderQueueEntry& entry = entries[size_t(item.entryIndex)];
        const ForwardObjectInfo& object = m_ObjectInfos[size_t(item.entryIndex)];
        TransformInfo& info = *entry.transformInfo;
        BaseRenderer& renderer = *info.sceneNode->renderer;

        // Entering a higher queue first flushes the earlier geometry, then runs callbacks up to
        // the new queue. Going from queue 0 to 2000 calls renderables of queues 0 to 2000 before
        // the first item of 2000 is drawn.
        if (entry.queue > currentQueue)
        {
            m_Batcher.Flush();
            device.SetCombinerCacheAllowed(false);
            if (!loop.skipCallbacks && manager != nullptr)
            {
                RunCallbacks(loop, entry.queue);
                ambient = GetRenderSettingsPtr();
            }
            device.SetCombinerCacheAllowed(true);
            currentQueue = entry.queue;
            run = 0;
        }

        ForwardPassState next;
        next.transformType = info.transformType;
        next.material = entry.material;
        next.shader = entry.shader;
        next.subShader = object.subShader;
        next.pass = int(item.key & ForwardPassItem::kPassIndexMask);
        next.lights = &object.lights;
        next.lightmapIndex = entry.lightmapIndex == BaseRenderer::kNoLightmap ? -1 : entry.lightmapIndex;
        const bool staticBatched = entry.staticBatchID != 0;
        // Statically batched entries all use the identity tiling, so tiling cannot split a run of
        // them.
        const Vector4f st = staticBatched ? Vector4f(1, 1, 0, 0) : renderer.GetLightmapTilingOffset();
        next.tilingOffset[0] = st.x;
        next.tilingOffset[1] = st.y;
        next.tilingOffset[2] = st.z;
        next.tilingOffset[3] = st.w;

        if (next.lightmapIndex != state.lightmapIndex)
            device.InvalidateTextureCombiners();
        // Items of an unbatched multi-pass object never join a run, even when their state matches.
        // For the rest, any difference in state ends the run, and what was added is flushed before
        // the new setup replaces the old one.
        if ((!staticBatched && (item.key & ForwardPassItem::kMultiPassBit)) || !SameState(m_Lights, next, state))
        {
            m_Batcher.Flush();
            state = next;
            run = 0;
        }
        else
            ++run;

        device.SetWorldMatrix(identity.GetPtr());
        if (ambient != nullptr)
            ambient->SetupAmbient();

        bool setUp = run == 0;
        if (renderer.ApplyCustomProperties(entry.materialIndex))
        {
            m_Batcher.Flush();
            // AddEntries puts the default material in empty slots, so a null here makes the next
            // item mismatch and be set up afresh instead of inheriting this renderer's properties.
            state.material = nullptr;
            run = 0;
            setUp = true;
        }
        if (setUp)
        {
            BindLightmaps(lightmaps, entry.lightmapIndex, next.tilingOffset, true);
            LightManager::SetupVertexLights(m_Lights, object.lights);
            // The result is kept for the following items of the run, which skip this block. If it
            // is null, none of them is added to the batcher.
            channels = entry.material->SetPassWithShader(next.pass, *entry.shader, object.subShader);
        }
        if (channels != nullptr)
            m_Batcher.Add(renderer, entry.subMeshIndex, channels, info, info.transformType);
    }
    m_Batcher.Flush();
    device.SetCombinerCacheAllowed(false);
    device.SetViewMatrix(loop.worldToCamera.GetPtr());

    // Covers the queues after the last item, and all of them when there were no items. The bound
    // is exclusive, hence the -1: the opaque run ends at 2500.
    if (!loop.skipCallbacks && manager != nullptr)
        RunCallbacks(loop, loop.endQueue - 1);
}

// --- The camera's loop ----------------------------------------------------------------------------

RenderLoop* CreateRenderLoop(Camera& camera)
{
    RenderLoop* loop = new RenderLoop();
    loop->camera = &camera;
    return loop;
}

void DeleteRenderLoop(RenderLoop* loop)
{
    delete loop;
}

namespace
{
// Adds one entry per material slot, all with the same distance to the centre of the bounds. The
// entries point at info, which must outlive the drawing.
void AddEntries(RenderLoop& loop, TransformInfo& info)
{
    SceneNode& node = *info.sceneNode;
    BaseRenderer& renderer = *node.renderer;
    const Vector3f center = node.worldAABB.m_Center;
    // Both forms grow towards the camera. At 3 and 5 units straight ahead, the orthographic z is
    // -3 and -5 and the perspective value -9 and -25; squaring keeps the order and saves a root.
    float distance;
    if (loop.orthographic)
        distance = loop.worldToCamera.MultiplyPoint3(center).z;
    else
        distance = -SqrMagnitude(center - loop.cameraPosition);
    const int staticBatchID = renderer.GetStaticBatchMeshID();
    const int lightmapIndex = renderer.GetLightmapIndexRaw();
    const int count = renderer.GetMaterialCount();
    const uint32_t stamp = loop.materials.Stamp();
    for (int i = 0; i < count; ++i)
    {
        RenderQueueEntry entry;
        const int instanceID = renderer.GetMaterialInstanceID(i);
        // Null for ID 0 or a full table. The slot is then resolved directly and not stored, so a
        // 65th distinct material costs time but is still drawn.
        MaterialMemo::Slot* slot = instanceID != 0 ? loop.materials.Find(instanceID) : nullptr;
        if (slot != nullptr && slot->stamp == stamp)
        {
            entry.material = slot->material;
            entry.shader = slot->shader;
            entry.queue = int16_t(slot->queue);
        }
        else
        {
            Tolvu::Material* material = renderer.GetMaterial(i);
            if (material == nullptr)
                material = Tolvu::Material::GetDefault();
            entry.material = material;
            entry.shader = material->GetShader();
            entry.queue = int16_t(material->GetRenderQueue());
            if (slot != nullptr)
                *slot = MaterialMemo::Slot{instanceID, stamp, material, entry.shader, entry.queue};
        }
        entry.lightmapIndex = lightmapIndex;
        entry.subMeshIndex = int16_t(renderer.GetSubsetIndex(i));
        entry.materialIndex = i;
        entry.staticBatchID = staticBatchID;
        entry.sortDistance = distance;
        entry.transformInfo = &info;
        (entry.queue <= 2500 ? loop.opaque : loop.transparent).push_back(entry);
    }
}
}

// The visible list may hold nulls or infos without a node or renderer; they are dropped here, so
// later steps dereference these pointers unchecked.
void DoRenderLoop(Camera& camera, RenderLoop& loop, int renderingPath, TransformInfo* const* visible,
                  size_t visibleCount, bool skipCallbacks)
{
    loop.camera = &camera;
    loop.worldToCamera = camera.GetWorldToCameraMatrix();
    loop.cameraPosition = camera.GetPosition();
    loop.orthographic = camera.GetOrthographic();
    loop.skipCallbacks = skipCallbacks;
    loop.opaque.clear();
    loop.transparent.clear();
    loop.materials.NewLoop();

    for (size_t i = 0; i < visibleCount; ++i)
        if (visible[i] != nullptr && visible[i]->sceneNode != nullptr && visible[i]->sceneNode->renderer != nullptr)
            AddEntries(loop, *visible[i]);

    loop.firstQueue = 0;
    // Must agree with the 2500 split in AddEntries. The second run starts at 2501, so a renderable
    // of queue 2500 is called in the first run only.
    loop.endQueue = 2501;
    loop.passLoop.Run(loop, loop.opaque, true);
    camera.RenderSkyboxForClearFlags();
    loop.firstQueue = 2501;
    loop.endQueue = 5000;
    // Any other path logs an error and leaves the transparent entries undrawn, after the opaque
    // run and skybox are already done.
    if (renderingPath == 0)
        loop.passLoop.Run(loop, loop.transparent, false);
    else
        LogMessage("Forward rendering loop should never happen on this platform!", 0,
                   "Runtime/Camera/RenderLoops/RenderLoopPrivate", 337, kError, 0, 0);
}
