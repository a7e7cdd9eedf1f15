#include "Kits/Physics/NxPhysics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace
{
struct RecordingStream : NxUserOutputStream
{
    std::vector<std::pair<NxErrorCode, std::string>> errors;
    void reportError(NxErrorCode code, const char* message, const char*, int) override { errors.emplace_back(code, message); }
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
};

struct RecordingTriggers : NxUserTriggerReport
{
    std::vector<std::tuple<NxShape*, NxShape*, NxU32>> events;
    void onTrigger(NxShape& trigger, NxShape& other, NxU32 status) override { events.emplace_back(&trigger, &other, status); }
    int Count(NxU32 status) const
    {
        int n = 0;
        for (const auto& e : events)
            n += std::get<2>(e) == status;
        return n;
    }
};

struct RecordingContacts : NxUserContactReport
{
    std::vector<NxU32> events;
    void onContactNotify(NxContactPair&, NxU32 event) override { events.push_back(event); }
};

class KitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, &stream);
        ASSERT_NE(sdk, nullptr);
        NxSceneDesc desc;
        desc.gravity.set(0, -9.81f, 0);
        scene = sdk->createScene(desc);
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        sdk->releaseScene(*scene);
        sdk->release();
    }

    NxActor* Box(const NxVec3& position, const NxVec3& halfSize, bool dynamic, NxCollisionGroup group = 0,
                 NxU32 shapeFlags = NX_SF_DEFAULT, NxMaterialIndex material = 0)
    {
        NxBoxShapeDesc shape;
        shape.dimensions = halfSize;
        shape.group = group;
        shape.shapeFlags = shapeFlags;
        shape.materialIndex = material;
        NxBodyDesc body;
        body.mass = 1;
        body.massSpaceInertia.set(1, 1, 1);
        body.angularDamping = 0;
        NxActorDesc actor;
        actor.shapes.push_back(&shape);
        actor.body = dynamic ? &body : nullptr;
        actor.globalPose.t = position;
        return scene->createActor(actor);
    }

    NxActor* Floor(NxCollisionGroup group = 0) { return Box(NxVec3(0, -0.5f, 0), NxVec3(50, 0.5f, 50), false, group); }

    void Step(int steps, float dt = 0.02f)
    {
        for (int i = 0; i < steps; ++i)
        {
            scene->simulate(dt);
            scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }

    RecordingStream stream;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
};
}

// Semi-implicit Euler: v(n) = v(n-1) + g dt, x(n) = x(n-1) + v(n) dt, so after n steps a
// body from rest has fallen g dt^2 n (n + 1) / 2 = 9.81 * 0.0004 * 1275 = 5.0031.
TEST_F(KitTest, AFreeBodyFallsAsSemiImplicitEulerIntegrates)
{
    NxBodyDesc body;
    body.mass = 1;
    body.massSpaceInertia.set(1, 1, 1);
    NxActorDesc desc;
    desc.body = &body;
    desc.globalPose.t.set(0, 10, 0);
    NxActor* actor = scene->createActor(desc);
    ASSERT_NE(actor, nullptr);
    for (int n = 1; n <= 50; ++n)
    {
        Step(1);
        const double expected = 10 - 9.81 * 0.02 * 0.02 * n * (n + 1) / 2;
        ASSERT_NEAR(actor->getGlobalPosition().y, expected, 1e-4) << "after step " << n;
    }
    EXPECT_NEAR(10 - actor->getGlobalPosition().y, 5.0031, 1e-3);
}

