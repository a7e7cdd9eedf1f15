/*
 * Keeps a game object's mesh reference and pushes it to the sibling components that use it, so the
 * renderer draws from its own copy of the reference. Setting a mesh pushes even an equal
 * reference, while wake-up and the arrival of another component push only where the references
 * differ. Other code pulls instead: colliders ask for the mesh's instance ID and bounds queries
 * for its box, through callbacks that InitializeClass and InstallMeshFilters register.
 */
#include "Runtime/Filters/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Math/GameObjectBounds.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

MeshFilter::MeshFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

MeshFilter::~MeshFilter() = default;

void MeshFilter::InitializeClass()
{
    // A renderer or emitter added after the filter takes the mesh at once.
    REGISTER_MESSAGE_VOID(MeshFilter, kDidAddComponent, AssignMeshToRenderer);
    // The collider gets an instance ID rather than a pointer, and 0 stands for a game object
    // without a filter.
    MeshCollider::SetFilterMeshLookup([](const GameObject& gameObject) {
        const MeshFilter* filter = gameObject.QueryComponent<MeshFilter>();
        return filter != nullptr ? filter->GetSharedMesh().GetInstanceID() : 0;
    });
}

void MeshFilter::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    HandOver(false);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* mesh = Mesh::GetInstantiatedMesh(m_Mesh, this);
    // An equal ID means the filter already owns the mesh, so nothing is stored or handed over
    // again.
    if (mesh != nullptr && mesh->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(PPtr<Mesh>(mesh));
    return mesh;
}

void MeshFilter::AssignMeshToRenderer()
{
    HandOver(true);
}

void MeshFilter::HandOver(bool onlyWhenDifferent)
{
    GameObject* gameObject = GetGameObjectPtr();
    // Without a game object there are no siblings; the stored reference stays and goes out at a
    // later hand-over.
    if (gameObject == nullptr)
        return;
    if (Component* renderer = gameObject->FindComponentOfClass(ClassID(MeshRenderer)))
        HandMeshToRenderer(*renderer, onlyWhenDifferent);
    if (Component* emitter = gameObject->FindComponentOfClass(ClassID(MeshParticleEmitter)))
        HandMeshToEmitter(*emitter, onlyWhenDifferent);
}

void MeshFilter::HandMeshToRenderer(Component& renderer, bool onlyWhenDifferent)
{
    // Found by class, so a mesh renderer (or a class derived from it).
    MeshRenderer& meshRenderer = static_cast<MeshRenderer&>(renderer);
    if (onlyWhenDifferent && meshRenderer.GetSharedMesh() == m_Mesh)
        return;
    meshRenderer.SetSharedMesh(m_Mesh);
}

void MeshFilter::HandMeshToEmitter(Component& emitter, bool onlyWhenDifferent)
{
    // Found by class, so a mesh particle emitter.
    MeshParticleEmitter& meshEmitter = static_cast<MeshParticleEmitter&>(emitter);
    if (onlyWhenDifferent && meshEmitter.GetMesh() == m_Mesh)
        return;
    meshEmitter.SetMesh(m_Mesh);
}

bool GetMeshFilterBounds(GameObject& gameObject, AABB& out)
{
    MeshFilter* filter = gameObject.QueryComponent<MeshFilter>();
    if (filter == nullptr)
        return false;
    // The reference resolves to a pointer here; on null, as without a filter, out is left
    // unwritten.
    Mesh* mesh = filter->GetSharedMesh();
    if (mesh == nullptr)
        return false;
    out = mesh->GetBounds();
    return true;
}

void InstallMeshFilters()
{
    GameObjectBoundsProvider& provider = GetRendererBoundsProvider();
    // Only this entry of the renderers' provider is set, so its other entries stay as they were.
    provider.getMeshFilterBounds = &GetMeshFilterBounds;
    SetGameObjectBoundsProvider(&provider);
}

IMPLEMENT_CLASS_HAS_INIT(MeshFilter)
IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)
