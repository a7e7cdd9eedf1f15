#pragma once
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <cstdint>

// A collider over a Mesh: its collision triangles as a static triangle mesh, or their convex
// hull. Unscaled, it uses the mesh's shared kit meshes; scaled (or over a mesh changed since
// they were made) it cooks its own with the scale baked in and releases it with its shape.
class MeshCollider : public Collider
{
    REGISTER_DERIVED_CLASS(MeshCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(MeshCollider)
public:
    MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();

    // The mesh a game object's MeshFilter names (instance ID, 0 for none), which Reset takes.
    // The filter sits above physics, so its library installs the look-up.
    using FilterMeshLookup = int (*)(const GameObject& gameObject);
    static void SetFilterMeshLookup(FilterMeshLookup lookup);

    // Takes the mesh filter's mesh when the collider names none (made at once when active).
    void Reset() override;
    void Awake(int awakeMode) override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void ReCreate() override;
    void TransformChanged(int mask) override;
    // Whether the current shape's kit mesh is the mesh's shared one.
    bool SharesMeshData() const { return m_SharesMeshData; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Naming the mesh already in use does nothing.
    void SetSharedMesh(int meshInstanceID);
    int GetSharedMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    Mesh* GetSharedMesh() const { return m_Mesh; }
    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetSmoothSphereCollisions(bool smooth);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }

protected:
    ~MeshCollider() override;

private:
    // The shape over a kit mesh (NxConvexMesh* when convex, else NxTriangleMesh*).
    void CreateShape(void* kitMesh, const Rigidbody* ignore);
    // The kit mesh under the current shape, null without one.
    void* KitMeshOfShape() const;
    void ReleasePrivateKitMesh(void* kitMesh, bool convex);
    void MeshDeleted() { Cleanup(); }

    bool m_SmoothSphereCollisions;
    bool m_Convex;
    bool m_SharesMeshData;
    PPtr<Mesh> m_Mesh;
    int m_MeshInUse;
    Mesh::UserNode m_MeshNode;
};

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}
