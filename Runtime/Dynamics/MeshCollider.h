#pragma once
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>

// A reference to a Mesh by instance ID, stored as "PPtr<Mesh>": meshes live in a module
// above physics, so the collider names its mesh without knowing the class.
struct MeshReference
{
    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    int32_t m_InstanceID = 0;
};

template<>
struct SerializeTraits<MeshReference> : SerializeReferenceTraits<MeshReference>
{
    static const char* GetTypeString(const MeshReference*) { return "PPtr<Mesh>"; }
};

// A collider over a Mesh. Its settings are kept and re-make the shape as they change; the
// shape itself is not built yet (a logged no-op), so it has none.
class MeshCollider : public Collider
{
    REGISTER_DERIVED_CLASS(MeshCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(MeshCollider)
public:
    MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void Create(const Rigidbody*) override { LogShapeNotBuilt(); }
    void ScaleChanged() override {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Naming the mesh already in use does nothing.
    void SetSharedMesh(int meshInstanceID);
    int GetSharedMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetSmoothSphereCollisions(bool smooth);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }

private:
    bool m_SmoothSphereCollisions;
    bool m_Convex;
    MeshReference m_Mesh;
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
