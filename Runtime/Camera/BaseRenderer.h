#pragma once
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class BaseRenderer;
class VertexChannelBindings;
struct BatchRecord;
struct SceneNode;
namespace Tolvu
{
class Material;
}

// Which kind of renderer a BaseRenderer is, for code that works on every kind.
enum RendererType : uint8_t
{
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererParticle = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
    kRendererIntermediate = 7
};

// Kind bits of a transform chain.
enum TransformKindBits
{
    kNoScaleTransform = 1,
    kUniformScaleTransform = 2,
    kNonUniformScaleTransform = 4,
    kOddNegativeScaleTransform = 8
};

// The placement record culling keeps for a visible renderer during a frame. Its bounds are
// the renderer's local bounds in the space of its world matrix.
struct TransformInfo
{
    enum Flags : uint16_t
    {
        kReleasedByScene = 2,  // released because the renderer leaves the scene: no became-invisible
        kRefreshMatrix = 4,
        kRefreshBounds = 8
    };

    Matrix4x4f worldMatrix;
    float invScale;
    AABB bounds;
    SceneNode* sceneNode;
    uint16_t flags;
    uint16_t frameStamp;
    uint16_t willRender;
    uint16_t transformType;
};

// The scene's record of a renderer: kept inside the renderer so that joining, leaving and
// culling never allocate.
struct SceneNode
{
    SceneNode() : transformInfo(nullptr), renderer(nullptr), layer(0), link(this), pvsIndex(-1) {}
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    AABB worldAABB;
    TransformInfo* transformInfo;  // non-null only while culling holds the renderer visible
    BaseRenderer* renderer;
    int layer;
    ListNode<SceneNode> link;
    int pvsIndex;  // index into the scene's potentially-visible-set objects, or -1
};

// Draws two or more batcher records, all of renderers of one kind, at once.
typedef void RenderMultipleFunction(const BatchRecord* records, int count, const VertexChannelBindings& channels);
// The records one by one, each with its matrix and its renderer's Render: the batched draw
// of kinds that have none of their own (RenderLoops/BatchRenderer.cpp).
void RenderRecordsOneByOne(const BatchRecord* records, int count, const VertexChannelBindings& channels);

// Everything a camera can draw: the culling, the scene and the render loops work through
// these operations without knowing the concrete kind.
class BaseRenderer
{
public:
    enum
    {
        kNoLightmap = 255,
        kFirstNonLightmapIndex = 254
    };

    explicit BaseRenderer(RendererType type)
        : m_LightmapTilingOffset(1.0f, 1.0f, 0.0f, 0.0f),
          m_RendererType(type),
          m_LightmapIndex(kNoLightmap),
          m_CastShadows(true),
          m_ReceiveShadows(true)
    {
    }
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    virtual void Render(int subsetIndex, const VertexChannelBindings& channels) = 0;
    // True when the renderer applied a property block of its own to that material slot.
    virtual bool ApplyCustomProperties(int materialIndex) { return false; }
    virtual void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) const = 0;
    virtual void GetRotationAndWorldMatrix(Matrix4x4f& world, Matrix3x3f& rotation) const = 0;
    virtual void GetWorldMatrix(Matrix4x4f& world) const = 0;
    virtual void GetWorldAABB(AABB& box) = 0;
    virtual void GetLocalAABB(AABB& box) = 0;
    virtual void UpdateTransformInfo(TransformInfo& info, int flags) = 0;
    virtual void RendererBecameVisible() {}
    virtual void RendererBecameInvisible() {}
    virtual int GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    virtual Tolvu::Material* GetMaterial(int index) const = 0;
    // The instance ID a slot names its material by, or 0 when the slot holds no such ID; the
    // render loop then resolves each ID once a frame instead of once a slot.
    virtual int GetMaterialInstanceID(int index) const { return 0; }
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual int GetStaticBatchMeshID() const { return 0; }
    // How the batcher draws several pending records of this kind together; a kind without a
    // batched draw of its own has them drawn one by one.
    virtual RenderMultipleFunction* GetRenderMultiple() const { return &RenderRecordsOneByOne; }

    RendererType GetRendererType() const { return RendererType(m_RendererType); }

    // 255 (no lightmap) reads as -1.
    int GetLightmapIndex() const { return m_LightmapIndex == kNoLightmap ? -1 : m_LightmapIndex; }
    // -1 and 0..255; anything else stores no lightmap and is logged.
    void SetLightmapIndex(int index);
    int GetLightmapIndexRaw() const { return m_LightmapIndex; }
    // 254 and 255 are not real lightmaps.
    bool IsLightmapped() const { return m_LightmapIndex < kFirstNonLightmapIndex; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const Vector4f& st) { m_LightmapTilingOffset = st; }

    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool on) { m_CastShadows = on; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool on) { m_ReceiveShadows = on; }

    // Some culling of this or the previous frame found the renderer.
    bool IsVisible() const { return m_SceneNode.transformInfo != nullptr; }
    bool IsInScene() const { return m_SceneNode.link.IsInList(); }
    // Leaves the scene; a renderer that was visible hears that it became invisible once.
    void RemoveFromScene();

    SceneNode& GetSceneNode() { return m_SceneNode; }
    const SceneNode& GetSceneNode() const { return m_SceneNode; }

protected:
    SceneNode m_SceneNode;
    Vector4f m_LightmapTilingOffset;
    uint8_t m_RendererType;
    uint8_t m_LightmapIndex;
    bool m_CastShadows;
    bool m_ReceiveShadows;
};
