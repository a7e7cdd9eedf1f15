/*
 * Builds a convex or triangle kit shape from a mesh and tracks who owns the kit mesh under it.
 * Create borrows the mesh's shared kit mesh when the transform is unscaled and the collision data
 * is current; otherwise it makes a private one with the scale applied. m_SharesMeshData records
 * that choice, and Cleanup and ReCreate read it to decide whether the kit mesh must be released.
 * The setters and Awake come back to Create when the shape no longer fits the stored settings.
 */
#include "Runtime/Dynamics/MeshCollider.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"

MeshCollider::MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_SmoothSphereCollisions(false), m_Convex(false), m_SharesMeshData(false),
      m_MeshInUse(0), m_MeshNode(this)
{
}

// The collider's own cleanup, so that a private kit mesh goes with the shape.
MeshCollider::~MeshCollider()
{
    Cleanup();
    m_MeshNode.RemoveFromList();
}

void MeshCollider::InitializeClass()
{
    REGISTER_MESSAGE_VOID(MeshCollider, kDidModifyMeshDelete, MeshDeleted);
}

namespace
{
MeshCollider::FilterMeshLookup g_FilterMeshLookup = nullptr;
}

// One lookup serves all mesh colliders; while it is null, Reset leaves an empty mesh reference
// empty.
void MeshCollider::SetFilterMeshLookup(FilterMeshLookup lookup)
{
    g_FilterMeshLookup = lookup;
}

void MeshCollider::Reset()
{
    Super::Reset();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && m_Mesh.GetInstanceID() == 0 && g_FilterMeshLookup != nullptr)
    {
        m_Mesh.SetInstanceID(g_FilterMeshLookup(*gameObject));
        if (m_Mesh.GetInstanceID() != 0 && gameObject->IsActive())
            Create(nullptr);
    }
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

void MeshCollider::Awake(int awakeMode)
{
    // The members can differ from the shape they were built into, so the shape itself is asked
    // what it is. Without a shape there is nothing to correct.
    if (m_Shape != nullptr && (m_Shape->isConvexMesh() != nullptr) != m_Convex)
        SetConvex(m_Convex);
    // Tested again because the rebuild in SetConvex can end without a shape.
    if (m_Shape != nullptr)
    {
        NxU32 flags = 0;
        if (NxConvexShape* convex = m_Shape->isConvexMesh())
        {
            NxConvexShapeDesc desc;
            convex->saveToDesc(desc);
            flags = desc.meshFlags;
        }
        else if (NxTriangleMeshShape* triangles = m_Shape->isTriangleMesh())
        {
            NxTriangleMeshShapeDesc desc;
            triangles->saveToDesc(desc);
            flags = desc.meshFlags;
        }
        if (((flags & NX_MESH_SMOOTH_SPHERE_COLLISIONS) != 0) != m_SmoothSphereCollisions)
            SetSmoothSphereCollisions(m_SmoothSphereCollisions);
    }
    SetSharedMesh(m_Mesh.GetInstanceID());
    Super::Awake(awakeMode);
}

void MeshCollider::Create(const Rigidbody* ignore)
{
    // Has to run before m_SharesMeshData changes below, since Cleanup reads it to learn who owns
    // the old kit mesh.
    if (m_Shape != nullptr)
        Cleanup();
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
    {
        m_MeshInUse = 0;
        return;
    }
    // Recorded before the checks below, so a mesh that yields no shape is not tried again by
    // SetSharedMesh under the same ID.
    m_MeshInUse = mesh->GetInstanceID();
    if (mesh->GetCollisionTriangles().size() <= 2 || mesh->GetVertexCount() == 0)
        return;
    Matrix4x4f scale;
    const int kind = GetComponentTransform().GetScaleMatrixIfScaled(scale);
    void* kitMesh;
    if ((kind & (kUniformScale | kNonUniformScale)) == 0 && !mesh->IsCollisionDataStale())
    {
        m_SharesMeshData = true;
        kitMesh = m_Convex ? static_cast<void*>(mesh->GetSharedConvexMesh())
                           : static_cast<void*>(mesh->GetSharedTriangleMesh());
    }
    else
    {
        m_SharesMeshData = false;
        kitMesh = mesh->CreateCollisionMesh(m_Convex, scale, kind);
    }
    if (kitMesh == nullptr)
        return;
    // An earlier attempt that ended without a shape can have left the node linked, and Cleanup is
    // skipped in that case.
    m_MeshNode.RemoveFromList();
    mesh->AddObjectUser(m_MeshNode);
    CreateShape(kitMesh, ignore);
    // The kit refused the shape (a triangle mesh on a body): a private mesh has no owner left.
    if (m_Shape == nullptr && !m_SharesMeshData)
        ReleasePrivateKitMesh(kitMesh, m_Convex);
}

