#include "Runtime/Dynamics/MeshCollider.h"

#include "Runtime/Serialize/TransferFunctions.h"

MeshCollider::MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_SmoothSphereCollisions(false), m_Convex(false)
{
}

void MeshCollider::Reset()
{
    Super::Reset();
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

void MeshCollider::SetSharedMesh(int meshInstanceID)
{
    if (meshInstanceID == m_Mesh.GetInstanceID())
        return;
    m_Mesh.SetInstanceID(meshInstanceID);
    if (IsActive())
    {
        Cleanup();
        Create(nullptr);
    }
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    if (GetKitShape() != nullptr)
        Create(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (GetKitShape() != nullptr)
        Create(nullptr);
}

IMPLEMENT_CLASS(MeshCollider)
IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)
