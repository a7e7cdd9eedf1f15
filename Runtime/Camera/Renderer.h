#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class Animation;
class Transform;
namespace Tolvu
{
class Material;
}

// The component form of BaseRenderer: the material list, the enabled flag, static batching
// and the rules by which a renderer enters and leaves the scene. Renderers join, move in and
// leave the scene only through the pending update list that ProcessPendingSceneUpdates
// empties once a frame before the cameras render.
class Renderer : public Component, public BaseRenderer
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Renderer, Component)
    DECLARE_OBJECT_SERIALIZE(Renderer)
public:
    typedef std::vector<PPtr<Tolvu::Material>> MaterialArray;
    typedef std::vector<UInt32> IndexArray;

    Renderer(BaseAllocator* allocator, ObjectCreationMode mode, RendererType type);
    Renderer(BaseAllocator* allocator, ObjectCreationMode mode);

    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void ResetFromGameObject() override;
    void SupportedMessagesDidChange(int supportedMessages) override;
    void Deactivate(int mode) override;

    // BaseRenderer, as every component renderer does it. A concrete renderer gives its draw
    // and its local bounds.
    void Render(int subsetIndex, const VertexChannelBindings& channels) override {}
    void GetLocalAABB(AABB& box) override { box = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)); }
    void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) const override;
    void GetRotationAndWorldMatrix(Matrix4x4f& world, Matrix3x3f& rotation) const override;
    void GetWorldMatrix(Matrix4x4f& world) const override;
    void GetWorldAABB(AABB& box) override;
    void UpdateTransformInfo(TransformInfo& info, int flags) override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    Tolvu::Material* GetMaterial(int index) const override;
    int GetMaterialInstanceID(int index) const override
    {
        return index >= 0 && size_t(index) < m_Materials.size() ? m_Materials[size_t(index)].GetInstanceID() : 0;
    }
    int GetSubsetIndex(int materialIndex) const override;

    virtual void UpdateSceneRegistration();

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetVisible() const { return m_Visible; }
    void SetVisible(bool visible);
    bool ShouldBeInScene() const { return m_Enabled && m_Visible && IsActive(); }
    bool IsActiveAndEnabled() const { return m_Enabled && IsActive(); }

    // Concrete renderers call it when their local bounds change.
    void BoundsChanged();
    void TransformChanged();
    void LayersChanged();

    const MaterialArray& GetMaterialArray() const { return m_Materials; }
    PPtr<Tolvu::Material> GetMaterialPPtr(int index) const { return m_Materials[index]; }
    void SetMaterialCount(int count);
    // An index past the list is refused with a logged error.
    void SetMaterial(int index, PPtr<Tolvu::Material> material);
    Tolvu::Material* GetInstantiatedMaterial(int index, bool flag);

    const IndexArray& GetSubsetIndices() const { return m_SubsetIndices; }
    void SetSubsetIndex(int materialIndex, int subsetIndex);
    void SetStaticBatchRoot(Transform* root);
    // Stores the reference as given, whether or not its transform is loaded.
    void SetStaticBatchRootReference(PPtr<Transform> root) { m_StaticBatchRoot = root; }
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    bool IsStaticBatched() const { return !m_SubsetIndices.empty(); }
    // Moves on whenever any renderer's static batching may have changed: its sub-mesh
    // indices, the mesh it draws, or the renderer itself coming or going. A batch kept across
    // frames holds while it stays the same.
    static uint64_t GetStaticBatchGeneration() { return s_StaticBatchGeneration; }
    static void StaticBatchingChanged() { ++s_StaticBatchGeneration; }

    Transform& GetPlacementTransform() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;

    // The animation that culls by this renderer's visibility, set by its culling set-up.
    Animation* GetAnimation() const { return m_Animation; }
    void SetAnimation(Animation* animation) { m_Animation = animation; }

    bool IsPendingSceneUpdate() const { return m_PendingNode.IsInList(); }
    bool HasPendingBounds() const { return m_PendingBounds; }
    bool HasPendingLayer() const { return m_PendingLayer; }

    static void ProcessPendingSceneUpdates();
    static void InitializeIdentityTransform();
    static void CleanupIdentityTransform();
    static Transform* GetIdentityTransform();

protected:
    ~Renderer() override;
    // Concrete renderers queue themselves when their drawn state changes.
    void SetPendingSceneUpdate(bool pending);

private:

    ListNode<Renderer> m_PendingNode;
    MaterialArray m_Materials;
    IndexArray m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    Animation* m_Animation;
    bool m_PendingBounds;
    bool m_PendingLayer;
    bool m_Enabled;
    bool m_Visible;
    static uint64_t s_StaticBatchGeneration;
};

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The four one-byte fields are stored back to back.
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kHideInEditorMask);
    // Its type-tree node marks itself a one-line record (Vector4f).
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kHideInEditorMask);
    transfer.Transfer(m_Materials, "m_Materials", kDontRemapPPtrMask);
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kHideInEditorMask);
    if constexpr (TransferFunction::IsReading())
        StaticBatchingChanged();
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHideInEditorMask);
}

// What a renderer tells the animation that culls by it. The animation layer above installs
// them; until then no renderer has such an animation.
struct RendererAnimationNotices
{
    void (*becameVisible)(Animation& animation);
    void (*becameInvisible)(Animation& animation);
    void (*destroyed)(Animation& animation, Renderer& renderer);
};
void SetRendererAnimationNotices(const RendererAnimationNotices& notices);

// The bounds queries' provider: renderers and transforms; the mesh filter fills its own entry.
struct GameObjectBoundsProvider;
GameObjectBoundsProvider& GetRendererBoundsProvider();

// The player's entries of the scene and the renderers, and the bounds provider.
void InstallRenderers();
