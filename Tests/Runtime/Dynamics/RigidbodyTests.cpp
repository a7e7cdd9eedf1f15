#include "Common/LogCapture.h"
#include "PhysicsTestSupport.h"

#include "Runtime/Dynamics/NxConversions.h"

#include <cmath>
#include <algorithm>
#include <limits>

class RigidbodyTest : public PhysicsTest
{
protected:
    // A unit box body at the position, without gravity unless asked.
    Rigidbody& Body(const Vector3f& position = Vector3f(0, 0, 0), bool gravity = false)
    {
        GameObject& gameObject = Make("Body", position);
        Add<BoxCollider>(gameObject);
        Rigidbody& body = Add<Rigidbody>(gameObject);
        body.SetUseGravity(gravity);
        body.SetAngularDrag(0);
        return body;
    }

    BoxCollider& StaticBox(const Vector3f& position, const Vector3f& size = Vector3f(1, 1, 1))
    {
        BoxCollider& box = Add<BoxCollider>(Make("Static", position));
        box.SetSize(size);
        return box;
    }
};

TEST_F(RigidbodyTest, ConstraintsKeepOnlyTheFreezeBits)
{
    Rigidbody& body = Body();
    const struct
    {
        int set;
        bool freezeRotation;
        bool applyFreeze;
        int expected;
    } cases[] = {
        {0x7D, false, false, 0x7C},  // bit 0 is gravity's, not a constraint
        {0x7E, false, true, 0x0E},   // unfreezing rotation clears 0x70 only
        {0x0E, true, true, 0x7E},
        {0xFFFF, false, false, 0x7E},
        {0, false, false, 0},
    };
    for (const auto& c : cases)
    {
        body.SetConstraints(c.set);
        if (c.applyFreeze)
            body.SetFreezeRotation(c.freezeRotation);
        EXPECT_EQ(body.GetConstraints(), c.expected) << std::hex << c.set;
        EXPECT_EQ(body.GetFreezeRotation(), (c.expected & 0x70) == 0x70) << std::hex << c.set;
        EXPECT_FALSE(body.GetUseGravity()) << "the disable-gravity flag is untouched";
    }
}

// Applied once to a body of mass 2 without gravity, a push of 10 along x changes the
// velocity after one step of 0.02 s by: force F/m dt = 0.1, impulse F/m = 5, velocity
// change 10, smooth impulse 5, smooth velocity change 10, acceleration a dt = 0.2.
TEST_F(RigidbodyTest, EachForceModeChangesTheVelocityAsItDefines)
{
    const struct
    {
        int mode;
        float velocity;
    } cases[] = {{kForceModeForce, 0.1f},       {kForceModeImpulse, 5},
                 {kForceModeVelocityChange, 10}, {kForceModeSmoothImpulse, 5},
                 {kForceModeSmoothVelocityChange, 10}, {kForceModeAcceleration, 0.2f}};
    for (const auto& c : cases)
    {
        Rigidbody& body = Body();
        body.SetMass(2);
        body.AddForce(Vector3f(10, 0, 0), c.mode);
        m_Manager->Simulate(0.02f);
        EXPECT_NEAR(body.GetVelocity().x, c.velocity, 1e-4) << "mode " << c.mode;
        DestroyObjectImmediateChecked(body.GetGameObjectPtr());
    }
}

