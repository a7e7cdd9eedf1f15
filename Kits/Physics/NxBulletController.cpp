// Character controllers: a kinematic capsule actor moved by collide and slide over
// Bullet's convex sweeps (the layer's own; Bullet's character lacks the flags and hits).
#include "Kits/Physics/NxBulletShapes.h"

#include <algorithm>
#include <cmath>

namespace nxbullet
{
namespace
{
// The closest hit of a swept capsule that is not the controller itself, a trigger or a
// shape outside the active groups.
class SweepCallback : public btCollisionWorld::ClosestConvexResultCallback
{
public:
    SweepCallback(const btCollisionObject* self, NxU32 groups, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), m_Self(self), m_Groups(groups), m_Direction((to - from).normalized())
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return proxy->m_clientObject != m_Self && ClosestConvexResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const btCollisionShape* shape = result.m_hitCollisionObject->getCollisionShape();
        if (shape->isCompound() && result.m_localShapeInfo != nullptr)
            shape = static_cast<const btCompoundShape*>(shape)->getChildShape(result.m_localShapeInfo->m_triangleIndex);
        ShapeData* data = ShapeOf(shape);
        if (data == nullptr || data->IsTrigger() || (m_Groups & (1u << (data->group & 31))) == 0 ||
            data->actor->readActorFlag(NX_AF_DISABLE_COLLISION))
            return m_closestHitFraction;
        // A surface the capsule only grazes or leaves does not stop it.
        const btVector3 normal = normalInWorldSpace
                                     ? result.m_hitNormalLocal
                                     : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.dot(m_Direction) > -1e-3f)
            return m_closestHitFraction;
        const btScalar fraction = ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
        m_Shape = data->self;
        return fraction;
    }
    NxShape* m_Shape = nullptr;

private:
    const btCollisionObject* m_Self;
    NxU32 m_Groups;
    btVector3 m_Direction;
};

NxControllerSweepObserver g_SweepObserver = nullptr;
void* g_SweepObserverData = nullptr;

NxExtendedVec3 ToExtended(const btVector3& v) { return NxExtendedVec3(v.x(), v.y(), v.z()); }
btVector3 FromExtended(const NxExtendedVec3& v) { return btVector3(btScalar(v.x), btScalar(v.y), btScalar(v.z)); }

class ControllerImpl : public NxController
{
public:
    ControllerImpl(SceneImpl& scene, const NxCapsuleControllerDesc& desc, NxActor& actor)
        : m_Scene(scene), m_Actor(actor), m_Desc(desc), m_Position(desc.position), m_Filtered(desc.position)
    {
    }
    ~ControllerImpl() override { m_Scene.releaseActor(m_Actor); }

    void move(const NxVec3& displacement, NxU32 activeGroups, NxReal minDistance, NxU32& collisionFlags,
              NxReal) override;
    bool setPosition(const NxExtendedVec3& position) override
    {
        m_Position = m_Filtered = position;
        m_Actor.setGlobalPosition(ToNx(FromExtended(position)));
        return true;
    }
    const NxExtendedVec3& getPosition() const override { return m_Position; }
    const NxExtendedVec3& getFilteredPosition() const override { return m_Filtered; }
    const NxExtendedVec3& getDebugPosition() const override { return m_Position; }
    NxActor* getActor() const override { return &m_Actor; }
    void setStepOffset(NxReal offset) override { m_Desc.stepOffset = offset; }
    void setCollision(bool enabled) override
    {
        if (enabled)
            m_Actor.clearActorFlag(NX_AF_DISABLE_COLLISION);
        else
            m_Actor.raiseActorFlag(NX_AF_DISABLE_COLLISION);
    }
    void reportSceneChanged() override {}
    void* getUserData() const override { return m_Desc.userData; }
    bool setRadius(NxReal radius) override
    {
        if (!(radius > 0))
            return false;
        m_Desc.radius = radius;
        Capsule().setRadius(radius);
        return true;
    }
    bool setHeight(NxReal height) override
    {
        if (!(height > 0))
            return false;
        m_Desc.height = height;
        Capsule().setHeight(height);
        return true;
    }
    NxReal getRadius() const override { return m_Desc.radius; }
    NxReal getHeight() const override { return m_Desc.height; }
    NxReal getSlopeLimit() const override { return m_Desc.slopeLimit; }
    void UpdateFiltered() { m_Filtered = m_Position; }

private:
    NxCapsuleShape& Capsule() const { return *m_Actor.getShapes()[0]->isCapsule(); }