// The pointer is cast by m_Convex alone, so kitMesh must be of the kind that setting calls for.
void MeshCollider::CreateShape(void* kitMesh, const Rigidbody* ignore)
{
    if (kitMesh == nullptr)
        return;
    if (m_Convex)
    {
        NxConvexShapeDesc desc;
        desc.meshData = static_cast<NxConvexMesh*>(kitMesh);
        if (m_SmoothSphereCollisions)
            desc.meshFlags |= NX_MESH_SMOOTH_SPHERE_COLLISIONS;
        FinalizeCreate(desc, true, ignore);
    }
    else
    {
        NxTriangleMeshShapeDesc desc;
        desc.meshData = static_cast<NxTriangleMesh*>(kitMesh);
        desc.meshFlags = m_SmoothSphereCollisions ? NX_MESH_SMOOTH_SPHERE_COLLISIONS : 0;
        desc.meshPagingMode = NX_MESH_PAGING_MANUAL;
        FinalizeCreate(desc, true, ignore);
    }
}

// Asks the shape for its kind instead of m_Convex, because SetConvex changes the member before
// Create cleans up the old shape.
void* MeshCollider::KitMeshOfShape() const
{
    if (m_Shape == nullptr)
        return nullptr;
    if (NxConvexShape* convex = m_Shape->isConvexMesh())
        return &convex->getConvexMesh();
    if (NxTriangleMeshShape* triangles = m_Shape->isTriangleMesh())
        return &triangles->getTriangleMesh();
    return nullptr;
}

// The caller passes the kind it read from the old shape, as m_Convex may already hold the new
// setting.
void MeshCollider::ReleasePrivateKitMesh(void* kitMesh, bool convex)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr || kitMesh == nullptr)
        return;
    if (convex)
        sdk->releaseConvexMesh(*static_cast<NxConvexMesh*>(kitMesh));
    else
        sdk->releaseTriangleMesh(*static_cast<NxTriangleMesh*>(kitMesh));
}

// A new parent keeps the kit geometry: only the shape is made again.
void MeshCollider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    const bool convex = m_Shape->isConvexMesh() != nullptr;
    void* kitMesh = KitMeshOfShape();
    // The base version is named on purpose: the override would also release a private kit mesh
    // that the next line still needs, and unlink m_MeshNode.
    Collider::Cleanup();
    CreateShape(kitMesh, nullptr);
    if (m_Shape == nullptr && !m_SharesMeshData)
        ReleasePrivateKitMesh(kitMesh, convex);
}

void MeshCollider::Cleanup()
{
    m_MeshNode.RemoveFromList();
    if (m_Shape == nullptr)
        return;
    // Kind and kit mesh are read while the shape still exists; the shape then goes first, as it
    // uses the mesh.
    const bool convex = m_Shape->isConvexMesh() != nullptr;
    void* kitMesh = KitMeshOfShape();
    Collider::Cleanup();
    // Shared kit meshes belong to the mesh.
    if (!m_SharesMeshData)
        ReleasePrivateKitMesh(kitMesh, convex);
}

// A new scale changes either the private geometry or the choice between shared and private, so the
// kit mesh is chosen again.
void MeshCollider::ScaleChanged() { Create(nullptr); }

void MeshCollider::TransformChanged(int mask) { TransformChangedCommon(mask, true, true); }

void MeshCollider::SetSharedMesh(int meshInstanceID)
{
    // Compared with the mesh last built, not with m_Mesh: Awake passes the ID of m_Mesh itself,
    // which would match every time.
    if (meshInstanceID == m_MeshInUse)
        return;
    m_Mesh.SetInstanceID(meshInstanceID);
    // While inactive only the reference changes; m_MeshInUse keeps its old value, so a later call
    // with the new ID still builds.
    if (IsActive())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    // Without a shape the setting is only stored, and the next Create picks it up.
    if (GetKitShape() != nullptr)
        Create(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (GetKitShape() != nullptr)
        Create(nullptr);
}

IMPLEMENT_CLASS_HAS_INIT(MeshCollider)
IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)
