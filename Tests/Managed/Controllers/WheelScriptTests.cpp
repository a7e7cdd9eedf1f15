#include "ControllerScriptSupport.h"
#include "Common/PhysicsSceneTest.h"

#include "Common/LogCapture.h"
#include "Kits/Physics/NxPhysics.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// A floor whose top is at y = 0 and a car: a body of mass 2 that cannot turn with one wheel
// 0.5 below its centre (radius 0.3, travel 0.4, spring 200, damper 40).
class ScriptedWheel : public PhysicsSceneTest
{
protected:
    void SetUp() override
    {
        PhysicsSceneTest::SetUp();
        m_Manager->SetSleepVelocity(0);
        m_Manager->SetSleepAngularVelocity(0);
        GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0));
        floor.QueryComponent<Transform>()->SetLocalScale(Vector3f(200, 1, 200));
        m_Floor = &Add<BoxCollider>(floor);
    }

    WheelCollider& Car(float height)
    {
        GameObject& car = Make("Car", Vector3f(0, height, 0));
        Add<BoxCollider>(car).SetSize(Vector3f(0.5f, 0.2f, 0.5f));
        Rigidbody& body = Add<Rigidbody>(car);
        body.SetFreezeRotation(true);
        WheelCollider& wheel = Add<WheelCollider>(car);
        wheel.SetCenter(Vector3f(0, -0.5f, 0));
        wheel.SetRadius(0.3f);
        wheel.SetSuspensionDistance(0.4f);
        wheel.SetSuspensionSpring(JointSpring{200, 40, 0});
        body.SetMass(2);
        return wheel;
    }

    static NxWheelShape& Kit(WheelCollider& wheel) { return *wheel.GetKitShape()->isWheel(); }
    static MonoObject* Managed(Object* object) { return NativeObjectToManaged(object); }

    static MonoObject* Probe(const char* method, std::vector<void*> args, MonoObject** exception = nullptr)
    {
        return CallProbe(method, int(args.size()), args.data(), exception);
    }

    BoxCollider* m_Floor = nullptr;
};

bool SameCurve(const WheelFrictionCurve& a, const NxTireFunctionDesc& b)
{
    return a.extremumSlip == b.extremumSlip && a.extremumValue == b.extremumValue && a.asymptoteSlip == b.asymptoteSlip &&
           a.asymptoteValue == b.asymptoteValue && a.stiffnessFactor == b.stiffnessFactor;
}
}

// Each float property set from a script reaches the wheel and its kit shape, and reads back
// as the wheel answers it: a mass of 0 is kept at 1e-5 (inverse 100000), 30 degrees of
// steering are 30 / 360 x 2 pi = 0.52359879 radians, a negative brake torque is not refused.
TEST_F(ScriptedWheel, FloatPropertiesReachTheWheelAndItsKitShape)
{
    WheelCollider& wheel = Car(3);
    ASSERT_NE(wheel.GetKitShape(), nullptr);
    NxWheelShape& kit = Kit(wheel);
    const struct
    {
        const char* name;
        float value, readBack;
        std::function<float()> stored;
        std::function<float()> kit;
        float kitValue;
    } cases[] = {
        {"radius", 0.4f, 0.4f, [&] { return wheel.GetRadius(); }, [&] { return kit.getRadius(); }, 0.4f},
        {"suspensionDistance", 0.3f, 0.3f, [&] { return wheel.GetSuspensionDistance(); },
         [&] { return kit.getSuspensionTravel(); }, 0.3f},
        {"mass", 0, 1e-5f, [&] { return wheel.GetMass(); }, [&] { return kit.getInverseWheelMass(); }, 100000},
        {"motorTorque", 10, 10, [&] { return wheel.GetMotorTorque(); }, [&] { return kit.getMotorTorque(); }, 10},
        {"brakeTorque", -5, -5, [&] { return wheel.GetBrakeTorque(); }, [&] { return kit.getBrakeTorque(); }, -5},
        {"steerAngle", 30, 30, [&] { return wheel.GetSteerAngle(); }, [&] { return kit.getSteerAngle(); },
         0.52359879f},
    };
    for (const auto& c : cases)
    {
        float value = c.value;
        const float answer = Unboxed<float>(
            Probe("SetWheelFloat", {Managed(&wheel), mono_string_new(mono_domain_get(), c.name), &value}));
        EXPECT_FLOAT_EQ(answer, c.readBack) << c.name;
        EXPECT_FLOAT_EQ(c.stored(), c.readBack) << c.name;
        EXPECT_FLOAT_EQ(c.kit(), c.kitValue) << c.name;
    }
}

