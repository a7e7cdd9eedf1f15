#pragma once
#include "Runtime/Filters/Particles/ParticleEmitter.h"

#include "Runtime/Filters/Mesh/LodMesh.h"

// Starts particles on a mesh: at its vertices in turn or at random, or at random points of
// its triangles, pushed along the interpolated surface normal. Only the first sub-mesh is
// used, and the mesh is read anew at every emission.
class MeshParticleEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(MeshParticleEmitter, ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE(MeshParticleEmitter)
public:
    MeshParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;

    // The mesh filter of the game object hands its mesh over here.
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    bool GetInterpolateTriangles() const { return m_InterpolateTriangles; }
    void SetInterpolateTriangles(bool v) { m_InterpolateTriangles = v; }
    bool GetSystematic() const { return m_Systematic; }
    void SetSystematic(bool v) { m_Systematic = v; }
    float GetMinNormalVelocity() const { return m_MinNormalVelocity; }
    void SetMinNormalVelocity(float v) { m_MinNormalVelocity = v; }
    float GetMaxNormalVelocity() const { return m_MaxNormalVelocity; }
    void SetMaxNormalVelocity(float v) { m_MaxNormalVelocity = v; }
    int GetNextVertex() const { return m_NextVertex; }

protected:
    ~MeshParticleEmitter() override;
    void InitNewParticles(ParticleArray& particles, const Vector3f& emitterVelocity, const Matrix3x3f& emitterRotation,
                          int firstIndex) override;

private:
    bool m_InterpolateTriangles;
    bool m_Systematic;
    float m_MinNormalVelocity;
    float m_MaxNormalVelocity;
    int m_NextVertex;
    PPtr<Mesh> m_Mesh;
};

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}
