/*
 * Runs particle systems from emission to the renderer's update. UpdateAll walks the list of active
 * emitters, and each Step refreshes the shared state, emits, then passes the same particle array
 * and state to the animator, the collider and finally the renderer. Emission decides a count,
 * works out the emitter's own motion and leaves placing the new particles to the subclass's
 * InitNewParticles. Activation, deactivation and destruction keep the list in step, including a
 * walk already under way. Scripts can also emit, replace or read particles directly, outside the
 * frame's walk.
 */
#include "Runtime/Filters/Particles/ParticleEmitter.h"

#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Returns a seeded generator by value so that the globals below can be seeded in their
// initialisers.
XorshiftRandom MakeSeeded(uint32_t seed)
{
    XorshiftRandom r;
    XorshiftRandom::SetSeed(r, seed);
    return r;
}

// Separate generators keep the draws of one part from shifting the sequence of another. The fixed
// seeds apply until ReseedParticleRandom replaces them.
XorshiftRandom g_AnimatorRandom = MakeSeeded(2);
XorshiftRandom g_EllipsoidRandom = MakeSeeded(3);
XorshiftRandom g_MeshRandom = MakeSeeded(4);
XorshiftRandom g_EmitterRandom = MakeSeeded(5);

List<ParticleEmitter>& GetEmitterList()
{
    // Built at first use, so it does not depend on the order in which globals are initialised.
    static List<ParticleEmitter> list;
    return list;
}

// The node UpdateAll steps next: an emitter leaving the list while it is walked (a collision
// handler may destroy or deactivate other systems) moves it on first.
ListNode<ParticleEmitter>* g_NextToStep = nullptr;

// A float count truncated towards zero; nothing for negative or NaN values (a float that
// is not above 0 would otherwise wrap to a huge unsigned count) and at most the limit.
unsigned TruncateCount(float value, unsigned limit)
{
    if (!(value > 0.0f))
        return 0;
    // Tested before the cast, because converting a float too large for unsigned is undefined.
    if (value >= float(limit))
        return limit;
    return unsigned(value);
}

float TimeManagerDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

// Turns a frame time into a rate, 0.02 giving 50. A zero or tiny time gives 1 instead of a huge
// factor or infinity.
float InverseSafe(float x)
{
    return x > 1e-5f ? 1.0f / x : 1.0f;
}
} // namespace

XorshiftRandom& GetParticleAnimatorRandom() { return g_AnimatorRandom; }
XorshiftRandom& GetEllipsoidEmitterRandom() { return g_EllipsoidRandom; }
XorshiftRandom& GetMeshEmitterRandom() { return g_MeshRandom; }
XorshiftRandom& GetParticleEmitterRandom() { return g_EmitterRandom; }

// The seeds go in the order animator, ellipsoid, mesh, emitter; changing it would change the
// sequences a given set of seeds produces.
void ReseedParticleRandom(const unsigned seeds[4])
{
    XorshiftRandom::SetSeed(g_AnimatorRandom, seeds[0]);
    XorshiftRandom::SetSeed(g_EllipsoidRandom, seeds[1]);
    XorshiftRandom::SetSeed(g_MeshRandom, seeds[2]);
    XorshiftRandom::SetSeed(g_EmitterRandom, seeds[3]);
}

ParticleEmitter::ParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_EmitterPosition(0, 0, 0), m_PrevEmitterPosition(0, 0, 0), m_EmissionRemainder(0),
      m_MinSize(0.1f), m_MaxSize(0.1f), m_MinEnergy(3), m_MaxEnergy(3), m_MinEmission(50), m_MaxEmission(50),
      m_EmitterVelocityScale(0.05f), m_WorldVelocity(0, 0, 0), m_LocalVelocity(0, 0, 0), m_TangentVelocity(0, 0, 0),
      m_RndVelocity(0, 0, 0), m_UseWorldSpace(true), m_RndRotation(false), m_RndAngularVelocity(0),
      m_AngularVelocity(0), m_Enabled(true), m_Emit(true), m_OneShot(false), m_FirstEmissionPending(true),
      m_ListNode(this)
{
}

