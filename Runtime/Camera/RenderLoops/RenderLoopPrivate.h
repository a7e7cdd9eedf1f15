#pragma once
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

class Camera;
class Shader;
struct TransformInfo;
namespace Tolvu
{
class Material;
}

// One material slot of a visible renderer.
struct RenderQueueEntry
{
    Tolvu::Material* material;  // the default material for an empty slot
    int16_t queue;
    int16_t subMeshIndex;
    int materialIndex;
    int staticBatchID;  // 0 when not statically batched
    float sortDistance;  // larger is nearer, for perspective and orthographic cameras alike
    TransformInfo* transformInfo;
    Shader* shader;
    int lightmapIndex;  // the renderer's, as stored (255 for none): the loop needs no renderer to qualify passes
};

// One qualifying pass of an entry; the key holds the pass index and two bits.
struct ForwardPassItem
{
    enum : uint32_t
    {
        kPassIndexMask = 0xff,
        kFirstPassBit = 1u << 16,  // the first qualifying pass of its object
        kMultiPassBit = 1u << 17   // its object has two or more qualifying passes
    };

    int entryIndex;
    uint32_t key;
};

// The sort orders, each as a key made once per item. Opaque: queue, first pass first, static
// batch, material slot (unbatched only), material, pass, nearer first, entry. Transparent:
// queue, farther first, then the same keys. Both end with the entry index, so any sort gives
// one order.
struct ForwardSortKey
{
    uint64_t high, middle, low;
    ForwardPassItem item;

    bool operator<(const ForwardSortKey& other) const
    {
        if (high != other.high)
            return high < other.high;
        if (middle != other.middle)
            return middle < other.middle;
        if (low != other.low)
            return low < other.low;
        return item.entryIndex < other.item.entryIndex;
    }
};
ForwardSortKey OpaqueSortKey(const RenderQueueEntry& entry, const ForwardPassItem& item);
ForwardSortKey TransparentSortKey(const RenderQueueEntry& entry, const ForwardPassItem& item);
bool CompareOpaquePassItems(const RenderQueueEntry* entries, const ForwardPassItem& a, const ForwardPassItem& b);
bool CompareTransparentPassItems(const RenderQueueEntry* entries, const ForwardPassItem& a, const ForwardPassItem& b);

// Whether a pass of these requirement bits and light mode is drawn for an
// object with or without a lightmap.
bool PassQualifiesForObject(int requirementMask, int passRequirements, int lightMode, bool hasLightmap, bool rgbm);