// The structure properties copy member for member both ways.
TEST_F(ScriptedWheel, StructurePropertiesCopyEveryMember)
{
    WheelCollider& wheel = Car(3);
    NxWheelShape& kit = Kit(wheel);

    Vector3f center(0, -0.25f, 0.1f);
    EXPECT_EQ(Unboxed<Vector3f>(Probe("SetWheelCenter", {Managed(&wheel), &center})), center);
    EXPECT_EQ(wheel.GetCenter(), center);
    // The shape sits at the centre in the body's frame.
    const NxMat34 pose = kit.getLocalPose();
    EXPECT_NEAR(pose.t.y, -0.25f, 1e-6f);
    EXPECT_NEAR(pose.t.z, 0.1f, 1e-6f);

    JointSpring spring{50, 5, 0.5f};
    const JointSpring springBack = Unboxed<JointSpring>(Probe("SetSuspensionSpring", {Managed(&wheel), &spring}));
    EXPECT_EQ(springBack.spring, 50);
    EXPECT_EQ(springBack.damper, 5);
    EXPECT_EQ(springBack.targetPosition, 0.5f);
    EXPECT_EQ(wheel.GetSuspensionSpring().damper, 5);
    EXPECT_EQ(kit.getSuspension().spring, 50);
    EXPECT_EQ(kit.getSuspension().damper, 5);
    EXPECT_EQ(kit.getSuspension().targetValue, 0.5f);

    // A curve made in a script through its properties, then handed to both friction settings.
    float a = 0.5f, b = 300, c = 1.5f, d = 200, e = 2;
    MonoObject* made = Probe("Curve", {&a, &b, &c, &d, &e});
    WheelFrictionCurve curve = Unboxed<WheelFrictionCurve>(made);
    EXPECT_EQ(curve.extremumSlip, a);
    EXPECT_EQ(curve.extremumValue, b);
    EXPECT_EQ(curve.asymptoteSlip, c);
    EXPECT_EQ(curve.asymptoteValue, d);
    EXPECT_EQ(curve.stiffnessFactor, e);
    const WheelFrictionCurve forward = Unboxed<WheelFrictionCurve>(Probe("SetForwardFriction", {Managed(&wheel), &curve}));
    EXPECT_EQ(forward.asymptoteValue, d);
    EXPECT_EQ(wheel.GetForwardFriction().stiffnessFactor, e);
    EXPECT_TRUE(SameCurve(curve, kit.getLongitudalTireForceFunction()));
    curve.stiffnessFactor = 3;
    Probe("SetSidewaysFriction", {Managed(&wheel), &curve});
    EXPECT_EQ(wheel.GetSidewaysFriction().stiffnessFactor, 3);
    EXPECT_TRUE(SameCurve(curve, kit.getLateralTireForceFunction()));
    EXPECT_EQ(wheel.GetForwardFriction().stiffnessFactor, e) << "the forward curve is its own";
}

// Settled on the floor the wheel is grounded and its hit names the floor's managed collider,
// the same object each time; in the air the hit is refused and the script's record kept.
TEST_F(ScriptedWheel, GroundHitsNameTheFloorAndLeaveTheRecordInTheAir)
{
    WheelCollider& wheel = Car(1.1f);
    for (int n = 0; n < 100; ++n)
        m_Manager->Simulate(0.02f);
    EXPECT_TRUE(Unboxed<MonoBoolean>(Probe("WheelGrounded", {Managed(&wheel)})));
    EXPECT_TRUE(Unboxed<MonoBoolean>(Probe("GroundHitAnswer", {Managed(&wheel)})));
    EXPECT_EQ(Probe("GroundCollider", {Managed(&wheel)}), Managed(m_Floor));
    EXPECT_TRUE(Unboxed<MonoBoolean>(Probe("SameGroundColliderTwice", {Managed(&wheel)})));
    float marker = 5;
    WheelHit hit;
    std::memcpy(static_cast<void*>(&hit), mono_object_unbox(Probe("GroundHitOver", {Managed(&wheel), &marker})),
                sizeof(hit));
    // Mass 2 under 9.81 rests on the spring: the hit carries the body's weight.
    EXPECT_NEAR(hit.force, 2 * 9.81f, 0.1f);
    EXPECT_NEAR(hit.point.y, 0, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-5f);

    WheelCollider& flying = Car(20);
    m_Manager->Simulate(0.02f);
    EXPECT_FALSE(Unboxed<MonoBoolean>(Probe("WheelGrounded", {Managed(&flying)})));
    EXPECT_FALSE(Unboxed<MonoBoolean>(Probe("GroundHitAnswer", {Managed(&flying)})));
    std::memcpy(static_cast<void*>(&hit), mono_object_unbox(Probe("GroundHitOver", {Managed(&flying), &marker})),
                sizeof(hit));
    EXPECT_EQ(hit.force, 5) << "left as it was";
    EXPECT_EQ(Probe("GroundCollider", {Managed(&flying)}), nullptr);
}

