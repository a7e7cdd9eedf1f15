/*
 * Drives a body through one wheel shape and checks suspension, ground contact, motor, brake,
 * steering and descriptor validation. SetUp builds only the scene and the floor, so a case calls
 * MakeCar before it touches the car or its wheel, then Step, then reads velocities or the contact
 * record. The suspension case computes its expectation from the constants, but the motor case uses
 * numbers worked out for mass 2 and radius 0.3, which have to be redone when those change.
 */
#include "Kits/Physics/NxPhysics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct SilentStream : NxUserOutputStream
{
    int errors = 0;
    void reportError(NxErrorCode, const char*, const char*, int) override { ++errors; }
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
};

// A body of mass 2 that cannot turn, carried by one wheel 0.5 below its centre, over a
// static floor whose top is at y = 0.
class WheelTest : public ::testing::Test
{
protected:
    // The damper is critical for this mass and spring, 2 sqrt(200 * 2) = 40, so the body settles
    // without swinging. The resting compression of 0.0981 stays well inside the travel of 0.4.
    static constexpr float kMass = 2, kRadius = 0.3f, kTravel = 0.4f, kSpring = 200, kDamper = 40, kGravity = 9.81f;

    void SetUp() override
    {
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, &stream);
        ASSERT_NE(sdk, nullptr);
        NxSceneDesc desc;
        desc.gravity.set(0, -kGravity, 0);
        scene = sdk->createScene(desc);
        NxBoxShapeDesc floorShape;
        floorShape.dimensions.set(100, 0.5f, 100);
        NxActorDesc floorDesc;
        floorDesc.shapes.push_back(&floorShape);
        floorDesc.globalPose.t.set(0, -0.5f, 0);
        floor = scene->createActor(floorDesc);
        ASSERT_NE(floor, nullptr);
    }
    void TearDown() override
    {
        sdk->releaseScene(*scene);
        sdk->release();
    }

    void MakeCar(float height)
    {
        NxBoxShapeDesc box;
        box.dimensions.set(0.25f, 0.1f, 0.25f);
        NxWheelShapeDesc wheel;
        wheel.localPose.t.set(0, -0.5f, 0);
        wheel.radius = kRadius;
        wheel.suspensionTravel = kTravel;
        wheel.suspension.spring = kSpring;
        wheel.suspension.damper = kDamper;
        // Both tire force functions take a slip velocity as their input.
        wheel.wheelFlags = NX_WF_INPUT_LAT_SLIPVELOCITY | NX_WF_INPUT_LNG_SLIPVELOCITY;
        NxBodyDesc body;
        body.mass = kMass;
        body.massSpaceInertia.set(1, 1, 1);
        // The tire force acts below the centre of mass and would otherwise tip the body over.
        body.flags = NX_BF_FROZEN_ROT_X | NX_BF_FROZEN_ROT_Y | NX_BF_FROZEN_ROT_Z;
        // With thresholds of 0 the settled body is not put to sleep for being slow, so a torque
        // set later still acts on it.
        body.sleepLinearVelocity = 0;
        body.sleepAngularVelocity = 0;
        NxActorDesc desc;
        // The order matters: the wheel is fetched back as shape 1 below.
        desc.shapes = {&box, &wheel};
        desc.body = &body;
        desc.globalPose.t.set(0, height, 0);
        car = scene->createActor(desc);
        ASSERT_NE(car, nullptr);
        ASSERT_EQ(car->getNbShapes(), 2u);
        wheelShape = car->getShapes()[1]->isWheel();
        ASSERT_NE(wheelShape, nullptr);
    }

    void Step(int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            scene->simulate(0.02f);
            scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }

    SilentStream stream;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
    NxActor* floor = nullptr;
    NxActor* car = nullptr;
    NxWheelShape* wheelShape = nullptr;
};

