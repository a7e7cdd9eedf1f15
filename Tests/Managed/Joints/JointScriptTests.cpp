/*
 * Drives joint components as a script would, through the probe calls Set and Get, and checks what
 * the native component and its kit joint then hold. Tables of PropertyCase pair a boxed value with
 * a lambda that reads the component back; one table serves a live joint first and the same joint
 * destroyed later. The table boxes hang on one process-wide list of pinned handles, which the
 * fixture empties in TearDown, so no table may be used beyond its test. The layout test backs the
 * raw copying of the joint records that the tables rely on. The remaining tests cover what a table
 * cannot show: connected bodies, swinging, breaking, drive forces and the remaking of a kit joint.
 */
#include "Common/LogCapture.h"
#include "Common/ManagedTestSupport.h"
#include "Common/PhysicsSceneTest.h"
#include "JointScriptSupport.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The managed JointMotor as the test writes it by hand: two floats and a one-byte bool.
struct MotorValue
{
    float targetVelocity, force;
    // One byte at offset 8, after two floats of 4 bytes each. Alignment then pads the struct to 12
    // bytes, and Bytes stops at 9 to leave that padding out.
    MonoBoolean freeSpin;
};

// Stores exactly 0 or 1 for the bool, because the motors are compared byte by byte and another
// non-zero byte would count as a different value.
MotorValue Motor(float targetVelocity, float force, bool freeSpin)
{
    return MotorValue{targetVelocity, force, MonoBoolean(freeSpin ? 1 : 0)};
}

// The boxes the tables hold live in memory the collector does not scan: each is pinned by a
// handle until the test ends.
std::vector<uint32_t>& KeptHandles()
{
    // Built on first use and shared by the whole process. Kept adds to it and ReleaseKept empties
    // it.
    static std::vector<uint32_t> handles;
    return handles;
}

// Passing true pins the object, so the raw pointer stored in a table stays valid as an address and
// not just reachable. The same pointer is returned, so the call can wrap a boxing expression.
MonoObject* Kept(MonoObject* object)
{
    KeptHandles().push_back(mono_gchandle_new(object, true));
    return object;
}

void ReleaseKept()
{
    for (uint32_t handle : KeptHandles())
        mono_gchandle_free(handle);
    // A freed handle left in the list would be freed a second time when the next test ends.
    KeptHandles().clear();
}

// A class that is not found counts as a failure but does not stop the test, and null is returned.
// The layout test therefore asserts on the result before it uses it.
MonoClass* EngineClass(const char* name)
{
    MonoClass* klass = mono_class_from_name(GetMonoManager().GetEngineImage(), "TolvuEngine", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

// A native value boxed as the managed value type of that name (same layout, checked below).
template<class T>
MonoObject* Boxed(const char* managedName, const T& value)
{
    // mono_value_box copies as many bytes as the managed type has, whatever T is, so T must be at
    // least that large. A motor goes in as MotorValue for this reason: its 12 bytes match the
    // managed record. The cast only satisfies the signature, since the value is read and not
    // written.
    return Kept(mono_value_box(mono_domain_get(), EngineClass(managedName), const_cast<T*>(&value)));
}
// The argument's own type picks the overload: Boxed(50.0f) makes a Single and Boxed(1) an Int32,
// so the literal has to be written in the form the property takes.
MonoObject* Boxed(float value) { return Kept(mono_value_box(mono_domain_get(), mono_get_single_class(), &value)); }
MonoObject* Boxed(int value) { return Kept(mono_value_box(mono_domain_get(), mono_get_int32_class(), &value)); }
// It has a name of its own because a bool given to Boxed would promote to int and come out as an
// Int32.
MonoObject* BoxedBool(bool value)
{
    MonoBoolean b = value ? 1 : 0;
    return Kept(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &b));
}

// The bytes of a boxed value's members; empty for null. A motor's padding after its bool
// is left out: copies of the record need not keep it.
std::vector<unsigned char> Bytes(MonoObject* boxed)
{
    // An empty vector differs from the bytes of a real value, so a getter that returns null shows
    // up as a failed comparison rather than a crash.
    if (boxed == nullptr)
        return {};
    MonoClass* klass = mono_object_get_class(boxed);
    // A motor gives 8 + 1 = 9 bytes; the other types give their full value size, so another record
    // with padding would need the same treatment. Only bytes are compared, not classes: an Int32
    // of 1 equals an enumeration value of 1, while floats must match bit for bit.
    const size_t size = klass == EngineClass("JointMotor") ? offsetof(MotorValue, freeSpin) + 1
                                                            : mono_class_value_size(klass, nullptr);
    const unsigned char* data = static_cast<const unsigned char*>(mono_object_unbox(boxed));
    return std::vector<unsigned char>(data, data + size);
}

// Takes no handle, unlike the table boxes, because the string sits only in an argument array on
// the stack for the length of one call.
MonoObject* Name(const char* text) { return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text)); }

// One property of a table: the value a script sets and the component's value read back
// natively, boxed the same way.
struct PropertyCase
{
    const char* property;
    MonoObject* value;
    // Reads through a reference to the component, so it may be called only while that component
    // lives. The pass over a gone joint leaves it alone.
    std::function<MonoObject*()> native;
};