// An axle turning 2 pi radians a second reads as 60 rpm.
TEST_F(ScriptedWheel, RpmComesFromTheAxleSpeed)
{
    WheelCollider& wheel = Car(3);
    Kit(wheel).setAxleSpeed(6.2831855f);
    EXPECT_FLOAT_EQ(Unboxed<float>(Probe("Rpm", {Managed(&wheel)})), 60);
}

// Without a body the wheel has no shape: its kit values read 0 and it is not grounded.
TEST_F(ScriptedWheel, AWheelWithoutABodyReadsNoKitValues)
{
    LogCapture log;
    WheelCollider& wheel = Add<WheelCollider>(Make("Loose", Vector3f(0, 3, 0)));
    EXPECT_TRUE(log.Contains("WheelCollider requires an attached Rigidbody to function."));
    for (const char* name : {"motorTorque", "brakeTorque", "steerAngle"})
    {
        float value = 7;
        EXPECT_EQ(Unboxed<float>(
                      Probe("SetWheelFloat", {Managed(&wheel), mono_string_new(mono_domain_get(), name), &value})),
                  0)
            << name;
    }
    EXPECT_EQ(Unboxed<float>(Probe("Rpm", {Managed(&wheel)})), 0);
    EXPECT_FALSE(Unboxed<MonoBoolean>(Probe("WheelGrounded", {Managed(&wheel)})));
    EXPECT_FALSE(Unboxed<MonoBoolean>(Probe("GroundHitAnswer", {Managed(&wheel)})));
}

TEST_F(ScriptedWheel, EveryCallOnADestroyedOrNullWheelRaisesNullReference)
{
    WheelCollider& wheel = Car(3);
    MonoObject* managed = Managed(&wheel);
    DestroyObjectImmediateChecked(&wheel);
    EXPECT_EQ(Unboxed<int>(Probe("WheelNullReferences", {managed})), 23);
    EXPECT_EQ(Unboxed<int>(Probe("WheelNullReferences", {nullptr})), 23);
}

// GetGroundHit copies the engine's record into the script's: the managed one must be laid out
// the same, which on a 64-bit runtime puts the collider reference at 64 in a record of 72.
TEST(ScriptedWheelRecords, ManagedLayoutsAreTheEngineRecords)
{
    MonoImage* image = GetMonoManager().GetEngineImage();
    MonoClass* hitClass = mono_class_from_name(image, "TolvuEngine", "WheelHit");
    ASSERT_NE(hitClass, nullptr);
    uint32_t alignment = 0;
    EXPECT_EQ(mono_class_value_size(hitClass, &alignment), 72);
    EXPECT_EQ(sizeof(WheelHit), 72u);
    const struct
    {
        const char* field;
        size_t native;
        int offset;
    } fields[] = {{"m_Point", offsetof(WheelHit, point), 0},
                  {"m_Normal", offsetof(WheelHit, normal), 12},
                  {"m_ForwardDir", offsetof(WheelHit, forwardDir), 24},
                  {"m_SidewaysDir", offsetof(WheelHit, sidewaysDir), 36},
                  {"m_Force", offsetof(WheelHit, force), 48},
                  {"m_ForwardSlip", offsetof(WheelHit, forwardSlip), 52},
                  {"m_SidewaysSlip", offsetof(WheelHit, sidewaysSlip), 56},
                  {"m_Collider", offsetof(WheelHit, collider), 64}};
    for (const auto& f : fields)
    {
        MonoClassField* field = mono_class_get_field_from_name(hitClass, f.field);
        ASSERT_NE(field, nullptr) << f.field;
        // Field offsets of a value type count the boxed object's header.
        EXPECT_EQ(int(mono_field_get_offset(field)) - int(sizeof(MonoObject)), f.offset) << f.field;
        EXPECT_EQ(f.native, size_t(f.offset)) << f.field;
    }
    MonoClass* curveClass = mono_class_from_name(image, "TolvuEngine", "WheelFrictionCurve");
    ASSERT_NE(curveClass, nullptr);
    EXPECT_EQ(mono_class_value_size(curveClass, &alignment), 20);
    EXPECT_EQ(sizeof(WheelFrictionCurve), 20u);
}
