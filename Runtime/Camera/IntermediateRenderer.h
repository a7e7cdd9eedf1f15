#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstddef>

class Camera;
class Mesh;
class MemoryPool;

// A mesh drawn for one frame only, by one camera or by every camera that renders that
// frame. It lives from the call that makes it to the end of the frame's rendering (the
// camera's list after its render, the scene's once a frame), on blocks of a thread-safe pool.
class IntermediateRenderer final : public BaseRenderer
{
public:
    // An unplaced renderer: identity matrix, no mesh, zero box.
    IntermediateRenderer();
    // Made and placed at once, as Initialize would place it, without first filling the
    // unplaced state it would overwrite: the way DrawMeshIntermediate makes one.
    IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Tolvu::Material> material, int layer,
                         bool castShadows, bool receiveShadows, int subMeshIndex);
    ~IntermediateRenderer() override;

    // Memory from the pool "IntermediateRenderer"; the deleting destructor gives it back.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Tolvu::Material> material, int layer,
                    bool castShadows, bool receiveShadows, int subMeshIndex);
    // The block's records are copied; it is applied whenever the renderer draws.
    void SetPropertyBlock(const MaterialPropertyBlock& block);

    // The mesh's notices: deleted drops the mesh pointer; new bounds change nothing.
    void MeshDeleted() { m_Mesh = nullptr; }
    void MeshBoundsChanged() {}

    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    bool ApplyCustomProperties(int materialIndex) override;
    void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) const override;
    void GetRotationAndWorldMatrix(Matrix4x4f& world, Matrix3x3f& rotation) const override;
    void GetWorldMatrix(Matrix4x4f& world) const override { world = m_TransformInfo.worldMatrix; }
    void GetWorldAABB(AABB& box) override;
    void GetLocalAABB(AABB& box) override;
    void UpdateTransformInfo(TransformInfo& info, int flags) override;
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    Tolvu::Material* GetMaterial(int index) const override;

    UInt32 GetLayerMask() const { return 1u << m_Layer; }
    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }
    const TransformInfo& GetTransformInfo() const { return m_TransformInfo; }
    bool HasCustomProperties() const { return m_HasCustomProperties; }

    // The pool, for tests and benchmarks: blocks handed out now.
    static size_t GetPoolBlocksInUse();

private:
    // What Initialize and the placing constructor share; the mesh node must be unlinked.
    void Place(const Matrix4x4f& matrix, Mesh* mesh, int layer, int subMeshIndex);

    TransformInfo m_TransformInfo;
    ListNode<IntermediateRenderer> m_MeshNode;
    PPtr<Tolvu::Material> m_Material;
    Mesh* m_Mesh;
    MaterialPropertyBlock* m_CustomProperties;  // a copy, made when one is given
    bool m_HasCustomProperties;
    int m_Layer;
    int m_SubMeshIndex;
};

// Makes a one-frame renderer on the pool, with a copy of the block when one is given, and
// hands it to the camera's list, or to the scene's without a camera.
IntermediateRenderer* DrawMeshIntermediate(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Tolvu::Material> material,
                                           int layer, bool castShadows, bool receiveShadows, int subMeshIndex,
                                           const MaterialPropertyBlock* properties, Camera* camera);
// Appends it to the camera's list of one-frame renderers, or without one to the scene's.
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera);
// Deletes the renderers, giving their blocks back to the pool under one lock.
void DeleteIntermediateRenderers(BaseRenderer* const* renderers, size_t count);
void DeleteIntermediateRenderers(IntermediateRenderer* const* renderers, size_t count);
// Deletes every renderer of the list from the index on and shortens the list to it.
template<class List>
void ClearIntermediateRenderers(List& renderers, size_t firstIndex = 0)
{
    if (firstIndex >= renderers.size())
        return;
    DeleteIntermediateRenderers(renderers.data() + firstIndex, renderers.size() - firstIndex);
    renderers.resize(firstIndex);
}

// The mesh's notice entry (MeshServices::notifyIntermediateRenderer).
void InstallIntermediateRendererMeshNotices();