// Adds to the physics scene the helpers that build objects, call the probes and make one table per
// joint class.
class ScriptedJoints : public PhysicsSceneTest
{
protected:
    void TearDown() override
    {
        PhysicsSceneTest::TearDown();
        // TearDown also runs after a failed assertion, so the handles are freed however the test
        // ended.
        ReleaseKept();
    }

    GameObject& Make(const char* name, const Vector3f& position = Vector3f(0, 5, 0))
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        // The list holds instance IDs and not pointers, so an object that a test destroys itself
        // leaves no dangling pointer behind.
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetLocalPosition(position);
        return *gameObject;
    }

    // T supplies both the class ID and the cast, so the two cannot disagree. The script argument
    // matters for MonoBehaviour, which needs one to know its managed class.
    template<class T>
    T& Add(GameObject& gameObject, MonoScript* script = nullptr)
    {
        std::string error;
        Component* component = AddComponent(gameObject, T::GetClassIDStatic(), script, &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<T*>(component);
    }

    static void Set(MonoObject* target, const char* property, MonoObject* value, MonoObject** thrown = nullptr)
    {
        // The value goes in as the object itself, boxed if it is a value type. A null is passed on
        // as null, which is how connectedBody is set to the world.
        void* args[] = {target, Name(property), value};
        CallProbe("Set", 3, args, thrown);
    }

    // The result has no handle, so use it at once or pass it to Kept; storing it in a table as it
    // is would leave it open to collection.
    static MonoObject* Get(MonoObject* target, const char* property, MonoObject** thrown = nullptr)
    {
        void* args[] = {target, Name(property)};
        return CallProbe("Get", 2, args, thrown);
    }

    // Every property set from a script reaches the component, and reads back what the
    // component holds; no value of the tables is one the kit refuses.
    static void ExpectTableReachesTheComponent(MonoObject* joint, const std::vector<PropertyCase>& cases)
    {
        // Begins before the first Set, so a message caused by any case of the table is counted at
        // the end.
        LogCapture log;
        for (const PropertyCase& c : cases)
        {
            // The cases run in table order on one component, so each value lands on top of those
            // before it. The native read comes before Get, which lets a failure tell a wrong
            // setter from a wrong getter.
            Set(joint, c.property, c.value);
            EXPECT_EQ(Bytes(c.native()), Bytes(c.value)) << c.property << " set";
            EXPECT_EQ(Bytes(Get(joint, c.property)), Bytes(c.value)) << c.property << " get";
        }
        EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Entries()[0].message : "");
    }

    // Reading and writing each property of a gone joint raises NullReferenceException.
    static void ExpectTableRaisesOnAGoneJoint(MonoObject* joint, const std::vector<PropertyCase>& cases)
    {
        for (const PropertyCase& c : cases)
        {
            MonoObject* thrown = nullptr;
            Set(joint, c.property, c.value, &thrown);
            EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException") << c.property << " set";
            // Cleared so that a Get which raises nothing cannot pass on the exception left by Set.
            thrown = nullptr;
            Get(joint, c.property, &thrown);
            EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException") << c.property << " get";
        }
    }

    // The four properties that every joint class shares; the other tables start from these. The
    // count is repeated as jointCases in the test that checks the tables for completeness, so the
    // two must change together.
    static std::vector<PropertyCase> JointCases(Joint& joint)
    {
        // Capturing by reference is sound here because joint is itself a reference: the lambdas
        // refer to the caller's component and not to anything local to this function.
        return {
            {"axis", Boxed("Vector3", Vector3f(0, 0, 1)), [&] { return Boxed("Vector3", joint.GetAxis()); }},
            {"anchor", Boxed("Vector3", Vector3f(0.5f, 1, 0)), [&] { return Boxed("Vector3", joint.GetAnchor()); }},
            {"breakForce", Boxed(50.0f), [&] { return Boxed(joint.GetBreakForce()); }},
            {"breakTorque", Boxed(60.0f), [&] { return Boxed(joint.GetBreakTorque()); }},
        };
    }

    static std::vector<PropertyCase> HingeCases(HingeJoint& hinge)
    {
        // The six numbers all differ, so two members swapped on the way to the component would
        // show in the byte comparison.
        JointLimits limits;
        limits.min = -10;
        limits.minBounce = 0.2f;
        limits.minHardness = 0.3f;
        limits.max = 20;
        limits.maxBounce = 0.4f;
        limits.maxHardness = 0.6f;
        JointSpring spring;
        spring.spring = 3;
        spring.damper = 0.5f;
        spring.targetPosition = 45;
        std::vector<PropertyCase> cases = JointCases(hinge);
        cases.insert(cases.end(), {
            {"motor", Boxed("JointMotor", Motor(90, 10, true)),
             [&] {
                 // The native switch is 32 bits wide, so the motor is repacked into the managed
                 // shape before boxing. The test for non-zero folds other true values to 1, which
                 // is why the exact number is checked separately once the tables have run.
                 const JointMotor& m = hinge.GetMotor();
                 return Boxed("JointMotor", Motor(m.targetVelocity, m.force, m.freeSpin != 0));
             }},
            {"limits", Boxed("JointLimits", limits), [&] { return Boxed("JointLimits", hinge.GetLimits()); }},
            {"spring", Boxed("JointSpring", spring), [&] { return Boxed("JointSpring", hinge.GetSpring()); }},
            {"useMotor", BoxedBool(true), [&] { return BoxedBool(hinge.GetUseMotor()); }},
            {"useLimits", BoxedBool(true), [&] { return BoxedBool(hinge.GetUseLimits()); }},
            {"useSpring", BoxedBool(true), [&] { return BoxedBool(hinge.GetUseSpring()); }},
        });
        return cases;
    }

    // Here "spring" is a plain float, whereas the hinge's property of that name is a whole
    // JointSpring record.
    static std::vector<PropertyCase> SpringCases(SpringJoint& joint)
    {
        std::vector<PropertyCase> cases = JointCases(joint);
        cases.insert(cases.end(), {
            {"spring", Boxed(5.0f), [&] { return Boxed(joint.GetSpring()); }},
            {"damper", Boxed(0.7f), [&] { return Boxed(joint.GetDamper()); }},
            {"minDistance", Boxed(0.25f), [&] { return Boxed(joint.GetMinDistance()); }},
            {"maxDistance", Boxed(1.5f), [&] { return Boxed(joint.GetMaxDistance()); }},
        });
        return cases;
    }

    static std::vector<PropertyCase> CharacterCases(CharacterJoint& joint)
    {
        // The four records differ from one another in every member, so a property wired to the
        // wrong limit cannot pass. The low twist of -30 also stays below the high twist of 60.
        const SoftJointLimit low{-30, 0.1f, 2, 0.3f}, high{60, 0.2f, 3, 0.4f}, swing1{35, 0.3f, 4, 0.5f},
            swing2{15, 0.4f, 5, 0.6f};
        JointDrive drive;
        drive.mode = 2;
        drive.positionSpring = 50;
        drive.positionDamper = 5;
        drive.maximumForce = 20;
        std::vector<PropertyCase> cases = JointCases(joint);
        cases.insert(cases.end(), {
            {"swingAxis", Boxed("Vector3", Vector3f(0, 0, 1)), [&] { return Boxed("Vector3", joint.GetSwingAxis()); }},
            {"lowTwistLimit", Boxed("SoftJointLimit", low),
             [&] { return Boxed("SoftJointLimit", joint.GetLowTwistLimit()); }},
            {"highTwistLimit", Boxed("SoftJointLimit", high),
             [&] { return Boxed("SoftJointLimit", joint.GetHighTwistLimit()); }},
            {"swing1Limit", Boxed("SoftJointLimit", swing1),
             [&] { return Boxed("SoftJointLimit", joint.GetSwing1Limit()); }},
            {"swing2Limit", Boxed("SoftJointLimit", swing2),
             [&] { return Boxed("SoftJointLimit", joint.GetSwing2Limit()); }},
            // A unit rotation, which the joint keeps exactly as it normalises what it is given.
            {"targetRotation", Boxed("Quaternion", Quaternionf(0, 0, 1, 0)),
             [&] { return Boxed("Quaternion", joint.GetTargetRotation()); }},
            {"targetAngularVelocity", Boxed("Vector3", Vector3f(1, 2, 3)),
             [&] { return Boxed("Vector3", joint.GetTargetAngularVelocity()); }},
            {"rotationDrive", Boxed("JointDrive", drive), [&] { return Boxed("JointDrive", joint.GetRotationDrive()); }},
        });
        return cases;
    }

    // Values that keep the kit's six-degree joint valid: the slerp drive comes with the twist
    // and both swings unlocked, the limited swing beside a free one stays under 90 degrees.
    static std::vector<PropertyCase> ConfigurableCases(ConfigurableJoint& joint)
    {
        using CJ = ConfigurableJoint;
        // Order matters in this table: the motions come before the drives, and rotationDriveMode
        // comes near the end. When the slerp mode is set, the angular motions already stand at 1,
        // 2 and 1, so none of the three is locked.
        std::vector<PropertyCase> cases = JointCases(joint);
        const struct
        {
            const char* property;
            CJ::Motion which;
            // Boxed as a plain Int32 and not as the managed enumeration; the comparison looks only
            // at the bytes.
            int value;
        } motions[] = {{"xMotion", CJ::kX, 0},
                       {"yMotion", CJ::kY, 1},
                       {"zMotion", CJ::kZ, 2},
                       {"angularXMotion", CJ::kAngularX, 1},
                       {"angularYMotion", CJ::kAngularY, 2},
                       {"angularZMotion", CJ::kAngularZ, 1}};
        for (const auto& m : motions)
        {
            // Copied out of the loop because the lambda runs after this function has returned,
            // when the motions array is gone. The joint outlives the function, so it can be
            // captured by reference.
            const CJ::Motion which = m.which;
            cases.push_back({m.property, Boxed(m.value), [&joint, which] { return Boxed(joint.GetMotion(which)); }});
        }
        // The low angular X limit of -20 lies below the high one of 30. Angular Y is the free
        // swing and angular Z the limited one, so its 40 is the angle that has to stay under 90.
        const struct
        {
            const char* property;
            CJ::Limit which;
            SoftJointLimit value;
        } limits[] = {{"linearLimit", CJ::kLinearLimit, {0.5f, 0.1f, 1, 0.2f}},
                      {"lowAngularXLimit", CJ::kLowAngularXLimit, {-20, 0.2f, 2, 0.3f}},
                      {"highAngularXLimit", CJ::kHighAngularXLimit, {30, 0.3f, 3, 0.4f}},
                      {"angularYLimit", CJ::kAngularYLimit, {50, 0.4f, 4, 0.5f}},
                      {"angularZLimit", CJ::kAngularZLimit, {40, 0.5f, 5, 0.6f}}};
        for (const auto& l : limits)
        {
            const CJ::Limit which = l.which;
            cases.push_back({l.property, Boxed("SoftJointLimit", l.value),
                             [&joint, which] { return Boxed("SoftJointLimit", joint.GetLimit(which)); }});
        }
        const struct
        {
            const char* property;
            CJ::Drive which;
        } drives[] = {{"xDrive", CJ::kXDrive},         {"yDrive", CJ::kYDrive},
                      {"zDrive", CJ::kZDrive},         {"angularXDrive", CJ::kAngularXDrive},
                      {"angularYZDrive", CJ::kAngularYZDrive}, {"slerpDrive", CJ::kSlerpDrive}};
        // Counts up from 10 for xDrive to 15 for slerpDrive. The spring is the only member that
        // differs between the six drives, so it is what reveals a property wired to the wrong one.
        float spring = 10;
        for (const auto& d : drives)
        {
            JointDrive drive;
            drive.mode = 3;
            drive.positionSpring = spring++;
            drive.positionDamper = 1;
            drive.maximumForce = 100;
            const CJ::Drive which = d.which;
            cases.push_back({d.property, Boxed("JointDrive", drive),
                             [&joint, which] { return Boxed("JointDrive", joint.GetDrive(which)); }});
        }
        cases.insert(cases.end(), {
            {"secondaryAxis", Boxed("Vector3", Vector3f(0, 0, 1)),
             [&] { return Boxed("Vector3", joint.GetSecondaryAxis()); }},
            {"targetPosition", Boxed("Vector3", Vector3f(1, 2, 3)),
             [&] { return Boxed("Vector3", joint.GetTargetPosition()); }},
            {"targetVelocity", Boxed("Vector3", Vector3f(4, 5, 6)),
             [&] { return Boxed("Vector3", joint.GetTargetVelocity()); }},
            // Stored as it is given, not normalised.
            {"targetRotation", Boxed("Quaternion", Quaternionf(0, 0, 2, 0)),
             [&] { return Boxed("Quaternion", joint.GetTargetRotation()); }},
            {"targetAngularVelocity", Boxed("Vector3", Vector3f(7, 8, 9)),
             [&] { return Boxed("Vector3", joint.GetTargetAngularVelocity()); }},
            {"rotationDriveMode", Boxed(1), [&] { return Boxed(joint.GetRotationDriveMode()); }},
            {"projectionMode", Boxed(1), [&] { return Boxed(joint.GetProjectionMode()); }},
            {"projectionDistance", Boxed(0.2f), [&] { return Boxed(joint.GetProjectionDistance()); }},
            {"projectionAngle", Boxed(10.0f), [&] { return Boxed(joint.GetProjectionAngle()); }},
            {"configuredInWorldSpace", BoxedBool(true), [&] { return BoxedBool(joint.GetConfiguredInWorldSpace()); }},
        });
        return cases;
    }

    // The kit joint's descriptor as the kit holds it.
    static NxD6JointDesc D6Desc(const Joint& joint)
    {
        NxD6JointDesc desc;
        EXPECT_NE(joint.GetKitJoint(), nullptr);
        // A function that returns a value cannot use ASSERT, so the check is repeated here to
        // avoid calling through null; the caller then gets a default descriptor. The joint must be
        // of the D6 kind, as isD6Joint gives null for other kinds.
        if (joint.GetKitJoint() != nullptr)
            joint.GetKitJoint()->isD6Joint()->saveToDesc(desc);
        return desc;
    }

};
}

