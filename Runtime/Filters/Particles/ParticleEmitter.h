#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class ParticleAnimator;

// Owns a particle system's particles: emits them (where and how is the subclass's shape),
// then lets the animator age and move them and the collider collide them, and queues the
// renderer's scene entry. Every emitter whose game object is active is on one list, which
// the player steps once a frame after the late updates.
class ParticleEmitter : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(ParticleEmitter, Component)
    DECLARE_OBJECT_SERIALIZE(ParticleEmitter)
public:
    typedef std::vector<Particle> ParticleArray;

    ParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Awake(int awakeMode) override;
    void Deactivate(int mode) override;

    // Steps every listed emitter with the frame's delta time.
    static void UpdateAll();
    // One simulation step (also the scripts' Simulate).
    void Step(float deltaTime);
    // Emits count particles now; inverseDeltaTime scales the emitter's own motion.
    void EmitParticles(int count, float inverseDeltaTime);
    // The scripts' Emit(count): from where the emitter is, with none of its motion.
    void EmitFromScript(int count);
    // One particle as given (angles in degrees); nothing when the array is full.
    void EmitOne(const Vector3f& position, const Vector3f& velocity, float size, float energy, ColorRGBA32 color,
                 float rotation, float angularVelocity);
    // The scripts' particles property: more than the maximum is logged and cut; records
    // with no energy left are dropped.
    void SetParticles(const ScriptParticle* records, int count);
    // Copies count particles from offset; an out-of-range request is logged and copies nothing.
    void GetParticles(ScriptParticle* records, int offset, int count) const;
    void ClearParticles();
    void SetEmit(bool emit);
    bool IsEmitting() const { return m_Emit; }
    // Sets the emitter positions where the transform is (zero in local space).
    void ResetEmitterPosition();

    const ParticleArray& GetParticles() const { return m_Particles; }
    ParticleArray& GetParticles() { return m_Particles; }
    int GetParticleCount() const { return int(m_Particles.size()); }
    // The room the array has: a continuous emitter never goes beyond it.
    int GetParticleCapacity() const { return int(m_Particles.capacity()); }
    const ParticleSystemState& GetState() const { return m_State; }
    ParticleSystemState& GetState() { return m_State; }
    const Vector3f& GetEmitterPosition() const { return m_EmitterPosition; }
    const Vector3f& GetPreviousEmitterPosition() const { return m_PrevEmitterPosition; }
    bool IsInEmitterList() const { return m_ListNode.IsInList(); }

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    float GetMinSize() const { return m_MinSize; }
    void SetMinSize(float v) { m_MinSize = v; }
    float GetMaxSize() const { return m_MaxSize; }
    void SetMaxSize(float v) { m_MaxSize = v; }
    float GetMinEnergy() const { return m_MinEnergy; }
    void SetMinEnergy(float v) { m_MinEnergy = v; }
    float GetMaxEnergy() const { return m_MaxEnergy; }
    void SetMaxEnergy(float v) { m_MaxEnergy = v; }
    float GetMinEmission() const { return m_MinEmission; }
    void SetMinEmission(float v) { m_MinEmission = v; }
    float GetMaxEmission() const { return m_MaxEmission; }
    void SetMaxEmission(float v) { m_MaxEmission = v; }
    float GetEmitterVelocityScale() const { return m_EmitterVelocityScale; }
    void SetEmitterVelocityScale(float v) { m_EmitterVelocityScale = v; }
    const Vector3f& GetWorldVelocity() const { return m_WorldVelocity; }
    void SetWorldVelocity(const Vector3f& v) { m_WorldVelocity = v; }
    const Vector3f& GetLocalVelocity() const { return m_LocalVelocity; }
    void SetLocalVelocity(const Vector3f& v) { m_LocalVelocity = v; }
    const Vector3f& GetTangentVelocity() const { return m_TangentVelocity; }
    void SetTangentVelocity(const Vector3f& v) { m_TangentVelocity = v; }
    const Vector3f& GetRndVelocity() const { return m_RndVelocity; }
    void SetRndVelocity(const Vector3f& v) { m_RndVelocity = v; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool v) { m_UseWorldSpace = v; }
    bool GetRndRotation() const { return m_RndRotation; }
    void SetRndRotation(bool v) { m_RndRotation = v; }
    float GetAngularVelocity() const { return m_AngularVelocity; }
    void SetAngularVelocity(float v) { m_AngularVelocity = v; }
    float GetRndAngularVelocity() const { return m_RndAngularVelocity; }
    void SetRndAngularVelocity(float v) { m_RndAngularVelocity = v; }
    bool GetOneShot() const { return m_OneShot; }
    void SetOneShot(bool v) { m_OneShot = v; }