// The list node is a member of the emitter, so it has to be unlinked before its memory goes.
ParticleEmitter::~ParticleEmitter()
{
    LeaveEmitterList();
}

void ParticleEmitter::LeaveEmitterList()
{
    // The next node must be read before unlinking, while this one still has its links.
    if (g_NextToStep == &m_ListNode)
        g_NextToStep = m_ListNode.GetNext();
    m_ListNode.RemoveFromList();
}

void ParticleEmitter::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    const bool active = IsActive();
    // Starts both positions at the present place, so that no particles are spread along a jump
    // made while inactive.
    if (active)
        ResetEmitterPosition();
    // A one-shot emitter emits just when it has no particles, so clearing them lets it fire again.
    if (m_OneShot)
        ClearParticles();
    UpdateManagerMembership(active);
}

void ParticleEmitter::Deactivate(int mode)
{
    Super::Deactivate(mode);
    UpdateManagerMembership(false);
    // An armed animator must see emission anew after reactivation before a switched-off emitter
    // counts as finished.
    m_State.hasEmitted = false;
}

void ParticleEmitter::UpdateManagerMembership(bool active)
{
    if (active)
    {
        // Membership is refreshed from several places, so an emitter already listed must not be
        // linked twice.
        if (!m_ListNode.IsInList())
            GetEmitterList().push_back(m_ListNode);
    }
    else
    {
        LeaveEmitterList();
    }
}

void ParticleEmitter::UpdateAll()
{
    const float dt = TimeManagerDeltaTime();
    List<ParticleEmitter>& list = GetEmitterList();
    // The next node is kept where emitters leaving the list can move it on: a step may
    // unlink or destroy the emitter it steps and, through collision messages, others.
    ListNode<ParticleEmitter>* const end = &*list.end();
    ListNode<ParticleEmitter>* const outer = g_NextToStep;
    g_NextToStep = list.begin() != list.end() ? &*list.begin() : end;
    while (g_NextToStep != end)
    {
        ParticleEmitter& emitter = **g_NextToStep;
        // Moved on before the step, since the step may unlink or destroy the very emitter being
        // stepped.
        g_NextToStep = g_NextToStep->GetNext();
        emitter.Step(dt);
    }
    g_NextToStep = outer;
}

// The order matters: the state is filled in before the animator reads it, new particles are
// emitted before the animator ages them, and collisions work on the moved positions.
void ParticleEmitter::Step(float dt)
{
    if (!IsActive() || !m_Enabled)
        return;
    m_State.maxEmitterParticleSize = m_MaxSize;
    m_State.maxParticleSize = m_MaxSize;
    m_State.maxEnergy = std::clamp(m_MaxEnergy, 0.0f, 1e20f);
    // Catches NaN, which std::clamp passes through because its comparisons all fail.
    if (!(m_State.maxEnergy >= 0.0f))
        m_State.maxEnergy = 0.0f;
    m_State.worldSpace = m_UseWorldSpace;
    // Stays set after emission is switched off, until deactivation; together with isEmitting it
    // tells a finished emitter from one that has not started.
    if (m_Emit)
        m_State.hasEmitted = true;
    m_State.isEmitting = m_Emit;

    GameObject& gameObject = GetGameObject();
    ParticleAnimator* animator = gameObject.QueryComponent<ParticleAnimator>();
    if (m_Emit)
    {
        // Keeps a one-shot system whose particles have died from firing again, so the animator
        // finds the array empty and schedules destruction. As isEmitting is true here, only the
        // ArmedAndSeen state passes the test.
        const bool finished =
            animator != nullptr && m_OneShot && m_Particles.empty() && animator->ShouldAutodestruct(m_State);
        if (!finished)
            EmitForFrame(dt);
    }
    if (animator != nullptr)
        animator->Step(m_Particles, m_State, dt);
    // The animator may have scheduled this object's destruction; it runs at the next
    // delayed-call pass, so the components are still here.
    // A collision handler may destroy or deactivate the system: the step ends there.
    if (WorldParticleCollider* collider = gameObject.QueryComponent<WorldParticleCollider>())
        if (!collider->Step(m_Particles, m_State, dt))
            return;
    if (ParticleRenderer* renderer = gameObject.QueryComponent<ParticleRenderer>())
        renderer->ScheduleSceneUpdate();
}