// Each class's table: every property reaches the native joint and reads it back; once the
// joint is destroyed, every one of them raises NullReferenceException.
TEST_F(ScriptedJoints, EveryPropertyReachesTheNativeJointAndAGoneJointRaises)
{
    GameObject& owner = Make("Owner");
    struct ClassCase
    {
        const char* name;
        Joint* joint;
        std::vector<PropertyCase> cases;
    };
    HingeJoint& hinge = Add<HingeJoint>(owner);
    SpringJoint& spring = Add<SpringJoint>(owner);
    FixedJoint& fixed = Add<FixedJoint>(owner);
    CharacterJoint& character = Add<CharacterJoint>(owner);
    ConfigurableJoint& configurable = Add<ConfigurableJoint>(owner);
    // The tables are built while the joints live and are used again after they are destroyed,
    // which works because their boxes are held until TearDown.
    ClassCase classes[] = {{"HingeJoint", &hinge, HingeCases(hinge)},
                           {"SpringJoint", &spring, SpringCases(spring)},
                           {"FixedJoint", &fixed, JointCases(fixed)},
                           {"CharacterJoint", &character, CharacterCases(character)},
                           {"ConfigurableJoint", &configurable, ConfigurableCases(configurable)}};
    // The tables cover every property each class declares: the Joint's own but connectedBody
    // (its own test), the hinge's but the two read-outs (theirs).
    const int hingeReadOuts = 2, jointCases = 4;
    for (size_t i = 0; i < std::size(classes); ++i)
    {
        MonoClass* klass = EngineClass(classes[i].name);
        // The hinge is the first entry, and angle and velocity have no setter, so they are missing
        // from its table and must be added to the count.
        const int extra = i == 0 ? hingeReadOuts : 0;
        // The runtime counts only properties the class itself declares, so the shared four are
        // taken off. The hinge has 10 cases, giving 10 - 4 + 2 = 8; the fixed joint has 4, giving
        // 0. A property added to a class without a case in its table fails here.
        EXPECT_EQ(int(mono_class_num_properties(klass)), int(classes[i].cases.size()) - jointCases + extra)
            << classes[i].name;
    }
    EXPECT_EQ(int(mono_class_num_properties(mono_class_get_parent(EngineClass("HingeJoint")))), jointCases + 1)
        << "Joint: connectedBody and the four of the table";
    for (ClassCase& c : classes)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.joint->GetKitJoint(), nullptr) << "the setters change a live kit joint";
        MonoObject* wrapper = NativeObjectToManaged(c.joint);
        ASSERT_NE(wrapper, nullptr);
        // The wrapper must have the joint's own class and not the base Joint, or the probes would
        // not find the properties that the derived class declares.
        EXPECT_EQ(std::string(mono_class_get_name(mono_object_get_class(wrapper))), c.name);
        ExpectTableReachesTheComponent(wrapper, c.cases);
    }
    // The motor's bool reaches the native switch as 1.
    EXPECT_EQ(hinge.GetMotor().freeSpin, 1);
    EXPECT_FLOAT_EQ(hinge.GetMotor().targetVelocity, 90);

    for (ClassCase& c : classes)
    {
        SCOPED_TRACE(c.name);
        // Fetched before the destruction, while there is still a native object to ask for it. The
        // managed wrapper outlives the joint, and from here on only the wrapper is used.
        MonoObject* wrapper = NativeObjectToManaged(c.joint);
        DestroyObjectImmediateChecked(c.joint);
        ExpectTableRaisesOnAGoneJoint(wrapper, c.cases);
        MonoObject* thrown = nullptr;
        // Read separately because connectedBody is in none of the tables.
        Get(wrapper, "connectedBody", &thrown);
        EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
    }
    // The read-outs cannot go through the table pass, which also writes each property, so they get
    // a hinge of their own.
    GameObject& other = Make("Other");
    HingeJoint& gone = Add<HingeJoint>(other);
    MonoObject* goneWrapper = NativeObjectToManaged(&gone);
    DestroyObjectImmediateChecked(&gone);
    for (const char* readOnly : {"angle", "velocity"})
    {
        MonoObject* thrown = nullptr;
        Get(goneWrapper, readOnly, &thrown);
        EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException") << readOnly;
    }
}

