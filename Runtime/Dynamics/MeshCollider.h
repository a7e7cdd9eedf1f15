#pragma once
#include "Runtime/Dynamics/Collider.h"

// A collider over a Mesh. Its settings are kept and re-make the shape as they change; the
// shape itself is not built yet (a logged no-op), so it has none.
class MeshCollider : public Collider
{
    REGISTER_DERIVED_CLASS(MeshCollider, Collider)
public:
    MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void Create(const Rigidbody*) override { LogShapeNotBuilt(); }
    void ScaleChanged() override {}

    // The mesh is named by its instance ID: meshes live in a module above physics. Naming the
    // mesh already in use does nothing.
    void SetSharedMesh(int meshInstanceID);
    int GetSharedMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetSmoothSphereCollisions(bool smooth);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }

private:
    bool m_SmoothSphereCollisions;
    bool m_Convex;
    PPtr<Object> m_Mesh;
};
