/*
 * Declares an emitter whose shape is given by three half axes and a minimum range. The base class
 * calls for new particles through InitNewParticles, which reads both settings, so a change affects
 * later particles only.
 */
#pragma once
#include "Runtime/Filters/Particles/ParticleEmitter.h"

// Starts particles in an ellipsoid shell around the emitter and can push them along the
// shell's tangents and normal.
class EllipsoidParticleEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE(EllipsoidParticleEmitter)
public:
    EllipsoidParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector3f& GetEllipsoid() const { return m_Ellipsoid; }
    // Half axes in the emitter's own frame, which the emitter's rotation then turns.
    void SetEllipsoid(const Vector3f& halfAxes) { m_Ellipsoid = halfAxes; }
    float GetMinEmitterRange() const { return m_MinEmitterRange; }
    // Lower limit of the draw whose cube root scales the offset: 0 fills the whole ellipsoid, 1
    // leaves just its surface.
    void SetMinEmitterRange(float range) { m_MinEmitterRange = range; }

protected:
    ~EllipsoidParticleEmitter() override;
    // Fills the slots from firstIndex to the end of the array.
    void InitNewParticles(ParticleArray& particles, const Vector3f& emitterVelocity, const Matrix3x3f& emitterRotation,
                          int firstIndex) override;

private:
    Vector3f m_Ellipsoid;
    float m_MinEmitterRange;
};

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", kDebugPropertyMask);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}