// The records are copied member for member, so each managed one must have the native
// layout; the motor's bool takes the first byte of the native 32-bit switch.
TEST(ScriptedJointRecords, ManagedLayoutsAreTheNativeRecords)
{
    // Each row pairs a managed field's name with the offset of its native counterpart, so the test
    // depends on the private field names of the managed records.
    const struct
    {
        const char* type;
        size_t size;
        std::vector<std::pair<const char*, size_t>> fields;
    } records[] = {
        {"JointMotor",
         sizeof(JointMotor),
         {{"m_TargetVelocity", offsetof(JointMotor, targetVelocity)},
          {"m_Force", offsetof(JointMotor, force)},
          {"m_FreeSpin", offsetof(JointMotor, freeSpin)}}},
        {"JointSpring",
         sizeof(JointSpring),
         {{"spring", offsetof(JointSpring, spring)},
          {"damper", offsetof(JointSpring, damper)},
          {"targetPosition", offsetof(JointSpring, targetPosition)}}},
        {"JointLimits",
         sizeof(JointLimits),
         {{"m_Min", offsetof(JointLimits, min)},
          {"m_MinBounce", offsetof(JointLimits, minBounce)},
          {"m_MinHardness", offsetof(JointLimits, minHardness)},
          {"m_Max", offsetof(JointLimits, max)},
          {"m_MaxBounce", offsetof(JointLimits, maxBounce)},
          {"m_MaxHardness", offsetof(JointLimits, maxHardness)}}},
        {"SoftJointLimit",
         sizeof(SoftJointLimit),
         {{"m_Limit", offsetof(SoftJointLimit, limit)},
          {"m_Bounciness", offsetof(SoftJointLimit, bounciness)},
          {"m_Spring", offsetof(SoftJointLimit, spring)},
          {"m_Damper", offsetof(SoftJointLimit, damper)}}},
        {"JointDrive",
         sizeof(JointDrive),
         {{"m_Mode", offsetof(JointDrive, mode)},
          {"m_PositionSpring", offsetof(JointDrive, positionSpring)},
          {"m_PositionDamper", offsetof(JointDrive, positionDamper)},
          {"m_MaximumForce", offsetof(JointDrive, maximumForce)}}},
    };
    for (const auto& r : records)
    {
        MonoClass* klass = EngineClass(r.type);
        ASSERT_NE(klass, nullptr);
        uint32_t alignment = 0;
        // Compares the whole size as well, since matching offsets alone would not show extra bytes
        // after the last member.
        EXPECT_EQ(size_t(mono_class_value_size(klass, &alignment)), r.size) << r.type;
        // For m_Force on a 64-bit build, the runtime reports 20: a header of 16 bytes and then 4
        // for the float before it. Taking off sizeof(MonoObject) leaves 4, which is what offsetof
        // gives.
        for (const auto& [name, offset] : r.fields)
        {
            MonoClassField* field = mono_class_get_field_from_name(klass, name);
            ASSERT_NE(field, nullptr) << r.type << "." << name;
            // Field offsets of a value type count the boxed object's header.
            EXPECT_EQ(size_t(mono_field_get_offset(field)) - sizeof(MonoObject), offset) << r.type << "." << name;
        }
    }
    // The enumerations carry the kit's values.
    const struct
    {
        const char* type;
        const char* member;
        int value;
    } enums[] = {{"JointDriveFlags", "PositionAndVelocity", 3}, {"ConfigurableJointMotion", "Free", 2},
                 {"JointProjectionMode", "LinearMinDistance", 2}, {"RotationDriveMode", "Slerp", 1}};
    for (const auto& e : enums)
    {
        MonoClass* klass = EngineClass(e.type);
        ASSERT_NE(klass, nullptr);
        MonoClassField* field = mono_class_get_field_from_name(klass, e.member);
        ASSERT_NE(field, nullptr) << e.type << "." << e.member;
        // No row expects -1, so a read that writes nothing fails.
        int value = -1;
        // Enumeration members are static fields, hence the read through the class's vtable. The
        // int buffer is large enough only while these enumerations are based on a type of at most
        // 32 bits.
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), field, &value);
        EXPECT_EQ(value, e.value) << e.type << "." << e.member;
    }
}

