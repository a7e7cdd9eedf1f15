/*
 * Checks a wheel collider by simulating a one-wheel car on a flat floor and by inspecting the
 * physics shape behind the component. The fixture prepares gravity and the floor; most tests then
 * call MakeCar, which also fills the shared body pointer, and Step to let time pass. Settings go
 * in through the component, and results are read from the body, the ground hit or the kit shape.
 * Expected numbers are worked out from the fixture's constants, so changing mass, radius, travel,
 * spring or gravity means reworking literals such as the rest height and the 6.667 m/s.
 */
#include "Common/LogCapture.h"
#include "Runtime/Dynamics/PhysicsTestSupport.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cmath>

namespace
{
// A body of mass 2 that cannot turn, a box above and one wheel 0.5 below its centre (radius
// 0.3, travel 0.4, spring 200, damper 40 = critical for mass 2), over a floor whose top is
// at y = 0.
class WheelColliderTest : public PhysicsTest
{
protected:
    static constexpr float kMass = 2, kRadius = 0.3f, kTravel = 0.4f, kSpring = 200, kGravity = 9.81f;
    // Compression m g / k = 0.0981 below full travel: 0.5 + 0.3 + 0.4 - 0.0981.
    static constexpr float kRestHeight = 1.1019f;

    void SetUp() override
    {
        // The base set-up has to run first, since the lines below already use m_Manager and the
        // object helpers.
        PhysicsTest::SetUp();
        m_Manager->SetGravity(Vector3f(0, -kGravity, 0));
        // The body settles on its spring without falling asleep half way.
        m_Manager->SetSleepVelocity(0);
        m_Manager->SetSleepAngularVelocity(0);
        GameObject& floorObject = Make("Floor", Vector3f(0, -0.5f, 0));
        // One unit thick and centred at y = -0.5, the floor has its top at y = 0, which the height
        // sums rely on; the 200 units of length leave room for the driving tests.
        TransformOf(floorObject).SetLocalScale(Vector3f(200, 1, 200));
        floor = &Add<BoxCollider>(floorObject);
    }

    // Height is that of the body's centre. The wheel reaches 0.5 + 0.4 + 0.3 = 1.2 below it, so a
    // car made above 1.2 starts in the air and one made below starts with its spring compressed. A
    // second call would replace the body pointer.
    WheelCollider& MakeCar(float height)
    {
        GameObject& car = Make("Car", Vector3f(0, height, 0));
        BoxCollider& box = Add<BoxCollider>(car);
        // Half the box height is 0.1, so at rest its underside is about 1.0 above the floor and
        // only the wheel carries weight.
        box.SetSize(Vector3f(0.5f, 0.2f, 0.5f));
        // The body comes before the wheel, because a wheel without an attached body gets no shape.
        body = &Add<Rigidbody>(car);
        // A single wheel cannot keep a body upright; with rotation frozen the car can be reckoned
        // as a plain mass on a spring.
        body->SetFreezeRotation(true);
        WheelCollider& wheel = Add<WheelCollider>(car);
        wheel.SetCenter(Vector3f(0, -0.5f, 0));
        wheel.SetRadius(kRadius);
        wheel.SetSuspensionDistance(kTravel);
        // Critical damping is 2 * sqrt(k m) = 2 * sqrt(200 * 2) = 40, so the car settles without
        // bouncing.
        wheel.SetSuspensionSpring(JointSpring{kSpring, 40, 0});
        body->SetMass(kMass);
        return wheel;
    }

    // Each step is 0.02 s, so 50 steps make one second.
    void Step(int steps)
    {
        for (int i = 0; i < steps; ++i)
            m_Manager->Simulate(0.02f);
    }

