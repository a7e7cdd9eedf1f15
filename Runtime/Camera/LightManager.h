#pragma once
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Light;
struct SceneNode;

// The lights of the level, held by its render settings. Lights register while they are
// enabled on an active game object; entries are reused in place, so a light's index stays
// valid while it is registered.
class LightManager
{
public:
    struct LightEntry
    {
        AABB bounds;   // the light's reach; a directional light reaches everything
        Light* light;  // null: a free entry the next registration takes
        // A spot light's cone: its projection x a z flip x the light's world-to-local.
        Matrix4x4f spotClip;
    };

    // One light found for a renderer, with its importance; the caller's scratch records.
    struct LightImportance
    {
        Light* light;
        float importance;
    };
    typedef std::vector<LightImportance> ScratchBuffer;

    // The lights of one renderer, appended to the caller's light buffer: `count` lights
    // starting at `first`. The list stays valid while the buffer keeps its elements.
    struct LightList
    {
        size_t first;
        int count;
    };
    typedef std::vector<Light*> LightBuffer;

    enum
    {
        kMaxLightsPerRenderer = 8
    };

    LightManager() = default;
    // Lights still registered are told they are not any more.
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    int AddLight(Light& light);
    // Only the entry that holds the light is freed.
    void RemoveLight(Light& light, int index);
    void UpdateLight(Light& light, int index);

    // The lights that reach the renderer of the node, most important first, at most the
    // device's light count (and 8). The node's transform info must be set (culling holds the
    // renderer visible). A lightmapped renderer gets no automatically baked light.
    LightList FindLightsForRenderer(const SceneNode& node, bool lightmapped, LightBuffer& lights,
                                    ScratchBuffer& scratch) const;

    // Lights 0..n-1 on the device (n at most the device's light count), the rest switched
    // off. The caller has set the world matrix to identity and the ambient light.
    static void SetupVertexLights(int count, Light* const* lights);
    static void SetupVertexLights(const LightBuffer& lights, const LightList& list)
    {
        SetupVertexLights(list.count, list.count > 0 ? &lights[list.first] : nullptr);
    }

    // Every registered light of the type whose culling mask holds the layer, in entry order.
    void GetLights(int type, int layer, std::vector<Light*>& out) const;

    const std::vector<LightEntry>& GetEntries() const { return m_Entries; }

    static void ComputeLightEntry(const Light& light, LightEntry& entry);
    // The device light limit selection uses: the device's count, at most 8.
    static int GetDeviceLightLimit();

private:
    std::vector<LightEntry> m_Entries;
};

// The script call that sets lights by hand: the ambient at half its red, green and blue,
// then the non-null lights in order as device lights 0.. (those past the device's light
// count are ignored), the rest switched off.
void SetupVertexLightsFromScript(Light* const* lights, int count);