void ParticleEmitter::EmitForFrame(float dt)
{
    // Single precision throughout: cap + 0.99999994 rounds up for every integral cap of 1
    // or more, so 150 reserves 151.
    unsigned reserve;
    if (!m_OneShot)
    {
        // The most particles alive at once is the rate times the longest life: 50 a second for 3
        // seconds needs 150.
        float cap = std::min(m_MaxEmission * m_MaxEnergy, float(kMaxParticleCount));
        reserve = TruncateCount(cap + 0.99999994f, kMaxParticleCount + 1);
    }
    else
    {
        // A one-shot emitter needs room for a single burst, rounded to the nearest whole number,
        // whatever the particles' life.
        float cap = std::min(m_MaxEmission, float(kMaxParticleCount));
        reserve = TruncateCount(cap + 0.5f, kMaxParticleCount + 1);
    }
    // The capacity is more than an optimisation, as it limits the count below. It is not reduced
    // when the settings are lowered.
    if (m_Particles.capacity() < reserve)
        m_Particles.reserve(reserve);

    float rate = RandomRangeFloat(g_EmitterRandom, m_MinEmission, m_MaxEmission);
    rate = std::min(rate, float(reserve));

    unsigned count = 0;
    if (!m_OneShot)
    {
        // The fraction is carried over so that low rates still emit: 10 a second at 0.25 gives
        // 2.5, so 2 now, and the 0.5 left makes 3 the next time.
        const float accumulated = m_EmissionRemainder + rate * dt;
        count = TruncateCount(accumulated, kMaxParticleCount);
        // A negative rate or time emits nothing and carries nothing forward.
        m_EmissionRemainder = accumulated > 0.0f ? accumulated - float(count) : 0.0f;
    }
    else if (m_Particles.empty())
    {
        // For a one-shot emitter the emission value is the size of the burst, so the frame time
        // plays no part.
        count = TruncateCount(rate + 0.5f, kMaxParticleCount);
    }

    const unsigned room = unsigned(m_Particles.capacity() - m_Particles.size());
    // Particles that do not fit are dropped rather than postponed: the remainder was worked out
    // from the count before this cut.
    count = std::min(count, room);

    // Done even when nothing is emitted, so the path between the two positions covers one frame
    // and not the whole time since the last particle.
    if (m_UseWorldSpace)
    {
        m_PrevEmitterPosition = m_EmitterPosition;
        m_EmitterPosition = TransformPosition();
    }
    else
    {
        m_PrevEmitterPosition = Vector3f(0, 0, 0);
        m_EmitterPosition = Vector3f(0, 0, 0);
    }

    if (count > 0)
        EmitParticles(int(count), InverseSafe(dt));
}

void ParticleEmitter::EmitParticles(int count, float inverseDeltaTime)
{
    if (count <= 0)
        return;
    // The positions start at the origin, so without this the first particles could be strewn
    // between there and the emitter.
    if (m_FirstEmissionPending)
    {
        ResetEmitterPosition();
        m_FirstEmissionPending = false;
    }
    const int old = int(m_Particles.size());
    // Added as long long because a large count from a script could overflow an int.
    const int target = int(std::min<long long>((long long)old + count, kMaxParticleCount));
    if (target <= old)
        return;
    m_Particles.resize(size_t(target));

    Vector3f velocity;
    Matrix3x3f rotation;
    ComputeEmitterMotion(inverseDeltaTime, velocity, rotation);
    // Particles from index old onwards hold no meaningful values until this call sets them. The
    // subclass may also shorten the array.
    InitNewParticles(m_Particles, velocity, rotation, old);
}