    BoxCollider* floor = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(WheelColliderTest, TheSuspensionSettlesAtItsRestLengthAndTheGroundHitNamesTheFloor)
{
    // Starts 0.048 above the rest height yet within the 1.2 reach, so the wheel touches from the
    // beginning and the spring has to settle.
    WheelCollider& wheel = MakeCar(1.15f);
    ASSERT_NE(wheel.GetKitShape(), nullptr);
    EXPECT_EQ(wheel.GetKitShape()->getMaterial(), 2);
    Step(300);
    EXPECT_NEAR(body->GetPosition().y, kRestHeight, 1e-3f);
    EXPECT_TRUE(wheel.IsGrounded());
    WheelHit hit;
    ASSERT_TRUE(wheel.GetGroundHit(hit));
    EXPECT_EQ(hit.collider, floor);
    // At rest the spring carries the whole weight: 2 * 9.81 = 19.62.
    EXPECT_NEAR(hit.force, kMass * kGravity, 0.05f);
    EXPECT_NEAR(hit.point.y, 0, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-5f);
    EXPECT_NEAR(hit.forwardDir.z, 1, 1e-5f);
}

TEST_F(WheelColliderTest, AWheelInTheAirHasNoGroundHitAndLeavesTheRecord)
{
    WheelCollider& wheel = MakeCar(10);
    Step(1);
    WheelHit hit;
    // A marker value: a failed query must leave the caller's record as it was.
    hit.force = 5;
    EXPECT_FALSE(wheel.IsGrounded());
    EXPECT_FALSE(wheel.GetGroundHit(hit));
    EXPECT_EQ(hit.force, 5);
}

TEST_F(WheelColliderTest, MotorTorqueRaisesTheRpmAndTheBrakeStopsTheBody)
{
    WheelCollider& wheel = MakeCar(kRestHeight);
    // One second on the spring first, so the drive starts from a settled load.
    Step(50);
    wheel.SetMotorTorque(10);
    EXPECT_EQ(wheel.GetMotorTorque(), 10);
    Step(25);
    // Rolling without slip: a = tau r / (m r^2 + r^2 / 2) for a wheel of mass 1 = 13.33 m/s^2;
    // after 0.5 s, v = 6.667 and rpm = v / r * 60 / (2 pi) = 212.2.
    EXPECT_NEAR(body->GetVelocity().z, 6.667f, 0.05f);
    EXPECT_NEAR(wheel.GetRpm(), 212.2f, 2);
    // Five more steps under the same torque must still raise the speed, which shows that the wheel
    // had not reached a limit.
    const float rpm = wheel.GetRpm();
    Step(5);
    EXPECT_GT(wheel.GetRpm(), rpm);

    // The motor is cleared first, so that the brake works alone.
    wheel.SetMotorTorque(0);
    wheel.SetBrakeTorque(100);
    EXPECT_EQ(wheel.GetBrakeTorque(), 100);
    Step(50);
    EXPECT_NEAR(body->GetVelocity().z, 0, 1e-3f);
    EXPECT_NEAR(wheel.GetRpm(), 0, 0.1f);
}

TEST_F(WheelColliderTest, TheSteerAngleTurnsTheDrivingForce)
{
    WheelCollider& wheel = MakeCar(kRestHeight);
    Step(50);
    wheel.SetSteerAngle(30);
    // The component takes degrees and the shape holds radians: 30 * pi / 180 = 0.5236.
    EXPECT_EQ(static_cast<NxWheelShape*>(wheel.GetKitShape())->getSteerAngle(), 0.52359879f);
    EXPECT_FLOAT_EQ(wheel.GetSteerAngle(), 30);
    wheel.SetMotorTorque(10);
    Step(25);
    const Vector3f v = body->GetVelocity();
    // Makes sure the car really moves before its heading is taken; the angle of a near-zero
    // velocity would mean nothing.
    EXPECT_GT(v.z, 1);
    EXPECT_NEAR(std::atan2(v.x, v.z), 0.5235988f, 2e-3f);
}

TEST_F(WheelColliderTest, KitValuesFollowTheClampsAndConversions)
{
    WheelCollider& wheel = MakeCar(3);
    NxWheelShape* kit = wheel.GetKitShape()->isWheel();
    ASSERT_NE(kit, nullptr);
    // A mass of zero is raised to 1e-5, which keeps the inverse mass finite at 1 / 1e-5 = 100000.
    wheel.SetMass(0);
    EXPECT_EQ(wheel.GetMass(), 1e-5f);
    EXPECT_FLOAT_EQ(kit->getInverseWheelMass(), 100000);
    // 2 pi radians per second is one turn a second.
    kit->setAxleSpeed(6.2831855f);
    EXPECT_FLOAT_EQ(wheel.GetRpm(), 60);
    EXPECT_EQ(kit->getWheelFlags(), 6u);

    GameObject& scaled = Make("Scaled", Vector3f(5, 3, 0));
    // Radius and travel scale by the size of the y scale without its sign: 0.5 * 2 = 1 and 0.2 * 2
    // = 0.4.
    TransformOf(scaled).SetLocalScale(Vector3f(1, -2, 1));
    Add<Rigidbody>(scaled);
    WheelCollider& flipped = Add<WheelCollider>(scaled);
    flipped.SetRadius(0.5f);
    flipped.SetSuspensionDistance(0.2f);
    ASSERT_NE(flipped.GetKitShape(), nullptr);
    EXPECT_FLOAT_EQ(flipped.GetKitShape()->isWheel()->getRadius(), 1);
    EXPECT_FLOAT_EQ(flipped.GetKitShape()->isWheel()->getSuspensionTravel(), 0.4f);
}

TEST_F(WheelColliderTest, TorquesAndSteeringLiveInTheShapeOnlyAndARecreatedShapeLosesThem)
{
    WheelCollider& wheel = MakeCar(3);
    wheel.SetMotorTorque(7);
    wheel.SetSteerAngle(10);
    // Deactivation removes the shape, so the next setter has nowhere to store its value and the
    // getters answer 0, neither the old 7 nor the new 3.
    wheel.GetGameObject().Deactivate(kNormalDeactivate);
    EXPECT_EQ(wheel.GetKitShape(), nullptr);
    wheel.SetMotorTorque(3);
    EXPECT_EQ(wheel.GetMotorTorque(), 0);
    EXPECT_EQ(wheel.GetSteerAngle(), 0);
    EXPECT_EQ(wheel.GetRpm(), 0);
    wheel.GetGameObject().Activate();
    ASSERT_NE(wheel.GetKitShape(), nullptr);
    EXPECT_EQ(wheel.GetMotorTorque(), 0);
    EXPECT_EQ(wheel.GetSteerAngle(), 0);
    // The radius survives because the component keeps it and applies it to the new shape.
    EXPECT_EQ(wheel.GetRadius(), kRadius);
}

TEST_F(WheelColliderTest, AWheelWithoutABodyLogsItsErrorAndHasNoShape)
{
    GameObject& loose = Make("Loose");
    // Capture must begin before the wheel is added, since adding it is what logs the error.
    LogCapture log;
    WheelCollider& wheel = Add<WheelCollider>(loose);
    EXPECT_EQ(wheel.GetKitShape(), nullptr);
    EXPECT_TRUE(log.Contains("WheelCollider requires an attached Rigidbody to function."));
    EXPECT_FALSE(wheel.IsGrounded());
    WheelHit hit;
    EXPECT_FALSE(wheel.GetGroundHit(hit));
}

TEST_F(WheelColliderTest, AnInvalidFrictionCurveMakesNoShape)
{
    WheelCollider& wheel = MakeCar(3);
    WheelFrictionCurve curve;
    // An extremum slip beyond the asymptote slip makes the curve invalid.
    curve.extremumSlip = 2;
    curve.asymptoteSlip = 1;
    wheel.SetForwardFriction(curve);
    LogCapture log;
    // Forces the shape to be built again with the bad curve; capture began after the curve was
    // set, so the message comes from this rebuild.
    wheel.GetGameObject().SendMessage(kForceRecreateCollider);
    EXPECT_EQ(wheel.GetKitShape(), nullptr);
    EXPECT_TRUE(log.Contains(
        "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it."));
}

TEST_F(WheelColliderTest, AwakeKeepsTheFrictionlessMaterialOfAnExistingShape)
{
    WheelCollider& wheel = MakeCar(3);
    ASSERT_NE(wheel.GetKitShape(), nullptr);
    wheel.Awake(kDefaultAwakeFromLoad);
    EXPECT_EQ(wheel.GetKitShape()->getMaterial(), 2);
    // The floor's ordinary collider has index 0, so the wheel's 2 is not simply what any collider
    // receives.
    EXPECT_EQ(floor->GetKitShape()->getMaterial(), 0);
}

TEST_F(WheelColliderTest, ResetGivesTheStoredDefaults)
{
    WheelCollider& wheel = MakeCar(3);
    wheel.Reset();
    EXPECT_EQ(wheel.GetRadius(), 1);
    EXPECT_EQ(wheel.GetSuspensionDistance(), 0.1f);
    EXPECT_EQ(wheel.GetMass(), 1);
    EXPECT_EQ(wheel.GetSuspensionSpring().spring, 1);
    EXPECT_EQ(wheel.GetForwardFriction().extremumValue, 20000);
    EXPECT_EQ(wheel.GetSidewaysFriction().asymptoteValue, 10000);
    EXPECT_EQ(wheel.GetCenter(), Vector3f(0, 0, 0));
}

TEST_F(WheelColliderTest, TheStoredFormHoldsTheWheelFieldsButNoMaterialOrTriggerFlag)
{
    WheelCollider& wheel = MakeCar(3);
    TypeTreeNode root;
    GenerateTypeTree(wheel, &root);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    const std::vector<std::string> wheelFields = {"m_Center", "m_Radius", "m_SuspensionDistance", "m_SuspensionSpring",
                                                  "m_Mass", "m_ForwardFriction", "m_SidewaysFriction"};
    // Guards the iterator arithmetic below, which would step before the start of a shorter list.
    ASSERT_GE(names.size(), wheelFields.size());
    // Only the tail is compared, so fields stored ahead of the wheel's own may change without
    // breaking this test.
    EXPECT_EQ(std::vector<std::string>(names.end() - wheelFields.size(), names.end()), wheelFields);
    EXPECT_EQ(root.FindChild("m_Material"), nullptr);
    EXPECT_EQ(root.FindChild("m_IsTrigger"), nullptr);
    const TypeTreeNode* curve = root.FindChild("m_ForwardFriction");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->m_Type, "WheelFrictionCurve");
    // Five floats of 4 bytes each.
    EXPECT_EQ(curve->m_ByteSize, 20);
    EXPECT_EQ(curve->m_MetaFlag, 0);
    ASSERT_EQ(curve->m_Children.size(), 5u);
    for (const TypeTreeNode& member : curve->m_Children)
        EXPECT_EQ(member.m_MetaFlag, kDebugPropertyMask) << member.m_Name;
    EXPECT_EQ(root.FindChild("m_Radius")->m_MetaFlag, kDebugPropertyMask);
    // The field's flags are 0; the "Vector3f" record adds its one-line mark 0x2000.
    EXPECT_EQ(root.FindChild("m_Center")->m_MetaFlag, 0x2000u);