    // Sweeps the capsule (grown by the skin) along motion; answers the fraction travelled,
    // with the hit's normal and shape when something was met.
    btScalar Sweep(const btVector3& from, const btVector3& motion, NxU32 groups, btVector3& normal, NxShape*& shape,
                   btVector3& point) const
    {
        shape = nullptr;
        if (motion.length2() < 1e-12f)
            return 1;
        btCapsuleShape capsule(m_Desc.radius + m_Desc.skinWidth, m_Desc.height);
        const btTransform start(btQuaternion::getIdentity(), from);
        const btTransform end(btQuaternion::getIdentity(), from + motion);
        if (g_SweepObserver != nullptr)
            g_SweepObserver({this, capsule.getRadius(), 2 * capsule.getHalfHeight(), ToNx(from), ToNx(from + motion)},
                            g_SweepObserverData);
        SweepCallback callback(&static_cast<ActorImpl&>(m_Actor).Body(), groups, from, from + motion);
        m_Scene.World().convexSweepTest(&capsule, start, end, callback, 0);
        if (!callback.hasHit())
            return 1;
        normal = callback.m_hitNormalWorld.normalized();
        shape = callback.m_Shape;
        point = callback.m_hitPointWorld;
        // Stop just short of the contact, so that the next sweep starts free.
        const btScalar length = motion.length();
        return std::max<btScalar>(0, callback.m_closestHitFraction - 1e-4f / length);
    }

    // Whether the surface the capsule landed on at point is steeper than the limit. The
    // sweep's normal there is the capsule's own, slanted on an edge; a short ray down just
    // beside the point, towards the capsule's axis, finds the surface's.
    bool TooSteepBelow(NxShape& shape, const btVector3& point, const btVector3& centre) const
    {
        btVector3 inwards(centre.x() - point.x(), 0, centre.z() - point.z());
        const btScalar length = inwards.length();
        const btScalar nudge = 0.01f;
        NxRay ray;
        ray.orig = ToNx(point + btVector3(0, nudge, 0) + (length > 1e-6f ? inwards * (nudge / length) : btVector3()));
        ray.dir = NxVec3(0, -1, 0);
        NxRaycastHit hit;
        if (!shape.raycast(ray, 4 * nudge, 0, hit, true))
            return false;
        return hit.worldNormal.y < m_Desc.slopeLimit;
    }

    void Report(NxShape* shape, const btVector3& point, const btVector3& normal, const btVector3& motion)
    {
        if (m_Desc.callback == nullptr || shape == nullptr)
            return;
        NxControllerShapeHit hit;
        hit.controller = this;
        hit.shape = shape;
        hit.worldPos = ToExtended(point);
        hit.worldNormal = ToNx(normal);
        const btScalar length = motion.length();
        hit.dir = length > 0 ? ToNx(motion / length) : NxVec3();
        hit.length = length;
        m_Desc.callback->onShapeHit(hit);
    }

    SceneImpl& m_Scene;
    NxActor& m_Actor;
    NxCapsuleControllerDesc m_Desc;
    NxExtendedVec3 m_Position, m_Filtered;
};