TEST_F(RigidbodyTest, ForcesOnAKinematicBodyDoNothingAndLogNothing)
{
    Rigidbody& body = Body();
    body.SetIsKinematic(true);
    EXPECT_TRUE(body.GetIsKinematic());
    LogCapture log;
    body.AddForce(Vector3f(10, 0, 0), kForceModeImpulse);
    body.AddRelativeForce(Vector3f(10, 0, 0), kForceModeImpulse);
    body.AddTorque(Vector3f(0, 10, 0), kForceModeImpulse);
    body.AddRelativeTorque(Vector3f(0, 10, 0), kForceModeImpulse);
    body.AddForceAtPosition(Vector3f(10, 0, 0), Vector3f(0, 1, 0), kForceModeImpulse);
    body.AddExplosionForce(10, Vector3f(-2, 0, 0), 5, 0, kForceModeImpulse);
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(body.GetVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(body.GetAngularVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(log.Count(), 0u);
}

// A unit box at the origin; the explosion 3.5 in front of it is 3 from its bounds. With
// velocity-change mode and force 10 the box gets 10 x falloff along +z, falloff 1 - d / r.
TEST_F(RigidbodyTest, ExplosionForceFallsOffWithTheDistanceToTheBounds)
{
    const struct
    {
        float radius;
        float upwards;
        float vz, vy;
    } cases[] = {
        {6, 0, 5, 0},       // half way: 1 - 3/6
        {12, 0, 7.5f, 0},   // 1 - 3/12
        {3, 0, 0, 0},       // at the radius: nothing
        {2, 0, 0, 0},       // beyond it
        {0, 0, 10, 0},      // no radius: the full force at any distance
        // Falloff from the centre as given (0.5), the push away from the centre lowered
        // by 1, from (0, -1, -3.5) to the closest point (0, -0.5, -0.5): (0, 0.5, 3) / |.|.
        {6, 1, 5 * 3 / std::sqrt(9.25f), 5 * 0.5f / std::sqrt(9.25f)},
    };
    for (const auto& c : cases)
    {
        Rigidbody& body = Body();
        body.AddExplosionForce(10, Vector3f(0, 0, -3.5f), c.radius, c.upwards, kForceModeVelocityChange);
        EXPECT_NEAR(body.GetVelocity().z, c.vz, 1e-4) << c.radius << " " << c.upwards;
        EXPECT_NEAR(body.GetVelocity().y, c.vy, 1e-4) << c.radius << " " << c.upwards;
        DestroyObjectImmediateChecked(body.GetGameObjectPtr());
    }
    // Inside the bounds the closest point is the centre itself: straight up.
    Rigidbody& body = Body();
    body.AddExplosionForce(10, Vector3f(0, 0.2f, 0), 5, 0, kForceModeVelocityChange);
    EXPECT_NEAR(body.GetVelocity().y, 10, 1e-4);
}

// Drag c keeps (1 - c dt) of the speed per step, for any c: not clamped to 1.
TEST_F(RigidbodyTest, DragAboveOneDampsByItsFormula)
{
    const float drags[] = {0.5f, 2, 5, 20};
    for (float drag : drags)
    {
        Rigidbody& body = Body();
        body.SetDrag(drag);
        EXPECT_FLOAT_EQ(body.GetDrag(), drag);
        body.SetVelocity(Vector3f(10, 0, 0));
        m_Manager->Simulate(0.02f);
        EXPECT_NEAR(body.GetVelocity().x, 10 * (1 - drag * 0.02f), 1e-4) << drag;
        DestroyObjectImmediateChecked(body.GetGameObjectPtr());
    }
}

TEST_F(RigidbodyTest, ATriggerOnlyBodyHasItsMassAtItsOriginWithUnitInertia)
{
    GameObject& gameObject = Make("Trigger body");
    BoxCollider& box = Add<BoxCollider>(gameObject);
    box.SetSize(Vector3f(1, 2, 3));
    box.SetCenter(Vector3f(1, 0, 0));
    Rigidbody& body = Add<Rigidbody>(gameObject);
    body.SetMass(3);
    EXPECT_NE(body.GetInertiaTensor(), Vector3f(1, 1, 1));
    box.SetIsTrigger(true);
    EXPECT_FLOAT_EQ(body.GetMass(), 3);
    EXPECT_EQ(body.GetCenterOfMass(), Vector3f(0, 0, 0));
    EXPECT_EQ(body.GetInertiaTensor(), Vector3f(1, 1, 1));
}

// A 1 x 2 x 3 box of mass 6 has inertia m/12 (b^2 + c^2), ... = (6.5, 5, 2.5) about its
// centre (1, 0, 0); a sphere of radius 0.5 at density 1000 weighs 1000 x 4/3 pi 0.125 =
// 523.6 with inertia 2/5 m r^2 = 52.36.
TEST_F(RigidbodyTest, MassCentreAndInertiaComeFromTheShapes)
{
    GameObject& boxObject = Make("Box body");
    BoxCollider& box = Add<BoxCollider>(boxObject);
    box.SetSize(Vector3f(1, 2, 3));
    box.SetCenter(Vector3f(1, 0, 0));
    Rigidbody& boxBody = Add<Rigidbody>(boxObject);
    boxBody.SetMass(6);
    EXPECT_FLOAT_EQ(boxBody.GetMass(), 6);
    EXPECT_NEAR(boxBody.GetCenterOfMass().x, 1, 1e-5);
    const Vector3f inertia = boxBody.GetInertiaTensor();
    EXPECT_NEAR(inertia.x, 6.5f, 1e-4);
    EXPECT_NEAR(inertia.y, 5.0f, 1e-4);
    EXPECT_NEAR(inertia.z, 2.5f, 1e-4);
    EXPECT_NEAR(boxBody.GetWorldCenterOfMass().x, 1, 1e-5);

    GameObject& sphereObject = Make("Sphere body", Vector3f(0, 0, 10));
    Add<SphereCollider>(sphereObject);
    Rigidbody& sphereBody = Add<Rigidbody>(sphereObject);
    sphereBody.SetDensity(1000);
    EXPECT_NEAR(sphereBody.GetMass(), 523.599f, 0.01f);
    EXPECT_NEAR(sphereBody.GetInertiaTensor().x, 52.3599f, 0.01f);
    EXPECT_EQ(sphereBody.GetCenterOfMass(), Vector3f(0, 0, 0));

    // A script's centre of mass stays through mass changes.
    boxBody.SetCenterOfMass(Vector3f(0, 0.5f, 0));
    boxBody.SetMass(5);
    EXPECT_FLOAT_EQ(boxBody.GetMass(), 5);
    EXPECT_NEAR(boxBody.GetCenterOfMass().y, 0.5f, 1e-5);
}

TEST_F(RigidbodyTest, DeactivatingMovesTheActorToTheHoldingSceneAndBackWithItsVelocity)
{
    Rigidbody& body = Body(Vector3f(0, 0, 0));
    GameObject& gameObject = body.GetGameObject();
    BoxCollider& box = *gameObject.QueryComponent<BoxCollider>();
    body.SetVelocity(Vector3f(3, 0, 0));
    m_Manager->Simulate(0.02f);
    const NxU32 heldBefore = GetHoldingScene()->getNbActors();
    gameObject.Deactivate(kNormalDeactivate);
    EXPECT_FALSE(body.IsInMainScene());
    ASSERT_NE(body.GetActor(), nullptr);
    EXPECT_EQ(GetHoldingScene()->getNbActors(), heldBefore + 1);
    EXPECT_EQ(GetPhysicsScene()->getNbActors(), 0u);
    EXPECT_EQ(box.GetKitShape(), nullptr);
    // Not simulated while held.
    for (int i = 0; i < 10; ++i)
        m_Manager->Simulate(0.02f);
    EXPECT_NEAR(TransformOf(gameObject).GetPosition().x, 0.06f, 1e-5);

    gameObject.Activate();
    EXPECT_TRUE(body.IsInMainScene());
    EXPECT_EQ(GetHoldingScene()->getNbActors(), heldBefore);
    EXPECT_NEAR(body.GetVelocity().x, 3, 1e-5);
    ASSERT_NE(box.GetKitShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), &body);
    m_Manager->Simulate(0.02f);
    EXPECT_NEAR(TransformOf(gameObject).GetPosition().x, 0.12f, 1e-5);
}

TEST_F(RigidbodyTest, KinematicGravityAndCollisionSwitches)
{
    StaticBox(Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    Rigidbody& body = Body(Vector3f(0, 2, 0), true);
    body.SetIsKinematic(true);
    for (int i = 0; i < 10; ++i)
        m_Manager->Simulate(0.02f);
    EXPECT_FLOAT_EQ(body.GetPosition().y, 2);
    body.SetIsKinematic(false);
    EXPECT_FALSE(body.GetIsKinematic());
    m_Manager->Simulate(0.02f);
    EXPECT_LT(body.GetPosition().y, 2);

    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(0, 0, 0));
    const float y = body.GetPosition().y;
    m_Manager->Simulate(0.02f);
    EXPECT_FLOAT_EQ(body.GetPosition().y, y);

    // With collisions off the body falls through the floor.
    body.SetUseGravity(true);
    EXPECT_TRUE(body.GetDetectCollisions());
    body.SetDetectCollisions(false);
    EXPECT_FALSE(body.GetDetectCollisions());
    for (int i = 0; i < 60; ++i)
        m_Manager->Simulate(0.02f);
    EXPECT_LT(body.GetPosition().y, -1);
    EXPECT_FALSE(body.GetUseConeFriction());
    body.SetUseConeFriction(true);
    EXPECT_TRUE(body.GetUseConeFriction());
}

TEST_F(RigidbodyTest, KinematicMovesReachTheirTargetInTheNextStepAndTheTransformFollows)
{
    Rigidbody& body = Body();
    body.SetIsKinematic(true);
    body.MovePosition(Vector3f(1, 2, 3));
    body.MoveRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f));
    EXPECT_EQ(TransformOf(body.GetGameObject()).GetPosition(), Vector3f(0, 0, 0));
    m_Manager->Simulate(0.02f);
    const Vector3f position = TransformOf(body.GetGameObject()).GetPosition();
    EXPECT_NEAR(position.x, 1, 1e-5);
    EXPECT_NEAR(position.y, 2, 1e-5);
    EXPECT_NEAR(position.z, 3, 1e-5);
    const Quaternionf rotation = TransformOf(body.GetGameObject()).GetRotation();
    EXPECT_NEAR(std::fabs(rotation.y), std::sin(0.25f), 1e-5);

    // A dynamic body's MovePosition teleports it.
    body.SetIsKinematic(false);
    body.MovePosition(Vector3f(5, 0, 0));
    EXPECT_EQ(body.GetPosition(), Vector3f(5, 0, 0));
}