// Set to a body, the joint ties to its actor and reads it back; set to null, it holds its
// body to the world; once the connected body is destroyed it reads null.
TEST_F(ScriptedJoints, ConnectedBodyFollowsTheBodyAndReadsNullForTheWorldOrAGoneBody)
{
    GameObject& a = Make("A");
    HingeJoint& hinge = Add<HingeJoint>(a);
    GameObject& b = Make("B", Vector3f(1, 5, 0));
    Rigidbody& body = Add<Rigidbody>(b);
    MonoObject* joint = NativeObjectToManaged(&hinge);

    Set(joint, "connectedBody", NativeObjectToManaged(&body));
    EXPECT_EQ(hinge.GetConnectedBody(), &body);
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    // Actor 1 is the connected side and actor 0 the joint's own body. The kit uses null on a side
    // for the world, which is what the second half of the test looks for.
    EXPECT_EQ(hinge.GetKitJoint()->getActor(1), body.GetActor());
    // Compares object identity: the script must get back the body's own wrapper, not a new object
    // for the same body.
    EXPECT_EQ(Get(joint, "connectedBody"), NativeObjectToManaged(&body));

    Set(joint, "connectedBody", nullptr);
    EXPECT_EQ(hinge.GetConnectedBody(), nullptr);
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(hinge.GetKitJoint()->getActor(1), nullptr) << "held to the world";
    EXPECT_EQ(Get(joint, "connectedBody"), nullptr);

    // Tied to B once more, because the joint has to be connected to the body at the moment it is
    // destroyed.
    Set(joint, "connectedBody", NativeObjectToManaged(&body));
    DestroyObjectImmediateChecked(&b);
    // Stepping with the body gone makes the joint live through the simulation in that state, not
    // just through the read that follows.
    for (int n = 0; n < 3; ++n)
        m_Manager->Simulate(0.02f);
    EXPECT_EQ(Get(joint, "connectedBody"), nullptr);
    // The joint itself stays usable.
    EXPECT_EQ(Unboxed<float>(Get(joint, "breakForce")), std::numeric_limits<float>::infinity());
}