// Damping is v (1 - c dt) per step and is not clamped to 1: c = 5, dt = 0.02 keeps 0.9 of
// the speed; c = 60 stops the body in one step.
TEST_F(KitTest, DampingAboveOneDampsAsItsFormulaSays)
{
    const struct
    {
        float damping;
        float kept;
    } cases[] = {{0.5f, 0.99f}, {5.0f, 0.9f}, {30.0f, 0.4f}, {60.0f, 0.0f}};
    scene->setGravity(NxVec3(0, 0, 0));
    for (const auto& c : cases)
    {
        NxBodyDesc body;
        body.mass = 1;
        body.massSpaceInertia.set(1, 1, 1);
        body.linearDamping = c.damping;
        body.linearVelocity.set(10, 0, 0);
        NxActorDesc desc;
        desc.body = &body;
        NxActor* actor = scene->createActor(desc);
        Step(1);
        EXPECT_NEAR(actor->getLinearVelocity().x, 10 * c.kept, 1e-4) << c.damping;
        scene->releaseActor(*actor);
    }
}

TEST_F(KitTest, ABoxComesToRestOnAFloorAndSleeps)
{
    Floor();
    NxActor* box = Box(NxVec3(0, 2, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    Step(200);
    EXPECT_NEAR(box->getGlobalPosition().y, 0.5f, 0.02f);
    EXPECT_TRUE(box->isSleeping());
}

// Groups belong to shapes: one body whose two shapes lie in different groups is held by
// the floor through the one whose group collides with the floor's, and falls through
// when that pair is switched off too.
TEST_F(KitTest, CollisionGroupsApplyToEachShapeOfABody)
{
    Floor(5);
    scene->setGroupCollisionFlag(1, 5, false);
    NxBoxShapeDesc a, b;
    a.dimensions.set(0.5f, 0.5f, 0.5f);
    a.group = 1;
    b.dimensions.set(0.5f, 0.5f, 0.5f);
    b.group = 2;
    b.localPose.t.set(2, 0, 0);
    NxBodyDesc body;
    body.mass = 1;
    body.massSpaceInertia.set(1, 1, 1);
    body.angularDamping = 0;
    NxActorDesc desc;
    desc.body = &body;
    desc.shapes = {&a, &b};
    desc.globalPose.t.set(0, 1, 0);
    NxActor* actor = scene->createActor(desc);
    ASSERT_NE(actor, nullptr);
    Step(100);
    // Shape b rests on the floor (its centre 0.5 above it); shape a hangs beside it.
    EXPECT_NEAR(actor->getShapes()[1]->getGlobalPose().t.y, 0.5f, 0.05f);
    EXPECT_LT(actor->getShapes()[0]->getGlobalPose().t.y, 0.45f);

    scene->setGroupCollisionFlag(2, 5, false);
    actor->wakeUp();
    Step(50);
    EXPECT_LT(actor->getGlobalPosition().y, -1.0f);
}

TEST_F(KitTest, AnIgnoredShapePairDoesNotCollide)
{
    NxActor* floor = Floor();
    NxActor* box = Box(NxVec3(0, 1, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    scene->setShapePairFlags(*floor->getShapes()[0], *box->getShapes()[0], NX_IGNORE_PAIR);
    EXPECT_EQ(scene->getShapePairFlags(*box->getShapes()[0], *floor->getShapes()[0]), NxU32(NX_IGNORE_PAIR));
    Step(50);
    EXPECT_LT(box->getGlobalPosition().y, -1.0f);
}

// A trigger shape does not collide and reports enter once, stay while overlapping and
// leave once.
TEST_F(KitTest, ATriggerShapeReportsOverlapsInsteadOfColliding)
{
    RecordingTriggers triggers;
    scene->setUserTriggerReport(&triggers);
    NxActor* zone = Box(NxVec3(0, 0, 0), NxVec3(1, 1, 1), false, 0, NX_SF_DEFAULT | NX_TRIGGER_ENABLE);
    NxActor* box = Box(NxVec3(0, 2, 0), NxVec3(0.25f, 0.25f, 0.25f), true);
    Step(60);
    EXPECT_LT(box->getGlobalPosition().y, -2.0f);  // fell through the trigger
    EXPECT_EQ(triggers.Count(NX_TRIGGER_ON_ENTER), 1);
    EXPECT_EQ(triggers.Count(NX_TRIGGER_ON_LEAVE), 1);
    EXPECT_GT(triggers.Count(NX_TRIGGER_ON_STAY), 2);
    ASSERT_FALSE(triggers.events.empty());
    EXPECT_EQ(std::get<0>(triggers.events[0]), zone->getShapes()[0]);
    EXPECT_EQ(std::get<1>(triggers.events[0]), box->getShapes()[0]);

    // Switched back to solid, the shape holds the next box.
    zone->getShapes()[0]->setFlag(NX_TRIGGER_ENABLE, false);
    NxActor* second = Box(NxVec3(0, 2, 0), NxVec3(0.25f, 0.25f, 0.25f), true);
    Step(60);
    EXPECT_NEAR(second->getGlobalPosition().y, 1.25f, 0.03f);
}

// A zero-length step finds and reports contacts; nothing moves.
TEST_F(KitTest, AZeroLengthStepReportsContactsWithoutSolving)
{
    RecordingContacts contacts;
    scene->setUserContactReport(&contacts);
    scene->setActorGroupPairFlags(1, 0, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH);
    Floor();
    NxActor* box = Box(NxVec3(0, 0.45f, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    box->setGroup(1);
    scene->simulate(0);
    scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    ASSERT_EQ(contacts.events.size(), 1u);
    EXPECT_EQ(contacts.events[0], NxU32(NX_NOTIFY_ON_START_TOUCH));
    EXPECT_FLOAT_EQ(box->getGlobalPosition().y, 0.45f);
    EXPECT_FLOAT_EQ(box->getLinearVelocity().y, 0.0f);
    scene->simulate(0);
    ASSERT_EQ(contacts.events.size(), 2u);
    EXPECT_EQ(contacts.events[1], NxU32(NX_NOTIFY_ON_TOUCH));
}

// Materials belong to shapes: a frictionless box slides on, one with friction stops.
TEST_F(KitTest, EachShapeTakesTheFrictionOfItsOwnMaterial)
{
    NxMaterialDesc rough;
    rough.dynamicFriction = rough.staticFriction = 1.0f;
    rough.frictionCombineMode = NX_CM_MAX;
    NxMaterialDesc ice;
    ice.flags = NX_MF_DISABLE_FRICTION;
    const NxMaterialIndex roughIndex = scene->createMaterial(rough)->getMaterialIndex();
    const NxMaterialIndex iceIndex = scene->createMaterial(ice)->getMaterialIndex();
    EXPECT_EQ(roughIndex, 1);
    EXPECT_EQ(iceIndex, 2);
    Floor();
    NxActor* sliding = Box(NxVec3(0, 0.5f, 0), NxVec3(0.5f, 0.5f, 0.5f), true, 0, NX_SF_DEFAULT, iceIndex);
    NxActor* stopping = Box(NxVec3(0, 0.5f, 5), NxVec3(0.5f, 0.5f, 0.5f), true, 0, NX_SF_DEFAULT, roughIndex);
    sliding->setLinearVelocity(NxVec3(2, 0, 0));
    stopping->setLinearVelocity(NxVec3(2, 0, 0));
    Step(50);
    EXPECT_NEAR(sliding->getLinearVelocity().x, 2.0f, 0.05f);
    EXPECT_NEAR(stopping->getLinearVelocity().x, 0.0f, 0.05f);
}

// Masses from volumes: a 1 x 2 x 3 box of mass 6 has inertia m/12 (b^2 + c^2) ... =
// (6.5, 5, 2.5); a sphere of radius 0.5 and mass 2 has 2/5 m r^2 = 0.2; two unit cubes at
// x = 0 and x = 2 have their centre at x = 1 and Ixx = 2 (1/6), Iyy = Izz = 2 (1/6 + 1).
TEST_F(KitTest, MassCentreAndInertiaFollowTheShapes)
{
    NxBodyDesc body;
    body.mass = 1;
    body.massSpaceInertia.set(1, 1, 1);
    NxActorDesc desc;
    desc.body = &body;
    NxActor* actor = scene->createActor(desc);
    NxBoxShapeDesc box;
    box.dimensions.set(0.5f, 1, 1.5f);
    NxShape* shape = actor->createShape(box);
    ASSERT_TRUE(actor->updateMassFromShapes(0, 6));
    EXPECT_FLOAT_EQ(actor->getMass(), 6);
    NxVec3 inertia = actor->getMassSpaceInertiaTensor();
    EXPECT_NEAR(inertia.x, 6.5f, 1e-4);
    EXPECT_NEAR(inertia.y, 5.0f, 1e-4);
    EXPECT_NEAR(inertia.z, 2.5f, 1e-4);
    actor->releaseShape(*shape);

    NxSphereShapeDesc sphere;
    sphere.radius = 0.5f;
    actor->createShape(sphere);
    ASSERT_TRUE(actor->updateMassFromShapes(0, 2));
    EXPECT_NEAR(actor->getMassSpaceInertiaTensor().y, 0.2f, 1e-5);
    // Density: 1000 x 4/3 pi 0.125 = 523.6.
    ASSERT_TRUE(actor->updateMassFromShapes(1000, 0));
    EXPECT_NEAR(actor->getMass(), 523.599f, 0.01f);
    actor->releaseShape(*actor->getShapes()[0]);

    NxBoxShapeDesc cube;
    cube.dimensions.set(0.5f, 0.5f, 0.5f);
    actor->createShape(cube);
    cube.localPose.t.set(2, 0, 0);
    actor->createShape(cube);
    ASSERT_TRUE(actor->updateMassFromShapes(0, 2));
    EXPECT_NEAR(actor->getCMassLocalPosition().x, 1.0f, 1e-5);
    inertia = actor->getMassSpaceInertiaTensor();
    std::vector<float> sorted = {inertia.x, inertia.y, inertia.z};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[0], 1.0f / 3.0f, 1e-4);
    EXPECT_NEAR(sorted[1], 2.0f / 6.0f + 2.0f, 1e-4);
    EXPECT_NEAR(sorted[2], 2.0f / 6.0f + 2.0f, 1e-4);
    // The actor frame stays where it was; only the mass frame moved.
    EXPECT_NEAR(actor->getGlobalPosition().x, 0.0f, 1e-5);
    EXPECT_NEAR(actor->getCMassGlobalPosition().x, 1.0f, 1e-5);
}

TEST_F(KitTest, InvalidDescriptorsAreRefusedThroughTheErrorStream)
{
    NxBoxShapeDesc box;
    box.dimensions.set(-1, 1, 1);
    NxActorDesc desc;
    desc.shapes.push_back(&box);
    EXPECT_EQ(scene->createActor(desc), nullptr);
    ASSERT_EQ(stream.errors.size(), 1u);
    EXPECT_EQ(stream.errors[0].first, NXE_INVALID_PARAMETER);
    EXPECT_EQ(scene->getNbActors(), 0u);

    NxSphereShapeDesc sphere;
    sphere.radius = NAN;
    EXPECT_FALSE(sphere.isValid());
    NxCapsuleShapeDesc capsule;
    capsule.height = 0;
    EXPECT_FALSE(capsule.isValid());
    box.dimensions.set(0, 0, 0);
    EXPECT_TRUE(box.isValid());
    box.group = 32;
    EXPECT_FALSE(box.isValid());
}

TEST_F(KitTest, KinematicActorsRefuseForcesAndVelocitiesButReachTheirTargets)
{
    NxActor* box = Box(NxVec3(0, 0, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    box->raiseBodyFlag(NX_BF_KINEMATIC);
    box->addForce(NxVec3(10, 0, 0));
    box->setLinearVelocity(NxVec3(1, 0, 0));
    EXPECT_EQ(stream.errors.size(), 2u);
    NxMat34 target;
    target.t.set(1, 2, 3);
    box->moveGlobalPose(target);
    Step(1);
    EXPECT_FLOAT_EQ(box->getGlobalPosition().x, 1);
    EXPECT_FLOAT_EQ(box->getGlobalPosition().z, 3);
    Step(5);
    EXPECT_FLOAT_EQ(box->getGlobalPosition().y, 2);  // no gravity on a kinematic body
}

// The force modes, applied once to a body of mass 2 with the step 0.02 s and no gravity:
// force and acceleration act over the step (F/m dt, a dt), impulse and velocity change
// at once (F/m, v), the smooth forms over the next step with the same result.
TEST_F(KitTest, EachForceModeChangesTheVelocityAsItDefines)
{
    scene->setGravity(NxVec3(0, 0, 0));
    const struct
    {
        NxForceMode mode;
        float velocity;
    } cases[] = {{NX_FORCE, 10 / 2.0f * 0.02f},   {NX_IMPULSE, 10 / 2.0f},           {NX_VELOCITY_CHANGE, 10},
                 {NX_SMOOTH_IMPULSE, 10 / 2.0f}, {NX_SMOOTH_VELOCITY_CHANGE, 10}, {NX_ACCELERATION, 10 * 0.02f}};
    for (const auto& c : cases)
    {
        NxActor* box = Box(NxVec3(0, 0, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
        box->setMass(2);
        box->addForce(NxVec3(10, 0, 0), c.mode);
        Step(1);
        EXPECT_NEAR(box->getLinearVelocity().x, c.velocity, 1e-4) << c.mode;
        scene->releaseActor(*box);
    }
}

TEST_F(KitTest, AShapeRaycastAnswersOnlyForItsShape)
{
    NxActor* box = Box(NxVec3(0, 0, 5), NxVec3(1, 1, 1), false);
    NxRay ray;
    ray.orig.set(0, 0, 0);
    ray.dir.set(0, 0, 1);
    NxRaycastHit hit;
    ASSERT_TRUE(box->getShapes()[0]->raycast(ray, NX_MAX_REAL, 0xFFFFFFFF, hit, false));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3);
    EXPECT_NEAR(hit.worldImpact.z, 4.0f, 1e-3);
    EXPECT_NEAR(hit.worldNormal.z, -1.0f, 1e-3);
    EXPECT_EQ(hit.shape, box->getShapes()[0]);
    EXPECT_FALSE(box->getShapes()[0]->raycast(ray, 3.5f, 0xFFFFFFFF, hit, false));
}

TEST_F(KitTest, SweepsFindTheClosestAndEveryHit)
{
    Box(NxVec3(0, 0, 5), NxVec3(0.5f, 0.5f, 0.5f), false);
    Box(NxVec3(0, 0, 10), NxVec3(0.5f, 0.5f, 0.5f), false);
    NxActor* mover = Box(NxVec3(0, 0, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    NxSweepQueryHit hits[8];
    ASSERT_EQ(mover->linearSweep(NxVec3(0, 0, 20), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 8, hits, nullptr), 1u);
    // The faces meet after 4 of the 20 units.
    EXPECT_NEAR(hits[0].t * 20, 4.0f, 0.05f);
    EXPECT_EQ(mover->linearSweep(NxVec3(0, 0, 20), NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, nullptr, 8, hits,
                                 nullptr),
              2u);
    EXPECT_EQ(mover->linearSweep(NxVec3(0, 0, 20), NX_SF_DYNAMICS, nullptr, 8, hits, nullptr), 0u);
}

namespace
{
struct CollectHits : NxUserRaycastReport
{
    std::vector<NxRaycastHit> hits;
    bool onHit(const NxRaycastHit& hit) override
    {
        hits.push_back(hit);
        return true;
    }
};
}

// Unit boxes at z = 5 (group 1), 10 (group 2, no raycasts in a second case) and a
// dynamic one at 15.
TEST_F(KitTest, SceneRaycastsSelectByShapeTypeAndGroup)
{
    NxActor* a = Box(NxVec3(0, 0, 5), NxVec3(0.5f, 0.5f, 0.5f), false, 1);
    NxActor* b = Box(NxVec3(0, 0, 10), NxVec3(0.5f, 0.5f, 0.5f), false, 2);
    NxActor* c = Box(NxVec3(0, 0, 15), NxVec3(0.5f, 0.5f, 0.5f), true, 1);
    scene->setGravity(NxVec3(0, 0, 0));
    NxRay ray;
    ray.dir.set(0, 0, 1);
    NxRaycastHit hit;
    EXPECT_EQ(scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit), a->getShapes()[0]);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3);
    EXPECT_EQ(scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit, 1u << 2), b->getShapes()[0]);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3);
    EXPECT_EQ(scene->raycastClosestShape(ray, NX_DYNAMIC_SHAPES, hit), c->getShapes()[0]);
    EXPECT_EQ(scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit, 0xFFFFFFFF, 4.0f), nullptr);
    EXPECT_TRUE(scene->raycastAnyShape(ray, NX_STATIC_SHAPES));
    EXPECT_FALSE(scene->raycastAnyShape(ray, NX_ALL_SHAPES, 1u << 7));

    CollectHits all;
    EXPECT_EQ(scene->raycastAllShapes(ray, all, NX_ALL_SHAPES, 0xFFFFFFFF, NX_MAX_REAL), 3u);
    EXPECT_EQ(all.hits.size(), 3u);
    b->getShapes()[0]->setFlag(NX_SF_DISABLE_RAYCASTING, true);
    all.hits.clear();
    EXPECT_EQ(scene->raycastAllShapes(ray, all, NX_ALL_SHAPES), 2u);

    EXPECT_EQ(scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit, 0xFFFFFFFF, 0), nullptr);
    ASSERT_FALSE(stream.errors.empty());
    EXPECT_EQ(stream.errors.back().second, "Scene::raycastClosestShape: The maximum distance must be greater than zero!");
}

TEST_F(KitTest, SphereOverlapsAndCapsuleSweeps)
{
    NxActor* near = Box(NxVec3(0, 0, 2), NxVec3(0.5f, 0.5f, 0.5f), false);
    Box(NxVec3(0, 0, 6), NxVec3(0.5f, 0.5f, 0.5f), false);
    NxSphere sphere;
    sphere.center.set(0, 0, 0);
    sphere.radius = 1.6f;
    NxShape* found[4];
    ASSERT_EQ(scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 4, found, nullptr), 1u);
    EXPECT_EQ(found[0], near->getShapes()[0]);
    EXPECT_TRUE(found[0]->checkOverlapSphere(sphere));
    // The sphere reaches the box's bounds only diagonally: a candidate, not an overlap.
    sphere.center.set(1.3f, 1.3f, 2);
    sphere.radius = 1.0f;
    EXPECT_EQ(scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 4, found, nullptr), 1u);
    EXPECT_FALSE(found[0]->checkOverlapSphere(sphere));

    // A capsule from y = -1 to 1 of radius 0.25 swept 10 along z meets the first box
    // after 2 - 0.5 - 0.25 = 1.25.
    NxCapsule capsule;
    capsule.p0.set(0, -1, 0);
    capsule.p1.set(0, 1, 0);
    capsule.radius = 0.25f;
    NxSweepQueryHit hits[8];
    ASSERT_EQ(scene->linearCapsuleSweep(capsule, NxVec3(0, 0, 10), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 8, hits,
                                        nullptr),
              1u);
    EXPECT_NEAR(hits[0].t * 10, 1.25f, 0.02f);
    EXPECT_EQ(hits[0].hitShape, near->getShapes()[0]);
    EXPECT_EQ(scene->linearCapsuleSweep(capsule, NxVec3(0, 0, 10), NX_SF_STATICS | NX_SF_ALL_HITS, nullptr, 8, hits,
                                        nullptr),
              2u);
}

namespace
{
struct RecordingNotify : NxUserNotify
{
    std::vector<NxJoint*> broken;
    bool release = false;
    bool onJointBreak(NxReal, NxJoint& joint) override
    {
        broken.push_back(&joint);
        return release;
    }
};
}

TEST_F(KitTest, AFixedJointHoldsABodyAndARevoluteJointSwingsItAboutItsAxis)
{
    NxActor* held = Box(NxVec3(0, 5, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    NxFixedJointDesc fixed;
    fixed.actor[0] = held;
    fixed.setGlobalAnchor(NxVec3(0, 5, 0));
    NxJoint* joint = scene->createJoint(fixed);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(scene->getNbJoints(), 1u);
    EXPECT_EQ(joint->getType(), NX_JOINT_FIXED);

    // An arm of length 1 hinged at (10, 5, 0) about z, starting level.
    NxActor* arm = Box(NxVec3(11, 5, 0), NxVec3(0.1f, 0.1f, 0.1f), true);
    NxRevoluteJointDesc hinge;
    hinge.actor[0] = arm;
    hinge.setGlobalAnchor(NxVec3(10, 5, 0));
    hinge.setGlobalAxis(NxVec3(0, 0, 1));
    ASSERT_NE(scene->createJoint(hinge), nullptr);
    Step(25);
    EXPECT_NEAR(held->getGlobalPosition().y, 5, 0.01f);
    const NxVec3 offset = arm->getGlobalPosition() - NxVec3(10, 5, 0);
    EXPECT_NEAR(offset.magnitude(), 1, 0.02f);
    EXPECT_LT(offset.y, -0.3f) << "it swung down";
    EXPECT_NEAR(offset.z, 0, 0.01f) << "in the plane of the axis";

    // Releasing the held body's actor detaches its joint, which stays for its owner to
    // release and acts no more.
    scene->releaseActor(*held);
    EXPECT_EQ(scene->getNbJoints(), 2u);
    EXPECT_EQ(joint->getState(), NX_JS_UNBOUND);
    EXPECT_EQ(joint->getActor(0), nullptr);
    Step(2);
    scene->releaseJoint(*joint);
    EXPECT_EQ(scene->getNbJoints(), 1u);
}

// A box of mass 1 held against gravity: the joint bears 9.81 N; at the box's centre it
// bears no torque, one metre to the side 9.81 N m. Each limit breaks the joint alone.
TEST_F(KitTest, JointsBreakOnTheirForceAndTorqueLimitsApart)
{
    RecordingNotify notify;
    scene->setUserNotify(&notify);
    const struct
    {
        float side;
        float maxForce, maxTorque;
        bool breaks;
    } cases[] = {
        {0, 5, NX_MAX_REAL, true},     // force 9.81 > 5
        {0, 20, 0.5f, false},          // no torque at the centre
        {1, 20, 5, true},              // torque 9.81 > 5
        {1, 20, 20, false},
    };
    for (const auto& c : cases)
    {
        notify.broken.clear();
        NxActor* box = Box(NxVec3(0, 5, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
        NxFixedJointDesc desc;
        desc.actor[0] = box;
        desc.setGlobalAnchor(NxVec3(c.side, 5, 0));
        NxJoint* joint = scene->createJoint(desc);
        ASSERT_NE(joint, nullptr);
        joint->setBreakable(c.maxForce, c.maxTorque);
        Step(10);
        EXPECT_EQ(joint->getState() == NX_JS_BROKEN, c.breaks) << c.side << " " << c.maxForce << " " << c.maxTorque;
        EXPECT_EQ(notify.broken.size(), c.breaks ? 1u : 0u);
        if (c.breaks)
            EXPECT_LT(box->getGlobalPosition().y, 4.9f) << "falls once broken";
        else
            EXPECT_NEAR(box->getGlobalPosition().y, 5, 0.02f);
        // A broken joint the notify kept is still the user's to release.
        scene->releaseJoint(*joint);
        scene->releaseActor(*box);
    }
    EXPECT_EQ(scene->getNbJoints(), 0u);
    // A notify that answers true has the scene release the broken joint.
    notify.release = true;
    NxActor* box = Box(NxVec3(0, 5, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    NxFixedJointDesc desc;
    desc.actor[0] = box;
    desc.maxForce = 1;
    ASSERT_NE(scene->createJoint(desc), nullptr);
    Step(1);
    EXPECT_EQ(scene->getNbJoints(), 0u);
}