// Equal positions and a factor of 0 both take out the emitter's motion. Neither m_Emit nor the
// room set by EmitForFrame is consulted; just the overall maximum applies.
void ParticleEmitter::EmitFromScript(int count)
{
    ResetEmitterPosition();
    EmitParticles(count, 0.0f);
}

void ParticleEmitter::ComputeEmitterMotion(float k, Vector3f& velocity, Matrix3x3f& rotation)
{
    Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
    {
        // Stored data may leave a game object without its transform: the origin then.
        rotation.SetIdentity();
        velocity = m_LocalVelocity + m_WorldVelocity;
        return;
    }
    if (m_UseWorldSpace)
    {
        Vector3f position;
        Quaternionf worldRotation;
        transform->GetPositionAndRotation(position, worldRotation);
        m_EmitterPosition = position;
        QuaternionToMatrix(worldRotation, rotation);
        // The emitter passes on part of its own speed: a move of 0.2 in 0.02 seconds is 0.2 * 50 =
        // 10 a second, and the default scale of 0.05 gives particles 0.5 of it.
        velocity = rotation.MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                   (m_EmitterPosition - m_PrevEmitterPosition) * k * m_EmitterVelocityScale;
    }
    else
    {
        rotation.SetIdentity();
        // Particles in local space already follow the emitter, so its motion is not added; the
        // world velocity is turned into local space instead.
        velocity = m_LocalVelocity + transform->InverseTransformDirection(m_WorldVelocity);
    }
}

Vector3f ParticleEmitter::TransformPosition() const
{
    Transform* transform = QueryComponent<Transform>();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// With both positions equal, the next emission sees no movement and all its particles start from
// one point of the path.
void ParticleEmitter::ResetEmitterPosition()
{
    if (m_UseWorldSpace)
    {
        m_EmitterPosition = TransformPosition();
        m_PrevEmitterPosition = m_EmitterPosition;
    }
    else
    {
        m_EmitterPosition = Vector3f(0, 0, 0);
        m_PrevEmitterPosition = Vector3f(0, 0, 0);
    }
}

void ParticleEmitter::InitEnergyAndPathPosition(XorshiftRandom& random, Particle& particle,
                                                const Vector3f& emitterVelocity, float dt) const
{
    float energy = RandomRangeFloat(random, m_MinEnergy, m_MaxEnergy);
    // The same limits as the state's maxEnergy, so that no new particle outlives the maximum used
    // for the size padding.
    energy = energy < 0.0f ? 0.0f : (energy > 1e20f ? 1e20f : energy);
    particle.startEnergy = energy;
    // The animator subtracts dt in this same step, which leaves the full life.
    particle.energy = energy + dt + 0.001f;

    // The two draws are independent: one moves the particle along its velocity for part of the
    // frame, the other picks a point on the emitter's path. Together they keep a fast emitter from
    // leaving a clump for each frame.
    const float along = RandomRangeFloat(random, 0.0f, dt);
    const float share = Random01(random);
    particle.position = m_PrevEmitterPosition + emitterVelocity * along + (m_EmitterPosition - m_PrevEmitterPosition) * share;
}

void ParticleEmitter::InitRotationColorAndSize(XorshiftRandom& random, Particle& particle) const
{
    // Without random rotation no number is drawn, so switching it shifts the later values of the
    // same sequence.
    particle.rotation = m_RndRotation ? RandomRangeFloat(random, 0.0f, 6.2831855f) : 0.0f;
    // Settings are in degrees, particles in radians: 30 with a random part of 10 gives 20 to 40
    // degrees a second.
    particle.angularVelocity =
        ParticleDeg2Rad(RandomRangeFloat(random, -m_RndAngularVelocity, m_RndAngularVelocity) + m_AngularVelocity);
    particle.color = ColorRGBA32(255, 255, 255, 255);
    particle.size = RandomRangeFloat(random, m_MinSize, m_MaxSize);
}

void ParticleEmitter::EmitOne(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                              ColorRGBA32 color, float rotation, float angularVelocity)
{
    if (m_Particles.size() > size_t(kMaxParticleCount - 1))
        return;
    Particle p;
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.rotation = ParticleDeg2Rad(rotation);
    p.angularVelocity = ParticleDeg2Rad(angularVelocity);
    p.energy = energy;
    // Equal energies start the particle at the colour for birth. Unlike shape emission, no frame
    // time is added, so the next animated step shortens its life.
    p.startEnergy = energy;
    p.color = color;
    m_Particles.push_back(p);
    // Grown at once, because the bounds are not rebuilt until the animator's next step.
    m_State.bounds.Encapsulate(position);
    UpdateManagerMembership(IsActive());
}

void ParticleEmitter::SetParticles(const ScriptParticle* records, int count)
{
    if (count > kMaxParticleCount)
    {
        char message[96];
        snprintf(message, sizeof message, "You are assigning more than %d particles", int(kMaxParticleCount));
        TOLVU_LOG(message, kError, GetInstanceID());
        count = kMaxParticleCount;
    }
    if (count < 0 || records == nullptr)
        count = 0;
    m_State.SetEmptyBounds();
    // Sized for all records first, then cut to those kept.
    m_Particles.resize(size_t(count));
    size_t kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const ScriptParticle& record = records[i];
        Particle& p = m_Particles[kept];
        p.position = record.position;
        p.velocity = record.velocity;
        p.size = record.size;
        p.rotation = ParticleDeg2Rad(record.rotation);
        p.angularVelocity = ParticleDeg2Rad(record.angularVelocity);
        p.energy = record.energy;
        // Keeps the remaining share of life at 1 or less when a script gives a start energy below
        // the energy.
        p.startEnergy = std::max(record.startEnergy, record.energy);
        p.color = record.color.ToColorRGBA32();
        m_State.bounds.Encapsulate(record.position);
        // A record without energy does not advance the slot, so the next one overwrites it:
        // energies 2, 0, 1 leave two particles, with energies 2 and 1.
        if (record.energy > 0.0f)
            ++kept;
    }
    m_Particles.resize(kept);
}