protected:
    ~ParticleEmitter() override;

    // The shape: initialises particles firstIndex to the end of the array and grows the
    // state's bounds by each new position. It may shorten the array to drop slots it could
    // not fill.
    virtual void InitNewParticles(ParticleArray& particles, const Vector3f& emitterVelocity,
                                  const Matrix3x3f& emitterRotation, int firstIndex) = 0;

    // Both shapes' first steps: life from the energy range, then a point on the emitter's
    // path during the last frame, moved by the emitter velocity for a random part of it.
    void InitEnergyAndPathPosition(XorshiftRandom& random, Particle& particle, const Vector3f& emitterVelocity,
                                   float deltaTime) const;
    // Rotation, angular velocity, colour and size of a new particle, as both shapes give them.
    void InitRotationColorAndSize(XorshiftRandom& random, Particle& particle) const;

private:
    void UpdateManagerMembership(bool active);
    // Unlinks from the emitter list, moving a walk of it past this emitter.
    void LeaveEmitterList();
    void EmitForFrame(float deltaTime);
    void ComputeEmitterMotion(float inverseDeltaTime, Vector3f& velocity, Matrix3x3f& rotation);
    Vector3f TransformPosition() const;

    Vector3f m_EmitterPosition;
    Vector3f m_PrevEmitterPosition;
    ParticleArray m_Particles;
    ParticleSystemState m_State;
    float m_EmissionRemainder;
    float m_MinSize, m_MaxSize;
    float m_MinEnergy, m_MaxEnergy;
    float m_MinEmission, m_MaxEmission;
    float m_EmitterVelocityScale;
    Vector3f m_WorldVelocity;
    Vector3f m_LocalVelocity;
    Vector3f m_TangentVelocity;
    Vector3f m_RndVelocity;
    bool m_UseWorldSpace;
    bool m_RndRotation;
    float m_RndAngularVelocity;
    float m_AngularVelocity;
    bool m_Enabled;
    bool m_Emit;
    bool m_OneShot;
    bool m_FirstEmissionPending;
    ListNode<ParticleEmitter> m_ListNode;
};

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Transfer(m_Emit, "m_Emit", kDebugPropertyMask);
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize", kDebugPropertyMask);
    transfer.Transfer(m_MaxSize, "maxSize", kDebugPropertyMask);
    transfer.Transfer(m_MinEnergy, "minEnergy", kDebugPropertyMask);
    transfer.Transfer(m_MaxEnergy, "maxEnergy", kDebugPropertyMask);
    transfer.Transfer(m_MinEmission, "minEmission", kDebugPropertyMask);
    transfer.Transfer(m_MaxEmission, "maxEmission", kDebugPropertyMask);
    transfer.Transfer(m_WorldVelocity, "worldVelocity", kDebugPropertyMask);
    transfer.Transfer(m_LocalVelocity, "localVelocity", kDebugPropertyMask);
    transfer.Transfer(m_RndVelocity, "rndVelocity", kDebugPropertyMask);
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(m_TangentVelocity, "tangentVelocity");
    transfer.Transfer(m_AngularVelocity, "angularVelocity", kDebugPropertyMask);
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity", kDebugPropertyMask);
    transfer.Transfer(m_RndRotation, "rndRotation", kDebugPropertyMask);
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}

// The player's particle entries: the per-frame step (also run once after a level load) and
// the generators' reseeding at a level switch.
void InstallParticles();
