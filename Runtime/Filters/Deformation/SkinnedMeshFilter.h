#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <vector>

class Transform;
class VBO;
struct SkinMeshInfo;

// Draws a mesh deformed by a list of bones on the CPU. It keeps its own client-memory vertex
// buffer and an interleaved copy of the bind-pose vertices; each skinning blends them into
// the buffer. Renderers that must be skinned every frame (enabled on an active object and
// seen by a camera, updating when off screen, or waiting for their first bounds) sit in one
// update list that UpdateAll walks once a frame before the cameras render. The bounds are
// those of the skinned positions in the renderer's unscaled local space, computed by the
// first skinning and, with m_UpdateWhenOffscreen, by every one. Main thread.
class SkinnedMeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(SkinnedMeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE(SkinnedMeshRenderer)
public:
    typedef std::vector<PPtr<Transform>> BoneArray;

    SkinnedMeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode);

    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void Awake(int awakeMode) override;
    void Deactivate(int mode) override;
    void UpdateSceneRegistration() override;

    // BaseRenderer.
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    void GetLocalAABB(AABB& box) override;
    void GetWorldAABB(AABB& box) override;
    void UpdateTransformInfo(TransformInfo& info, int flags) override;

    Mesh* GetMesh() const;
    void SetMesh(Mesh* mesh);
    const BoneArray& GetBones() const { return m_Bones; }
    // Null entries stand for missing bones; nothing else is refreshed.
    void SetBones(const BoneArray& bones) { m_Bones = bones; }
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);

    // m_Quality unless 0; then the current quality level's blend weights (4 without the
    // quality settings).
    int GetBonesPerVertex() const;

    // Skins every renderer of the update list with the channels its buffer holds.
    static void UpdateAll();

    // One skinning with at least these channels in the buffer; false when nothing was
    // skinned (no mesh or weights, no bone, bind poses not matching the bones, bone indices
    // past them, no buffer).
    bool SkinMesh(uint32_t channels);

    // What tests and tools look at without skinning.
    bool IsInUpdateList() const { return m_UpdateNode.IsInList(); }
    const AABB& GetSkinnedBounds() const { return m_SkinnedBounds; }
    bool AreBoundsDirty() const { return m_BoundsDirty; }
    bool IsSeenByCamera() const { return m_SeenByCamera; }
    VBO* GetVertexBuffer() const { return m_VBO; }
    uint32_t GetBufferChannels() const { return m_BufferChannels; }
    uint32_t GetMissingChannels() const { return m_MissingChannels; }
    static int GetUpdateListSize();

protected:
    ~SkinnedMeshRenderer() override;

private:
    void UpdateCachedMesh();
    void RefreshUpdateListMembership(bool active);
    void BecameVisible();
    void BecameInvisible();
    void MeshModified()
    {
        m_BufferDirty = true;
        m_CheckedSkin = nullptr;
    }
    void MeshDeleted();
    bool PrepareSkin(SkinMeshInfo& job, uint32_t requested);
    void EndSkinning(SkinMeshInfo& job);
    // Fills the buffer and the skin source from the mesh with the channels; false, the
    // buffer left dirty, when the mesh has no indices or the memory cannot be had.
    bool RefillBuffer(Mesh& mesh, uint32_t channels);
    void SetZeroBounds();
    // Whether every bone index the skinning reads for bonesPerVertex names a bind pose;
    // logs once per mesh data when not.
    bool BoneIndicesInRange(Mesh& mesh, int bonesPerVertex, int poseCount);

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh;
    BoneArray m_Bones;
    AABB m_SkinnedBounds;
    int m_Quality;
    bool m_UpdateWhenOffscreen;
    bool m_BoundsDirty;
    bool m_SeenByCamera;
    bool m_BufferDirty;
    bool m_Stale;
    VBO* m_VBO;
    uint8_t* m_SkinSource;
    int m_SkinSourceCapacity;
    int m_SkinSourceStride;
    uint32_t m_BufferChannels;
    uint32_t m_MissingChannels;
    Mesh::UserNode m_MeshNode;
    ListNode<SkinnedMeshRenderer> m_UpdateNode;
    // The highest bone index per bones-per-vertex (1, 2, 4) of the weights last checked, and
    // what they were checked for; -1 for a negative index.
    const void* m_CheckedSkin;
    size_t m_CheckedSkinSize;
    int m_MaxBoneIndex[3];
    bool m_ReportedBadIndices;
};

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", kDebugPropertyMask);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", kDebugPropertyMask);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kHideInEditorMask);
}

// The player's per-frame skinning entry.
void InstallSkinnedMeshes();