TEST_F(RigidbodyTest, SleepAndWakeUp)
{
    Rigidbody& body = Body(Vector3f(0, 0, 0), true);
    EXPECT_FALSE(body.IsSleeping());
    body.Sleep();
    EXPECT_TRUE(body.IsSleeping());
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(body.GetPosition(), Vector3f(0, 0, 0));
    body.WakeUp();
    EXPECT_FALSE(body.IsSleeping());
    m_Manager->Simulate(0.02f);
    EXPECT_LT(body.GetPosition().y, 0);
}

TEST_F(RigidbodyTest, InterpolationRecordsExistOnlyForInterpolatingBodiesInTheMainScene)
{
    Rigidbody& body = Body();
    EXPECT_EQ(body.GetInterpolationRecord(), nullptr);
    body.SetInterpolation(kInterpolate);
    ASSERT_NE(body.GetInterpolationRecord(), nullptr);
    EXPECT_EQ(body.GetInterpolationRecord()->skip, 1);
    body.GetGameObject().Deactivate(kNormalDeactivate);
    EXPECT_EQ(body.GetInterpolationRecord(), nullptr);
    body.GetGameObject().Activate();
    EXPECT_NE(body.GetInterpolationRecord(), nullptr);
    body.SetInterpolation(kNoInterpolation);
    EXPECT_EQ(body.GetInterpolationRecord(), nullptr);
}

