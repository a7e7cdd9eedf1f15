#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/SerializeMacros.h"

// Names the mesh of a game object and hands it to the components on the same game object
// that draw it (MeshRenderer) or emit particles from it (MeshParticleEmitter).
class MeshFilter : public Component
{
    REGISTER_DERIVED_CLASS(MeshFilter, Component)
    DECLARE_OBJECT_SERIALIZE(MeshFilter)
public:
    // The stored reference's meta flags.
    enum
    {
        kMeshReferenceFlags = 2050
    };

    MeshFilter(BaseAllocator* allocator, ObjectCreationMode mode);

    static void InitializeClass();

    void Awake(int awakeMode) override;

    // The reference itself; no copy is made.
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the reference and hands it to the renderer and the emitter, changed or not.
    void SetSharedMesh(PPtr<Mesh> mesh);
    void SetMesh(Mesh* mesh) { SetSharedMesh(PPtr<Mesh>(mesh)); }
    // The filter's own mesh: the shared one when the filter already owns it, else a copy
    // owned by the filter, which the filter then names.
    Mesh* GetInstantiatedMesh();

    // Hands the mesh to a renderer or emitter whose mesh differs (run at wake-up and when
    // a component joins the game object).
    void AssignMeshToRenderer();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    ~MeshFilter() override;

private:
    // The hand-over to one component: the MeshRenderer (class 23) or the
    // MeshParticleEmitter (class 87) of the game object. With onlyWhenDifferent the
    // component keeps a reference it already holds.
    void HandMeshToRenderer(Component& renderer, bool onlyWhenDifferent);
    void HandMeshToEmitter(Component& emitter, bool onlyWhenDifferent);
    void HandOver(bool onlyWhenDifferent);

    PPtr<Mesh> m_Mesh;
};

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", TransferMetaFlags(kMeshReferenceFlags));
}

// The local box of the mesh the game object's filter names; false without a filter or a
// mesh. The game-object bounds queries use it when no renderer answers.
bool GetMeshFilterBounds(GameObject& gameObject, AABB& out);

// Lets the game-object bounds queries read mesh filters (beside the renderers' bounds).
void InstallMeshFilters();