void ControllerImpl::move(const NxVec3& displacement, NxU32 groups, NxReal minDistance, NxU32& flags, NxReal)
{
    flags = 0;
    const btVector3 motion = ToBt(displacement);
    if (!(motion.length() >= minDistance) || !std::isfinite(motion.length2()))
        return;
    const btVector3 start = FromExtended(m_Position);
    const btVector3 side(motion.x(), 0, motion.z());
    const btScalar up = std::max<btScalar>(motion.y(), 0);
    const btScalar down = std::max<btScalar>(-motion.y(), 0);
    struct Hit
    {
        NxShape* shape;
        btVector3 point, normal, motion;
    };
    std::vector<Hit> hits;

    // One attempt: up by the move's rise and the step, sideways sliding along what is met
    // (slopes too steep to stand on count as walls), then down by the move's fall and the
    // step taken, standing where it lands.
    // Points above the foot by more than the step offset are walls, whatever their normal
    // (the capsule's round bottom makes an edge look like a slope).
    const btScalar highestStep = start.y() - (m_Desc.height * 0.5f + m_Desc.radius + m_Desc.skinWidth) + m_Desc.stepOffset;
    btScalar landing = -BT_LARGE_FLOAT;
    bool steepLanding = false;
    auto attempt = [&](btScalar step, btVector3& position, NxU32& outFlags) {
        landing = -BT_LARGE_FLOAT;
        hits.clear();
        outFlags = 0;
        position = start;
        btVector3 normal, point;
        NxShape* shape = nullptr;
        const btVector3 rise(0, up + step, 0);
        btScalar t = Sweep(position, rise, groups, normal, shape, point);
        position += rise * t;
        const btScalar stepped = std::max<btScalar>(0, (up + step) * t - up);
        if (shape != nullptr)
        {
            if (up > 0 && (up + step) * t < up)
                outFlags |= NXCC_COLLISION_UP;
            hits.push_back({shape, point, normal, rise});
        }
        btVector3 remaining = side;
        for (int pass = 0; pass < 4 && remaining.length2() > 1e-12f; ++pass)
        {
            t = Sweep(position, remaining, groups, normal, shape, point);
            position += remaining * t;
            if (shape == nullptr)
                break;
            hits.push_back({shape, point, normal, remaining});
            btVector3 planeNormal = normal;
            if (normal.y() < m_Desc.slopeLimit || point.y() > highestStep + 1e-3f)
            {
                outFlags |= NXCC_COLLISION_SIDES;
                planeNormal.setY(0);
                if (planeNormal.length2() < 1e-12f)
                    break;
                planeNormal.normalize();
            }
            remaining *= (1 - t);
            remaining -= planeNormal * remaining.dot(planeNormal);
        }
        const btVector3 fall(0, -(down + stepped), 0);
        t = Sweep(position, fall, groups, normal, shape, point);
        position += fall * t;
        steepLanding = false;
        if (shape != nullptr)
        {
            outFlags |= NXCC_COLLISION_DOWN;
            landing = point.y();
            steepLanding = normal.y() < m_Desc.slopeLimit && TooSteepBelow(*shape, point, position);
            if (down > 0)
                hits.push_back({shape, point, normal, fall});
        }
    };

    btVector3 position;
    const btScalar step = side.length2() > 0 ? m_Desc.stepOffset : 0;
    attempt(step, position, flags);
    // Riding up an edge higher than the step offset is no step: the move goes again
    // without stepping, and the edge stops it; so is landing on a point above the step, and
    // landing higher up on a slope steeper than the limit (stepping onto it would climb it
    // a step at a time).
    const btScalar rise = position.y() - start.y() - up;
    if (step > 0 && (rise > step + 1e-3f || landing > highestStep + 1e-3f || (steepLanding && rise > 1e-4f)))
        attempt(0, position, flags);
    m_Position = ToExtended(position);
    m_Actor.setGlobalPosition(ToNx(position));
    for (const Hit& hit : hits)
        Report(hit.shape, hit.point, hit.normal, hit.motion);
}

class ControllerManagerImpl : public NxControllerManager
{
public:
    ~ControllerManagerImpl() override
    {
        for (ControllerImpl* controller : m_Controllers)
            delete controller;
    }
    NxController* createController(NxScene* scene, const NxCapsuleControllerDesc& desc) override
    {
        if (scene == nullptr || !desc.isValid() || desc.upDirection != 1)
        {
            NX_REPORT(NXE_INVALID_PARAMETER, "createController: the controller descriptor is invalid");
            return nullptr;
        }
        NxBodyDesc body;
        body.flags |= NX_BF_KINEMATIC | NX_BF_DISABLE_GRAVITY;
        NxCapsuleShapeDesc capsule;
        capsule.radius = desc.radius;
        capsule.height = desc.height;
        NxActorDesc actorDesc;
        actorDesc.body = &body;
        actorDesc.density = 1;
        actorDesc.shapes.push_back(&capsule);
        actorDesc.globalPose.t = ToNx(FromExtended(desc.position));
        NxActor* actor = scene->createActor(actorDesc);
        if (actor == nullptr)
            return nullptr;
        ControllerImpl* controller = new ControllerImpl(static_cast<SceneImpl&>(*scene), desc, *actor);
        m_Controllers.push_back(controller);
        return controller;
    }
    void releaseController(NxController& controller) override
    {
        auto it = std::find(m_Controllers.begin(), m_Controllers.end(), &controller);
        if (it == m_Controllers.end())
            return;
        m_Controllers.erase(it);
        delete static_cast<ControllerImpl*>(&controller);
    }
    NxU32 getNbControllers() const override { return NxU32(m_Controllers.size()); }
    void updateControllers() override
    {
        for (ControllerImpl* controller : m_Controllers)
            controller->UpdateFiltered();
    }

private:
    std::vector<ControllerImpl*> m_Controllers;
};
}
}

void NxSetControllerSweepObserver(NxControllerSweepObserver observer, void* userData)
{
    nxbullet::g_SweepObserver = observer;
    nxbullet::g_SweepObserverData = userData;
}

NxControllerManager* NxCreateControllerManager(NxUserAllocator*) { return new nxbullet::ControllerManagerImpl(); }

void NxReleaseControllerManager(NxControllerManager* manager) { delete manager; }