// Unit boxes 5 and 10 ahead of a unit box body: the faces meet after 4 and 9.
TEST_F(RigidbodyTest, SweepsFindTheCollidersAheadAtTheirDistances)
{
    BoxCollider& near = StaticBox(Vector3f(0, 0, 5));
    BoxCollider& far = StaticBox(Vector3f(0, 0, 10));
    Rigidbody& body = Body();
    RaycastHit hit;
    ASSERT_TRUE(body.SweepTest(Vector3f(0, 0, 1), 20, hit));
    EXPECT_NEAR(hit.distance, 4, 0.05f);
    EXPECT_EQ(hit.collider, &near);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3);
    EXPECT_FALSE(body.SweepTest(Vector3f(0, 0, 1), 3, hit));
    ASSERT_TRUE(body.SweepTest(Vector3f(0, 0, 1), std::numeric_limits<float>::infinity(), hit));
    EXPECT_NEAR(hit.distance, 4, 0.05f);
    EXPECT_FALSE(body.SweepTest(Vector3f(0, 1, 0), 20, hit));

    const std::vector<RaycastHit>& all = body.SweepTestAll(Vector3f(0, 0, 1), 20);
    ASSERT_EQ(all.size(), 2u);
    std::vector<std::pair<float, Collider*>> found = {{all[0].distance, all[0].collider}, {all[1].distance, all[1].collider}};
    std::sort(found.begin(), found.end());
    EXPECT_NEAR(found[0].first, 4, 0.05f);
    EXPECT_EQ(found[0].second, &near);
    EXPECT_NEAR(found[1].first, 9, 0.05f);
    EXPECT_EQ(found[1].second, &far);
    EXPECT_TRUE(body.SweepTestAll(Vector3f(0, 0, -1), 20).empty());
}