void ParticleEmitter::GetParticles(ScriptParticle* records, int offset, int count) const
{
    // The sum is taken as long long so that a large offset and count cannot overflow and slip past
    // the test.
    if (offset < 0 || count < 0 || (long long)offset + count > (long long)m_Particles.size())
    {
        TOLVU_LOG("Reading out of bounds particles", kError, GetInstanceID());
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const Particle& p = m_Particles[size_t(offset + i)];
        ScriptParticle& record = records[i];
        record.position = p.position;
        record.velocity = p.velocity;
        record.size = p.size;
        record.rotation = ParticleRad2Deg(p.rotation);
        record.angularVelocity = ParticleRad2Deg(p.angularVelocity);
        record.energy = p.energy;
        record.startEnergy = p.startEnergy;
        record.color.SetFromColorRGBA32(p.color);
    }
}

void ParticleEmitter::ClearParticles()
{
    // Clearing a vector keeps its capacity, so later emission has the same room without allocating
    // again.
    m_Particles.clear();
    UpdateManagerMembership(IsActive());
}

void ParticleEmitter::SetEmit(bool emit)
{
    // Repeating the current value must not reset the positions, which would lose the emitter's
    // motion in the middle of emission.
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    UpdateManagerMembership(IsActive());
    // The positions are not followed while emission is off, so without this the first particles
    // would spread from the place where it stopped.
    if (emit)
        ResetEmitterPosition();
}

// Hands the frame step and the reseeding to the player as function pointers, so it must run before
// the player calls either hook.
void InstallParticles()
{
    GetPlayerLoopHooks().updateAllParticleEmitters = &ParticleEmitter::UpdateAll;
    GetEngineServiceHooks().reseedParticleRandom = &ReseedParticleRandom;
}

IMPLEMENT_CLASS(ParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)
