#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <cstdint>
#include <vector>

class MaterialPropertyBlock;
struct BatchRecord;

// Draws the mesh its game object's MeshFilter hands it: material slot i draws sub-mesh
// GetSubsetIndex(i). It listens to its mesh's changes; under a non-uniform scale it draws a
// private copy whose vertices carry the residual scale, so that the matrix it is drawn with
// never has one; it may carry a property block of its own for its materials.
class MeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(MeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE(MeshRenderer)
public:
    MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode);

    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Awake(int awakeMode) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the reference and resolves it (the filter calls it on every change).
    void SetSharedMesh(PPtr<Mesh> mesh);
    void UpdateCachedMesh();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // The mesh that is drawn: the scaled copy under a non-uniform scale (made or refreshed
    // here when it is due), else the shared mesh; null without one.
    Mesh* GetMeshUsedForRendering()
    {
        // Inline while nothing is due: batching asks it of every renderer every frame.
        if (m_CachedMesh == nullptr)
            return nullptr;
        if (m_ScaledMeshDirty && !IsStaticBatched())
            return RefreshMeshUsedForRendering();
        return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : m_CachedMesh;
    }
    // The scaled copy's mesh, or null when there is none.
    Mesh* GetScaledMesh() const { return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : nullptr; }
    MaterialPropertyBlock& GetOrCreatePropertyBlock();
    MaterialPropertyBlock* GetPropertyBlock() const { return m_CustomProperties; }

    // BaseRenderer.
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    bool ApplyCustomProperties(int materialIndex) override;
    void GetLocalAABB(AABB& box) override;
    int GetStaticBatchMeshID() const override { return StaticBatchMeshID(); }
    // The same without a virtual call, for the batcher.
    int StaticBatchMeshID() const
    {
        return IsStaticBatched() && m_CachedMesh != nullptr ? m_CachedMesh->GetInstanceID() : 0;
    }
    RenderMultipleFunction* GetRenderMultiple() const override { return &RenderMultiple; }

    // Two or more records of mesh renderers of one pass: runs of statically batched
    // renderers of one combined mesh as one indexed draw, runs of small meshes as one draw of
    // vertices transformed into the device's dynamic buffer, the rest one by one.
    static void RenderMultiple(const BatchRecord* records, int count, const VertexChannelBindings& channels);
    // The building alone, without drawing (for measuring it): the records' sub-meshes moved
    // into vertex and index memory with room for them all, as a dynamic batch writes them;
    // and the indices of the static run the first record starts, into memory of
    // kStaticBatchIndexCapacity indices, answering the run's length (0 when the first record
    // is not statically batched).
    static void WriteDynamicBatch(const BatchRecord* records, int count, uint32_t mask, void* vertices,
                                  uint16_t* indices, int& vertexCount, int& indexCount);
    static int WriteStaticRunIndices(const BatchRecord* records, int count, uint32_t mask, uint16_t* indices,
                                     int& indexCount);
    // The indices the draw of that run uses: kept from the last identical run (the same
    // records of the same combined mesh, neither changed since) or built now and kept. Null,
    // with length and indexCount 0, when the first record is not statically batched or
    // nothing joins it. Valid until the next static run is drawn or found.
    static const uint16_t* FindStaticRunIndices(const BatchRecord* records, int count, uint32_t mask, int& length,
                                                int& indexCount);

    // Limits of a dynamic batch: channels x vertices of each mesh, and indices with joins.
    enum
    {
        kDynamicBatchMaxChannelVertices = 900,
        kDynamicBatchMaxIndices = 900,
        kStaticBatchIndexCapacity = 12288
    };

protected:
    ~MeshRenderer() override;

private:
    struct ScaledMesh
    {
        Matrix4x4f matrix;
        Mesh* mesh;
    };

    void TransformChangedMessage(int changeMask);
    void MeshBoundsChanged() { BoundsChanged(); }
    void MeshDeleted()
    {
        m_CachedMesh = nullptr;
        StaticBatchingChanged();
    }
    void MeshModified();
    void DestroyScaledMesh();
    Mesh* RefreshMeshUsedForRendering();

    Mesh::UserNode m_MeshNode;
    Mesh* m_CachedMesh;
    PPtr<Mesh> m_Mesh;
    MaterialPropertyBlock* m_CustomProperties;
    ScaledMesh* m_ScaledMesh;
    bool m_ScaledMeshDirty;
    bool m_MeshWasModified;
};

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