// Mend: the kit refuses the actor of a body with no mass; every operation is then a
// logged no-op instead of a null dereference.
TEST_F(RigidbodyTest, EveryOperationOnABodyWithoutAnActorIsALoggedNoOp)
{
    GameObject& gameObject = Make("Refused");
    Rigidbody* body = static_cast<Rigidbody*>(Object::CreateByClassID(ClassID(Rigidbody)));
    body->Reset();
    {
        LogCapture log;
        body->SetMass(0);
        gameObject.AddComponentInternal(body);
        EXPECT_TRUE(log.Contains("createActor"));
    }
    ASSERT_EQ(body->GetActor(), nullptr);
    LogCapture log;
    body->AddForce(Vector3f(1, 0, 0), kForceModeForce);
    body->SetVelocity(Vector3f(1, 0, 0));
    EXPECT_EQ(body->GetVelocity(), Vector3f(0, 0, 0));
    body->SetAngularVelocity(Vector3f(1, 0, 0));
    body->SetPosition(Vector3f(1, 0, 0));
    body->MovePosition(Vector3f(1, 0, 0));
    body->MoveRotation(Quaternionf(0, 0, 0, 1));
    body->SetConstraints(2);
    body->SetIsKinematic(true);
    body->SetCenterOfMass(Vector3f(1, 0, 0));
    body->AddExplosionForce(1, Vector3f(0, 0, 0), 1, 0, 0);
    body->WakeUp();
    body->Sleep();
    EXPECT_TRUE(body->IsSleeping());
    RaycastHit hit;
    EXPECT_FALSE(body->SweepTest(Vector3f(0, 0, 1), 1, hit));
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(log.Count(), 14u);
    EXPECT_TRUE(log.Contains("AddForce: the rigidbody has no physics actor"));
}

// A new collision detection mode re-makes the body's shapes once, with a skeleton for the
// continuous modes and the dynamic-dynamic flag for mode 2; the same mode again changes nothing.
TEST_F(RigidbodyTest, ACollisionDetectionModeRebuildsTheShapesOnce)
{
    Rigidbody& body = Body();
    BoxCollider& box = *body.GetGameObject().QueryComponent<BoxCollider>();
    NxShape* discrete = box.GetKitShape();
    ASSERT_NE(discrete, nullptr);
    EXPECT_EQ(discrete->getCCDSkeleton(), nullptr);
    body.SetCollisionDetectionMode(kContinuousDynamicCollision);
    NxShape* continuous = box.GetKitShape();
    ASSERT_NE(continuous, nullptr);
    EXPECT_NE(continuous->getCCDSkeleton(), nullptr);
    EXPECT_NE(continuous->getFlag(NX_SF_DYNAMIC_DYNAMIC_CCD), 0u);
    EXPECT_EQ(box.GetAttachedRigidbody(), &body);
    body.SetCollisionDetectionMode(kContinuousDynamicCollision);
    EXPECT_EQ(box.GetKitShape(), continuous);
    body.SetCollisionDetectionMode(kContinuousCollision);
    EXPECT_EQ(box.GetKitShape()->getFlag(NX_SF_DYNAMIC_DYNAMIC_CCD), 0u);
    EXPECT_NE(box.GetKitShape()->getCCDSkeleton(), nullptr);
    EXPECT_EQ(body.GetCollisionDetectionMode(), kContinuousCollision);
}

// The kit's refusals reach the engine's log as errors, through the manager's error stream.
TEST_F(RigidbodyTest, TheKitsErrorsAreLoggedThroughTheEnginesLog)
{
    Rigidbody& body = Body();
    body.SetIsKinematic(true);
    LogCapture log;
    body.SetVelocity(Vector3f(1, 0, 0));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "setLinearVelocity: the actor is kinematic");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
}

// Moved by its transform a kinematic body teleports and gets the target; moved by an
// animation that animates physics (mask bit 0x10) it only gets the target and reaches it
// in the next step.
TEST_F(RigidbodyTest, AKinematicBodyMovedByAPhysicsAnimationOnlyGetsATarget)
{
    Rigidbody& body = Body();
    body.SetIsKinematic(true);
    Transform& transform = TransformOf(body.GetGameObject());
    transform.SetPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(body.GetPosition(), Vector3f(1, 0, 0));
    EXPECT_TRUE(body.GetKinematicPoseFromTransform());

    transform.SetPositionWithoutNotification(Vector3f(3, 0, 0));
    body.TransformChanged(kPositionChanged | 0x10);
    EXPECT_EQ(body.GetPosition(), Vector3f(1, 0, 0));
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(body.GetPosition(), Vector3f(3, 0, 0));
}
