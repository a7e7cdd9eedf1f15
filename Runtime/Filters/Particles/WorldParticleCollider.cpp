/*
 * Bounces particles off the physics scene after they have moved. Step casts a ray along the path
 * each particle covered in dt, reflects and slows the ones that hit, optionally sends a collision
 * message to both game objects, then charges energy and removes dead or slow particles. It edits
 * the emitter's array in place and widens the shared bounds. Message handlers can destroy the
 * system in the middle of the loop, so a false result tells the caller that the particles and
 * state may no longer exist.
 */
#include "Runtime/Filters/Particles/WorldParticleCollider.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectLifetimeWatch.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cmath>

WorldParticleCollider::WorldParticleCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_MinKillVelocity(0), m_BounceFactor(0.5f), m_CollisionEnergyLoss(0),
      m_CollidesWith(0xFFFFFFFFu), m_SendCollisionMessage(false)
{
}

WorldParticleCollider::~WorldParticleCollider() {}

void WorldParticleCollider::Reset()
{
    Super::Reset();
    m_MinKillVelocity = 0;
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0;
    m_CollidesWith = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
}

bool WorldParticleCollider::Step(std::vector<Particle>& particles, ParticleSystemState& state, float dt)
{
    PhysicsManager* physics = GetPhysicsManagerPtr();
    GameObject* self = GetGameObjectPtr();
    if (physics == nullptr || self == nullptr)
        return true;
    // Squared to match SqrMagnitude without a root. At the default of 0 the speed test cannot
    // succeed, leaving energy as the sole reason for removal.
    const float killSpeedSqr = m_MinKillVelocity * m_MinKillVelocity;

    // A local-space system is cast in world space through its matrix and brought back
    // through the matrix's full inverse, which holds for scaled transforms too.
    const bool local = !state.worldSpace;
    Matrix4x4f toWorld(Matrix4x4f::IdentityTag{}), toLocal(Matrix4x4f::IdentityTag{});
    if (local)
        if (Transform* transform = QueryComponent<Transform>())
        {
            toWorld = transform->GetLocalToWorldMatrix();
            toLocal = transform->GetWorldToLocalMatrix();
        }

    // The particles belong to the emitter: a handler that destroys it frees them.
    const ParticleEmitter* emitter = QueryComponent<ParticleEmitter>();
    const ObjectLifetimeWatch selfWatch(*self), colliderWatch(*this);
    // Without an emitter the collider itself is watched, so the third check adds no condition of
    // its own.
    const ObjectLifetimeWatch emitterWatch(emitter != nullptr ? static_cast<const Object&>(*emitter) : *this);
    auto systemGone = [&] {
        return !selfWatch.Alive() || !colliderWatch.Alive() || !emitterWatch.Alive() || !self->IsActive();
    };
    size_t i = 0;
    while (i < particles.size())
    {
        Particle& p = particles[i];
        Vector3f travel = p.velocity * dt;
        Vector3f position = p.position;
        Vector3f velocity = p.velocity;
        if (local)
        {
            travel = toWorld.MultiplyVector3(travel);
            position = toWorld.MultiplyPoint3(position);
            velocity = toWorld.MultiplyVector3(velocity);
        }
        const float length = Magnitude(travel);
        // Too short a path cannot be normalised into a ray direction; the negated test skips NaN
        // lengths as well.
        if (!(length >= 1e-5f))
        {
            ++i;
            continue;
        }
        // The position is already the one after the move, so the ray starts one step back. Its
        // length gains half the particle's size, letting the particle's edge hit rather than its
        // centre.
        const Ray ray(position - travel, travel / length);
        RaycastHit hit;
        if (!physics->Raycast(ray, length + p.size * 0.5f, hit, int(m_CollidesWith.m_Bits)))
        {
            ++i;
            continue;
        }

        Vector3f bounced = velocity * m_BounceFactor;
        // Reflects about the surface. Velocity (3, -4, 0) at factor 0.5 becomes (1.5, -2, 0); with
        // normal (0, 1, 0) the dot product is -2, and the result is (1.5, 2, 0).
        bounced = bounced - hit.normal * (2.0f * Dot(hit.normal, bounced));
        // Slightly more than half the size, so the particle rests just clear of the surface: size
        // 2 is placed 1.02 away.
        Vector3f placed = hit.point + hit.normal * (0.51f * p.size);
        if (local)
        {
            placed = toLocal.MultiplyPoint3(placed);
            bounced = toLocal.MultiplyVector3(bounced);
        }
        p.position = placed;
        // Written back before the messages, so handlers see the particle after its bounce. The
        // reference p must not be used after them, since the array may have been reallocated.
        p.velocity = bounced;

        if (m_SendCollisionMessage && hit.collider != nullptr)
        {
            GameObject* other = hit.collider->GetGameObjectPtr();
            if (other != nullptr)
            {
                const ObjectLifetimeWatch otherWatch(*other);
                self->SendMessage(kParticleCollision, MessageData::Pointer(other, ClassID(GameObject)));
                // A handler may destroy either object, deactivate the system or remove this
                // collider; the particles belong to the system and may be gone with it.
                if (systemGone())
                    return false;
                if (otherWatch.Alive())
                {
                    other->SendMessage(kParticleCollision, MessageData::Pointer(self, ClassID(GameObject)));
                    if (systemGone())
                        return false;
                }
            }
        }

        // The handlers may have changed the array: the slot is found again.
        if (i >= particles.size())
            break;
        Particle& q = particles[i];
        q.energy -= m_CollisionEnergyLoss;
        if (q.energy <= 0.0f || SqrMagnitude(q.velocity) < killSpeedSqr)
        {
            // The last particle fills the gap and i stays put, so that particle is tested next:
            // removing B from A, B, C, D leaves A, D, C.
            q = particles.back();
            particles.pop_back();
            continue;
        }
        // The bounce may have placed the particle outside the box gathered earlier in the step.
        state.bounds.Encapsulate(q.position);
        ++i;
    }
    return true;
}

IMPLEMENT_CLASS(WorldParticleCollider)
IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)