// The shortcuts of GameObject and Component find the hinge as a HingeJoint.
TEST_F(ScriptedJoints, HingeJointShortcutsFindTheHinge)
{
    GameObject& a = Make("A");
    HingeJoint& hinge = Add<HingeJoint>(a);
    void* fromObject[] = {NativeObjectToManaged(&a)};
    EXPECT_EQ(CallProbe("HingeOf", 1, fromObject), NativeObjectToManaged(&hinge));
    // The test never adds this Rigidbody: it came with the hinge. HingeBeside thus starts from a
    // different component of the same object.
    void* fromComponent[] = {NativeObjectToManaged(a.QueryComponent<Rigidbody>())};
    EXPECT_EQ(CallProbe("HingeBeside", 1, fromComponent), NativeObjectToManaged(&hinge));
}

// A script reads the limits, moves min and writes them back: the hardness values the record
// carried stay. A soft limit's second bounciness name is the same member.
TEST_F(ScriptedJoints, RecordsWrittenBackKeepTheMembersScriptsCannotSee)
{
    GameObject& a = Make("A");
    HingeJoint& hinge = Add<HingeJoint>(a);
    JointLimits limits;
    limits.min = -10;
    // The hardness values differ from each other, so a write-back that dropped or exchanged them
    // would be seen.
    limits.minHardness = 0.25f;
    limits.max = 40;
    limits.maxHardness = 0.75f;
    hinge.SetLimits(limits);
    float min = -35;
    // The runtime takes a value-type argument as a pointer to the raw value and a reference
    // argument as the object pointer itself, hence the address of min beside the bare wrapper.
    void* args[] = {NativeObjectToManaged(&hinge), &min};
    CallProbe("MoveMinLimit", 2, args);
    EXPECT_EQ(hinge.GetLimits().min, -35);
    EXPECT_EQ(hinge.GetLimits().minHardness, 0.25f);
    EXPECT_EQ(hinge.GetLimits().max, 40);
    EXPECT_EQ(hinge.GetLimits().maxHardness, 0.75f);

    float bounce = 0.625f;
    void* bounceArgs[] = {&bounce};
    EXPECT_EQ(Unboxed<float>(CallProbe("BouncinessThroughTheOtherName", 1, bounceArgs)), 0.625f);

    // A script's free-spinning motor arrives as 1 and reads back as true.
    float velocity = 180, force = 4;
    void* motorArgs[] = {&velocity, &force};
    MonoObject* motor = CallProbe("FreeSpinningMotor", 2, motorArgs);
    Set(NativeObjectToManaged(&hinge), "motor", motor);
    // Compares all 32 bits of the native switch. The managed bool fills only the first byte, so
    // the other three have to arrive as zero.
    EXPECT_EQ(hinge.GetMotor().freeSpin, 1);
    void* readArgs[] = {NativeObjectToManaged(&hinge)};
    EXPECT_TRUE(Unboxed<MonoBoolean>(CallProbe("MotorSpinsFreely", 1, readArgs)));
}