TEST_F(WheelTest, TheSuspensionSettlesWhereTheSpringCarriesTheWeight)
{
    // Fully extended, the wheel reaches 0.5 + 0.3 + 0.4 = 1.2 below the body, so from 1.15 it
    // touches the floor at once, compressed by 0.05.
    MakeCar(1.15f);
    Step(300);
    // Compression m g / k = 0.0981; the shape's origin then sits radius + travel - 0.0981
    // = 0.6019 above the floor and the body 0.5 higher.
    EXPECT_NEAR(car->getGlobalPosition().y, 0.5f + kRadius + kTravel - kMass * kGravity / kSpring, 1e-3f);
    NxWheelContactData contact;
    ASSERT_EQ(wheelShape->getContact(contact), floor->getShapes()[0]);
    // At rest the contact carries the whole weight, 2 * 9.81 = 19.62.
    EXPECT_NEAR(contact.contactForce, kMass * kGravity, 0.05f);
    EXPECT_NEAR(contact.contactPoint.y, 0, 1e-4f);
    EXPECT_NEAR(contact.contactNormal.y, 1, 1e-5f);
}

TEST_F(WheelTest, AWheelInTheAirReportsNoGroundAndLeavesTheRecord)
{
    // The wheel's origin is at 4.5 and reaches 0.7 down, far from the floor.
    MakeCar(5);
    Step(1);
    NxWheelContactData contact;
    // A marker value that must survive the call.
    contact.contactForce = 123;
    EXPECT_EQ(wheelShape->getContact(contact), nullptr);
    EXPECT_EQ(contact.contactForce, 123);
}

TEST_F(WheelTest, MotorTorqueRollsTheBodyAndTheBrakeStopsIt)
{
    // The resting height 0.5 + 0.3 + 0.4 - 0.0981, so the motor starts from equilibrium.
    MakeCar(1.1019f);
    Step(50);
    wheelShape->setMotorTorque(10);
    Step(25);
    // Rolling without slip: a = tau r / (m r^2 + I) with I = r^2 / 2 for a wheel of mass 1,
    // 3 / 0.225 = 13.33 m/s^2, over 0.5 s.
    const NxVec3 v = car->getLinearVelocity();
    EXPECT_NEAR(v.z, 13.333f * 0.5f, 0.05f);
    EXPECT_NEAR(v.x, 0, 1e-4f);
    EXPECT_NEAR(wheelShape->getAxleSpeed() * kRadius, v.z, 0.01f);

    // The motor goes off first, so that the brake alone acts on the axle.
    wheelShape->setMotorTorque(0);
    wheelShape->setBrakeTorque(100);
    Step(50);
    EXPECT_NEAR(car->getLinearVelocity().z, 0, 1e-3f);
    EXPECT_NEAR(wheelShape->getAxleSpeed(), 0, 1e-2f);
}

TEST_F(WheelTest, TheSteerAngleTurnsTheDrivingForce)
{
    MakeCar(1.1019f);
    Step(50);
    // 30 degrees in radians.
    wheelShape->setSteerAngle(0.5235988f);
    wheelShape->setMotorTorque(10);
    Step(25);
    const NxVec3 v = car->getLinearVelocity();
    // The angle below means something only for a body that really moves.
    EXPECT_GT(v.z, 1);
    // The tires hold the body to the steered direction: 30 degrees from z towards x.
    EXPECT_NEAR(std::atan2(v.x, v.z), 0.5235988f, 2e-3f);
}

TEST_F(WheelTest, WheelDescriptorsAreCheckedAndTheWheelAddsNoMass)
{
    NxWheelShapeDesc desc;
    EXPECT_TRUE(desc.isValid());
    desc.longitudalTireForceFunction.extremumSlip = 2;
    desc.longitudalTireForceFunction.asymptoteSlip = 1;
    EXPECT_FALSE(desc.isValid());
    // Back to valid defaults, so each refusal has a single cause.
    desc.setToDefault();
    desc.brakeTorque = -1;
    EXPECT_FALSE(desc.isValid());
    desc.setToDefault();
    // Comparisons with NaN are false, so a plain test for radius <= 0 would let it pass.
    desc.radius = NAN;
    EXPECT_FALSE(desc.isValid());

    MakeCar(3);
    // Only the box carries volume: updating from the shapes at density 0 keeps mass 2 there.
    EXPECT_TRUE(car->updateMassFromShapes(0, kMass));
    // A wheel that counted as mass would pull the centre down towards its place at y = -0.5.
    EXPECT_NEAR(car->getCMassLocalPosition().y, 0, 1e-6f);
}
}
