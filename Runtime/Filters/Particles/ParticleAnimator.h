/*
 * Holds the settings and the autodestruct state behind a particle system's ageing, movement and
 * colours. The emitter calls Step after filling in the shared ParticleSystemState, and the setters
 * just store values, so a change takes effect at the next step. Transfer carries the settings to
 * and from storage and reduces the three autodestruct states to one flag.
 */
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Serialize/SerializeMacros.h"

#include <vector>

// A particle system's life cycle: every step of its emitter it ages the particles, drops
// the dead, blends their colours through five animation colours over their life, pushes,
// damps, spins and moves them, and grows them. It may destroy its game object once a
// finished emitter has no particles left.
class ParticleAnimator : public Component
{
    REGISTER_DERIVED_CLASS(ParticleAnimator, Component)
    DECLARE_OBJECT_SERIALIZE(ParticleAnimator)
public:
    enum
    {
        // Five colours make four blends, hence the factor 4 in AnimateParticles. The constructor's
        // alpha list and the names in Transfer need one entry for each colour.
        kColorCount = 5
    };
    // Armed becomes ArmedAndSeen in the first step that finds particles. While merely Armed, the
    // system waits for an emitter that has emitted and was then switched off.
    enum AutodestructState
    {
        kAutodestructOff = 0,
        kAutodestructArmed = 1,
        kAutodestructArmedAndSeen = 2
    };

    ParticleAnimator(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Called by the emitter after it emits.
    void Step(std::vector<Particle>& particles, ParticleSystemState& state, float deltaTime);
    // Looks at the states alone, not at whether particles are left; both callers check for an
    // empty array first.
    bool ShouldAutodestruct(const ParticleSystemState& state) const;

    void GetColorAnimation(ColorRGBA out[kColorCount]) const;
    void SetColorAnimation(const ColorRGBA colors[kColorCount]);
    // Points at the component's own entries, so it lives no longer than the component and shows
    // later changes.
    const ColorRGBA32* GetColorAnimation32() const { return m_ColorAnimation; }

    bool GetAutodestruct() const { return m_Autodestruct != kAutodestructOff; }
    // Switching on again takes a seen system back to Armed, so it must be seen with particles once
    // more, or stop emitting, before it is destroyed.
    void SetAutodestruct(bool on) { m_Autodestruct = on ? kAutodestructArmed : kAutodestructOff; }
    int GetAutodestructState() const { return m_Autodestruct; }
    bool GetDoesAnimateColor() const { return m_DoesAnimateColor; }
    void SetDoesAnimateColor(bool v) { m_DoesAnimateColor = v; }
    bool GetStopSimulation() const { return m_StopSimulation; }
    void SetStopSimulation(bool v) { m_StopSimulation = v; }
    const Vector3f& GetWorldRotationAxis() const { return m_WorldRotationAxis; }
    void SetWorldRotationAxis(const Vector3f& v) { m_WorldRotationAxis = v; }
    const Vector3f& GetLocalRotationAxis() const { return m_LocalRotationAxis; }
    void SetLocalRotationAxis(const Vector3f& v) { m_LocalRotationAxis = v; }
    const Vector3f& GetRndForce() const { return m_RndForce; }
    void SetRndForce(const Vector3f& v) { m_RndForce = v; }
    const Vector3f& GetForce() const { return m_Force; }
    void SetForce(const Vector3f& v) { m_Force = v; }
    float GetDamping() const { return m_Damping; }
    void SetDamping(float v) { m_Damping = v; }
    float GetSizeGrow() const { return m_SizeGrow; }
    void SetSizeGrow(float v) { m_SizeGrow = v; }

protected:
    ~ParticleAnimator() override;

private:
    void AnimateParticles(std::vector<Particle>& particles, ParticleSystemState& state, float deltaTime);

    Vector3f m_WorldRotationAxis;
    Vector3f m_LocalRotationAxis;
    // The largest random change of velocity per second on each axis, in either direction.
    Vector3f m_RndForce;
    Vector3f m_Force;
    // The share of the velocity kept after one second; 1 keeps it all.
    float m_Damping;
    // Growth per second as a fraction: 0.5 makes a particle 1.5 times as large after one second,
    // and 0 keeps its size.
    float m_SizeGrow;
    ColorRGBA32 m_ColorAnimation[kColorCount];
    int m_Autodestruct;
    bool m_DoesAnimateColor;
    // Makes Step return before ageing or moving anything, though an empty system can still be
    // destroyed.
    bool m_StopSimulation;
};

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    // A name missing here would be a null pointer, since the array's length comes from
    // kColorCount.
    static const char* const kNames[kColorCount] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                                    "colorAnimation[3]", "colorAnimation[4]"};
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    for (int i = 0; i < kColorCount; ++i)
        transfer.Transfer(m_ColorAnimation[i], kNames[i], kDebugPropertyMask);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow", kDebugPropertyMask);
    transfer.Transfer(m_RndForce, "rndForce", kDebugPropertyMask);
    transfer.Transfer(m_Force, "force", kDebugPropertyMask);
    transfer.Transfer(m_Damping, "damping", kDebugPropertyMask);
    transfer.Transfer(m_StopSimulation, "stopSimulation", kHideInEditorMask);
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "autodestruct");
    // Reading "on" leaves ArmedAndSeen as it is, so loading settings into a running system does
    // not forget that its particles were seen.
    if constexpr (TransferFunction::IsReading())
    {
        if (!autodestruct)
            m_Autodestruct = kAutodestructOff;
        else if (m_Autodestruct == kAutodestructOff)
            m_Autodestruct = kAutodestructArmed;
    }
}