// Angle and velocity read 0 without a kit joint; on a swinging plank they are the kit's,
// in degrees.
TEST_F(ScriptedJoints, AngleAndVelocityReadZeroWhenInactiveAndTheSwingOtherwise)
{
    GameObject& plank = Make("Plank", Vector3f(1, 5, 0));
    plank.QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 0.2f, 0.2f));
    Add<BoxCollider>(plank);
    HingeJoint& hinge = Add<HingeJoint>(plank);
    // The hinge sits away from the middle of the plank, so gravity has a lever arm. Hinged at its
    // centre, the plank would stay level.
    hinge.SetAnchor(Vector3f(-0.5f, 0, 0));
    // A horizontal axis, so that the downward pull can turn the plank.
    hinge.SetAxis(Vector3f(0, 0, 1));
    MonoObject* joint = NativeObjectToManaged(&hinge);
    // Ten steps make 0.2 s. By hand, a thin rod of length 2 hinged at its end accelerates at 1.5 *
    // 9.81 / 2 = 7.4 rad/s², so it has turned about 8 degrees and moves at about 84 degrees per
    // second. In radians, about 0.15 and 1.5, both lower bounds would fail.
    for (int n = 0; n < 10; ++n)
        m_Manager->Simulate(0.02f);
    const float angle = Unboxed<float>(Get(joint, "angle"));
    const float velocity = Unboxed<float>(Get(joint, "velocity"));
    EXPECT_GT(std::fabs(angle), 1) << "the plank swings down";
    // Exact equality is fair because no step runs between the script's read and the native one.
    EXPECT_EQ(angle, hinge.GetAngle());
    EXPECT_EQ(velocity, hinge.GetVelocity());
    EXPECT_GT(std::fabs(velocity), 10);

    // Deactivating leaves the component in place and only takes its kit joint away, so the members
    // read 0 here where a destroyed joint would raise.
    plank.Deactivate(kNormalDeactivate);
    EXPECT_EQ(Unboxed<float>(Get(joint, "angle")), 0);
    EXPECT_EQ(Unboxed<float>(Get(joint, "velocity")), 0);
}