    // Written, reset and read back, the values return.
    wheel.SetMass(3);
    WheelFrictionCurve sideways;
    sideways.stiffnessFactor = 0.5f;
    wheel.SetSidewaysFriction(sideways);
    std::vector<UInt8> data;
    WriteObjectToVector(wheel, &data);
    // Reset puts mass and radius back to 1, so the values checked below can only have come from
    // the data.
    wheel.Reset();
    ReadObjectFromVector(&wheel, data);
    EXPECT_EQ(wheel.GetMass(), 3);
    EXPECT_EQ(wheel.GetRadius(), kRadius);
    EXPECT_EQ(wheel.GetSuspensionSpring().spring, kSpring);
    EXPECT_EQ(wheel.GetSidewaysFriction().stiffnessFactor, 0.5f);
    EXPECT_EQ(wheel.GetCenter(), Vector3f(0, -0.5f, 0));
}

TEST_F(WheelColliderTest, SetCenterWithTheSameCentreStillWakesTheBody)
{
    WheelCollider& wheel = MakeCar(kRestHeight);
    NxActor& actor = wheel.GetKitShape()->getActor();
    actor.putToSleep();
    // Without this check the final expectation could pass on an actor that had never slept.
    ASSERT_TRUE(actor.isSleeping());
    wheel.SetCenter(wheel.GetCenter());
    EXPECT_FALSE(actor.isSleeping());
}

TEST_F(WheelColliderTest, AWheelOnAChildFollowsItsTransformWithoutChangingTheBodyMass)
{
    GameObject& car = Make("Car", Vector3f(0, 3, 0));
    Rigidbody& carBody = Add<Rigidbody>(car);
    Add<BoxCollider>(car);
    carBody.SetMass(kMass);
    GameObject& hub = Make("Hub", Vector3f(1, 0, 0), &TransformOf(car));
    WheelCollider& wheel = Add<WheelCollider>(hub);
    ASSERT_NE(wheel.GetKitShape(), nullptr);
    // The wheel sits on the child, but its shape belongs to the parent's actor, and its local pose
    // is measured from there.
    EXPECT_EQ(&wheel.GetKitShape()->getActor(), carBody.GetActor());
    EXPECT_NEAR(wheel.GetKitShape()->getLocalPose().t.x, 1, 1e-6f);
    const NxVec3 massCentre = carBody.GetActor()->getCMassLocalPosition();
    // No step is simulated after this, so the shape must follow as soon as the transform changes.
    TransformOf(hub).SetLocalPosition(Vector3f(-1, -0.25f, 0));
    EXPECT_NEAR(wheel.GetKitShape()->getLocalPose().t.x, -1, 1e-6f);
    EXPECT_NEAR(wheel.GetKitShape()->getLocalPose().t.y, -0.25f, 1e-6f);
    EXPECT_EQ(carBody.GetActor()->getCMassLocalPosition().x, massCentre.x);
    EXPECT_EQ(carBody.GetActor()->getMass(), kMass);
}
}