// A script's C# OnJointBreak(float) hears the breaking impulse once, while the joint is
// still there; after the step the joint is gone and its members raise.
TEST_F(ScriptedJoints, AScriptHearsTheBreakOnceAndTheBrokenJointRaises)
{
    GameObject& box = Make("Box");
    Add<BoxCollider>(box);
    FixedJoint& joint = Add<FixedJoint>(box);
    MonoBehaviour& listener = Add<MonoBehaviour>(box, JointTestScript("JointBreakListener"));
    // Without a managed instance nothing could receive the message, and the counts below would
    // fail without showing why.
    ASSERT_NE(listener.GetInstance(), nullptr);
    MonoObject* wrapper = NativeObjectToManaged(&joint);
    // Gravity pulls with 9.81 N on the body of mass 1.
    Set(wrapper, "breakForce", Boxed(5.0f));
    MonoClass* klass = JointTestClass("JointBreakListener");
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
    // The listener records into static fields, so the results are read from its class without
    // going through the instance. The buffer passed in must match the field's managed type.
    auto field = [&](const char* name, void* value) {
        mono_field_static_get_value(vtable, mono_class_get_field_from_name(klass, name), value);
    };
    // More steps than the break needs, so a message sent again on a later step would raise the
    // count above 1.
    for (int n = 0; n < 5; ++n)
        m_Manager->Simulate(0.02f);
    int breaks = 0;
    float force = 0;
    MonoBoolean present = 0;
    field("breaks", &breaks);
    field("force", &force);
    field("jointPresent", &present);
    EXPECT_EQ(breaks, 1);
    // The impulse of the breaking step: 9.81 N over 0.02 s.
    EXPECT_NEAR(force, 9.81f * 0.02f, 0.02f);
    EXPECT_TRUE(present) << "the message comes before the joint goes";
    EXPECT_EQ(box.QueryComponent<FixedJoint>(), nullptr);
    // The joint is already gone here. JointCases only stores the reference in its lambdas, and the
    // gone-joint pass uses the boxed values and never calls those lambdas.
    ExpectTableRaisesOnAGoneJoint(wrapper, JointCases(joint));
}

// A drive a script builds with only mode and spring reaches the kit with no force; a new
// component's drive has the largest float.
TEST_F(ScriptedJoints, AScriptsDriveHasNoForceUnlessItSetsOne)
{
    GameObject& a = Make("A");
    ConfigurableJoint& joint = Add<ConfigurableJoint>(a);
    MonoObject* wrapper = NativeObjectToManaged(&joint);
    JointDrive reset;
    // The literal rounds to the largest finite float, unlike the break force, which is infinite by
    // default. The other members stay as JointDrive sets them, and the comparison covers those as
    // well.
    reset.maximumForce = 3.402823466e38f;
    EXPECT_EQ(Bytes(Get(wrapper, "xDrive")), Bytes(Boxed("JointDrive", reset)));
    EXPECT_EQ(D6Desc(joint).xDrive.forceLimit, 3.402823466e38f);

    float spring = 10;
    void* args[] = {wrapper, &spring};
    CallProbe("PositionDrive", 2, args);
    // The descriptor is a copy taken at the time of the call, so it has to be saved again after
    // the script has changed the drive.
    const NxD6JointDesc desc = D6Desc(joint);
    EXPECT_EQ(desc.xDrive.driveType, 1u);
    EXPECT_EQ(desc.xDrive.spring, 10);
    // A C# struct starts out zeroed, so the force the script left unset arrives as 0 and replaces
    // the component's large default.
    EXPECT_EQ(desc.xDrive.forceLimit, 0);
}

// Setting configuredInWorldSpace to the value it has still makes a new kit joint: its frames
// come from the pose the body has now.
TEST_F(ScriptedJoints, ConfiguredInWorldSpaceSetToItsValueRemakesTheKitJoint)
{
    GameObject& a = Make("A", Vector3f(2, 3, 4));
    ConfigurableJoint& joint = Add<ConfigurableJoint>(a);
    // No body is connected, so side 1 is the world and its anchor is a world position. It was
    // taken from the body at (2, 3, 4) when the kit joint was made.
    EXPECT_EQ(D6Desc(joint).localAnchor[1].x, 2);
    // Moving the transform does not touch the frames by itself; the two calls below show which
    // setter recomputes them.
    a.QueryComponent<Transform>()->SetLocalPosition(Vector3f(7, 3, 4));
    // Setting the body it already has updates in place, keeping the frames.
    Set(NativeObjectToManaged(&joint), "connectedBody", nullptr);
    EXPECT_EQ(D6Desc(joint).localAnchor[1].x, 2);
    // False is the value it already has, so a setter that returned early on an unchanged value
    // would leave x at 2 and fail the checks below.
    Set(NativeObjectToManaged(&joint), "configuredInWorldSpace", BoxedBool(false));
    const NxD6JointDesc desc = D6Desc(joint);
    EXPECT_EQ(desc.localAnchor[1].x, 7);
    EXPECT_EQ(desc.localAnchor[1].y, 3);
    EXPECT_EQ(desc.localAnchor[1].z, 4);
    EXPECT_EQ(desc.actor[0], a.QueryComponent<Rigidbody>()->GetActor());
}
