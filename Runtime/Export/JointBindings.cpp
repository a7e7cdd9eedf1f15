// Internal calls of the joints: every property reads the component's stored value or goes
// through its setter, which updates the kit joint when there is one. Records are copied
// member for member; the motor's bool crosses to the native 0 or 1.
#include "Runtime/Export/JointBindings.h"

#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// A property of a plain type: get_ and set_ bodies. GET and SET use self (and value).
#define JOINT_PLAIN_BODIES(Class, name, Type, GET, SET)                                   \
    Type Class##_get_##name(StrictObject<Class> self) { return GET; }                     \
    void Class##_set_##name(StrictObject<Class> self, Type value) { SET; }
// Each use gives two rows, joined by the comma inside the macro, and the use itself supplies the
// comma after them. For example, JOINT_PLAIN_ROWS(Joint, breakForce, float) registers
// "get_breakForce" and "set_breakForce", both declared as "public extern float breakForce", with
// the bodies Joint_get_breakForce and Joint_set_breakForce. The two declarations must stay the
// same text without a parameter list, since that is what lets them merge into one C# property.
// ManagedType is only turned into text, so it may name a C# enum while the body takes an int, as
// the motion properties do.
#define JOINT_PLAIN_ROWS(Class, name, ManagedType)                                        \
    TOLVU_INTERNAL_CALL("get_" #name, "public extern " #ManagedType " " #name, Class##_get_##name), \
        TOLVU_INTERNAL_CALL("set_" #name, "public extern " #ManagedType " " #name, Class##_set_##name)

// A property of a structure type: INTERNAL_get_ fills the caller's record, INTERNAL_set_
// takes it by reference. SET uses self and *value.
#define JOINT_RECORD_BODIES(Class, name, Type, GET, SET)                                  \
    void Class##_INTERNAL_get_##name(StrictObject<Class> self, Type* value) { *value = GET; } \
    void Class##_INTERNAL_set_##name(StrictObject<Class> self, Type* value) { SET; }
// These declarations have a parameter list, so each row generates a private C# method and no
// property. JOINT_RECORD_ROWS(Joint, axis, Vector3) declares "private extern void
// INTERNAL_get_axis(out Vector3 value)" and a ref twin for the setter. Both reach the native body
// as a pointer to the caller's record: the getter fills it completely, as out demands, and the
// setter only reads it. ManagedType is the C# name and can differ from the type given to the
// bodies: Vector3 stands for Vector3f, Quaternion for Quaternionf and JointMotor for
// ManagedJointMotor. The two lists must be kept in step by hand.
#define JOINT_RECORD_ROWS(Class, name, ManagedType)                                                        \
    TOLVU_INTERNAL_CALL("INTERNAL_get_" #name,                                                             \
                        "private extern void INTERNAL_get_" #name "(out " #ManagedType " value)",         \
                        Class##_INTERNAL_get_##name),                                                      \
        TOLVU_INTERNAL_CALL("INTERNAL_set_" #name,                                                         \
                            "private extern void INTERNAL_set_" #name "(ref " #ManagedType " value)",     \
                            Class##_INTERNAL_set_##name)

// --- Joint ---------------------------------------------------------------------------------

Rigidbody* Joint_get_connectedBody(StrictObject<Joint> self) { return self->GetConnectedBody(); }
// A null or gone body holds the joint to the world.
void Joint_set_connectedBody(StrictObject<Joint> self, LenientObject<Rigidbody> body)
{
    // The joint is handed the body's instance ID and not its pointer, with 0 meaning no body. The
    // null test has to come first, because the ID is read through the native pointer. The
    // parameter is a LenientObject so that a missing body arrives here as a null native pointer
    // and can be turned into 0, while self is a StrictObject and is used without a test. Making
    // the body strict as well would take away the way a script detaches the joint from a body by
    // assigning null to connectedBody.
    self->SetConnectedBody(body.native != nullptr ? body.native->GetInstanceID() : 0);
}
// The last two macro arguments are pasted into the generated functions as code, so they can use
// self and value although neither exists here. In a record body value is a pointer and is written
// *value; in a plain body it is the value itself. The breakForce line, for example, becomes
// Joint_get_breakForce, which returns self->GetBreakForce(), and Joint_set_breakForce, which calls
// self->SetBreakForce(value). Values pass through unchanged, so a limit on them belongs in the
// component's setter, where native callers get it too. These four properties and connectedBody are
// registered once, under TolvuEngine.Joint, and the tables of the other joint types do not repeat
// them.
JOINT_RECORD_BODIES(Joint, axis, Vector3f, self->GetAxis(), self->SetAxis(*value))
JOINT_RECORD_BODIES(Joint, anchor, Vector3f, self->GetAnchor(), self->SetAnchor(*value))
JOINT_PLAIN_BODIES(Joint, breakForce, float, self->GetBreakForce(), self->SetBreakForce(value))
JOINT_PLAIN_BODIES(Joint, breakTorque, float, self->GetBreakTorque(), self->SetBreakTorque(value))

// --- HingeJoint ----------------------------------------------------------------------------

JOINT_RECORD_BODIES(HingeJoint, motor, ManagedJointMotor, ToManaged(self->GetMotor()),
                    self->SetMotor(FromManaged(*value)))
JOINT_RECORD_BODIES(HingeJoint, limits, JointLimits, self->GetLimits(), self->SetLimits(*value))
JOINT_RECORD_BODIES(HingeJoint, spring, JointSpring, self->GetSpring(), self->SetSpring(*value))
JOINT_PLAIN_BODIES(HingeJoint, useMotor, bool, self->GetUseMotor(), self->SetUseMotor(value))
JOINT_PLAIN_BODIES(HingeJoint, useLimits, bool, self->GetUseLimits(), self->SetUseLimits(value))
JOINT_PLAIN_BODIES(HingeJoint, useSpring, bool, self->GetUseSpring(), self->SetUseSpring(value))
float HingeJoint_get_velocity(StrictObject<HingeJoint> self) { return self->GetVelocity(); }
// Like velocity above, the angle can be read but not assigned from a script. It is written out by
// hand because JOINT_PLAIN_BODIES would also make a set_ body and JOINT_PLAIN_ROWS would register
// it. With a single get_ row in the table, the generated C# property has only a getter, so an
// assignment is already refused when the script is compiled. To make such a property writable, add
// both a set_ body and a set_ row with the same declaration text.
float HingeJoint_get_angle(StrictObject<HingeJoint> self) { return self->GetAngle(); }

// --- SpringJoint ---------------------------------------------------------------------------

JOINT_PLAIN_BODIES(SpringJoint, spring, float, self->GetSpring(), self->SetSpring(value))
JOINT_PLAIN_BODIES(SpringJoint, damper, float, self->GetDamper(), self->SetDamper(value))
JOINT_PLAIN_BODIES(SpringJoint, minDistance, float, self->GetMinDistance(), self->SetMinDistance(value))
JOINT_PLAIN_BODIES(SpringJoint, maxDistance, float, self->GetMaxDistance(), self->SetMaxDistance(value))

// --- CharacterJoint ------------------------------------------------------------------------

JOINT_RECORD_BODIES(CharacterJoint, swingAxis, Vector3f, self->GetSwingAxis(), self->SetSwingAxis(*value))
JOINT_RECORD_BODIES(CharacterJoint, lowTwistLimit, SoftJointLimit, self->GetLowTwistLimit(),
                    self->SetLowTwistLimit(*value))
JOINT_RECORD_BODIES(CharacterJoint, highTwistLimit, SoftJointLimit, self->GetHighTwistLimit(),
                    self->SetHighTwistLimit(*value))
JOINT_RECORD_BODIES(CharacterJoint, swing1Limit, SoftJointLimit, self->GetSwing1Limit(),
                    self->SetSwing1Limit(*value))
JOINT_RECORD_BODIES(CharacterJoint, swing2Limit, SoftJointLimit, self->GetSwing2Limit(),
                    self->SetSwing2Limit(*value))
JOINT_RECORD_BODIES(CharacterJoint, targetRotation, Quaternionf, self->GetTargetRotation(),
                    self->SetTargetRotation(*value))
JOINT_RECORD_BODIES(CharacterJoint, targetAngularVelocity, Vector3f, self->GetTargetAngularVelocity(),
                    self->SetTargetAngularVelocity(*value))
JOINT_RECORD_BODIES(CharacterJoint, rotationDrive, JointDrive, self->GetRotationDrive(),
                    self->SetRotationDrive(*value))

// --- ConfigurableJoint ---------------------------------------------------------------------

using CJ = ConfigurableJoint;
// Many properties below share an accessor and differ only in the constant passed to it: six
// motions go through GetMotion and SetMotion, five limits through GetLimit and SetLimit, and six
// drives through GetDrive and SetDrive. Reading angularYMotion, for example, calls
// GetMotion(CJ::kAngularY). Each constant appears twice per property, once to read and once to
// write, and both must match the property's name; a mixed-up pair within one family still compiles
// and would quietly read or change another axis. Motions and the two modes cross as int, so
// whatever number a script casts to the enum reaches the setter.
JOINT_RECORD_BODIES(ConfigurableJoint, secondaryAxis, Vector3f, self->GetSecondaryAxis(),
                    self->SetSecondaryAxis(*value))
JOINT_PLAIN_BODIES(ConfigurableJoint, xMotion, int, self->GetMotion(CJ::kX), self->SetMotion(CJ::kX, value))
JOINT_PLAIN_BODIES(ConfigurableJoint, yMotion, int, self->GetMotion(CJ::kY), self->SetMotion(CJ::kY, value))
JOINT_PLAIN_BODIES(ConfigurableJoint, zMotion, int, self->GetMotion(CJ::kZ), self->SetMotion(CJ::kZ, value))
JOINT_PLAIN_BODIES(ConfigurableJoint, angularXMotion, int, self->GetMotion(CJ::kAngularX),
                   self->SetMotion(CJ::kAngularX, value))
JOINT_PLAIN_BODIES(ConfigurableJoint, angularYMotion, int, self->GetMotion(CJ::kAngularY),
                   self->SetMotion(CJ::kAngularY, value))
JOINT_PLAIN_BODIES(ConfigurableJoint, angularZMotion, int, self->GetMotion(CJ::kAngularZ),
                   self->SetMotion(CJ::kAngularZ, value))
JOINT_RECORD_BODIES(ConfigurableJoint, linearLimit, SoftJointLimit, self->GetLimit(CJ::kLinearLimit),
                    self->SetLimit(CJ::kLinearLimit, *value))
JOINT_RECORD_BODIES(ConfigurableJoint, lowAngularXLimit, SoftJointLimit, self->GetLimit(CJ::kLowAngularXLimit),
                    self->SetLimit(CJ::kLowAngularXLimit, *value))
JOINT_RECORD_BODIES(ConfigurableJoint, highAngularXLimit, SoftJointLimit, self->GetLimit(CJ::kHighAngularXLimit),
                    self->SetLimit(CJ::kHighAngularXLimit, *value))
JOINT_RECORD_BODIES(ConfigurableJoint, angularYLimit, SoftJointLimit, self->GetLimit(CJ::kAngularYLimit),
                    self->SetLimit(CJ::kAngularYLimit, *value))
JOINT_RECORD_BODIES(ConfigurableJoint, angularZLimit, SoftJointLimit, self->GetLimit(CJ::kAngularZLimit),
                    self->SetLimit(CJ::kAngularZLimit, *value))
JOINT_RECORD_BODIES(ConfigurableJoint, targetPosition, Vector3f, self->GetTargetPosition(),
                    self->SetTargetPosition(*value))
JOINT_RECORD_BODIES(ConfigurableJoint, targetVelocity, Vector3f, self->GetTargetVelocity(),
                    self->SetTargetVelocity(*value))
JOINT_RECORD_BODIES(ConfigurableJoint, xDrive, JointDrive, self->GetDrive(CJ::kXDrive),
                    self->SetDrive(CJ::kXDrive, *value))
JOINT_RECORD_BODIES(ConfigurableJoint, yDrive, JointDrive, self->GetDrive(CJ::kYDrive),
                    self->SetDrive(CJ::kYDrive, *value))
JOINT_RECORD_BODIES(ConfigurableJoint, zDrive, JointDrive, self->GetDrive(CJ::kZDrive),
                    self->SetDrive(CJ::kZDrive, *value))
JOINT_RECORD_BODIES(ConfigurableJoint, targetRotation, Quaternionf, self->GetTargetRotation(),
                    self->SetTargetRotation(*value))
JOINT_RECORD_BODIES(ConfigurableJoint, targetAngularVelocity, Vector3f, self->GetTargetAngularVelocity(),
                    self->SetTargetAngularVelocity(*value))
JOINT_PLAIN_BODIES(ConfigurableJoint, rotationDriveMode, int, self->GetRotationDriveMode(),
                   self->SetRotationDriveMode(value))
JOINT_RECORD_BODIES(ConfigurableJoint, angularXDrive, JointDrive, self->GetDrive(CJ::kAngularXDrive),
                    self->SetDrive(CJ::kAngularXDrive, *value))
JOINT_RECORD_BODIES(ConfigurableJoint, angularYZDrive, JointDrive, self->GetDrive(CJ::kAngularYZDrive),
                    self->SetDrive(CJ::kAngularYZDrive, *value))
JOINT_RECORD_BODIES(ConfigurableJoint, slerpDrive, JointDrive, self->GetDrive(CJ::kSlerpDrive),
                    self->SetDrive(CJ::kSlerpDrive, *value))
JOINT_PLAIN_BODIES(ConfigurableJoint, projectionMode, int, self->GetProjectionMode(), self->SetProjectionMode(value))
JOINT_PLAIN_BODIES(ConfigurableJoint, projectionDistance, float, self->GetProjectionDistance(),
                   self->SetProjectionDistance(value))
JOINT_PLAIN_BODIES(ConfigurableJoint, projectionAngle, float, self->GetProjectionAngle(),
                   self->SetProjectionAngle(value))
JOINT_PLAIN_BODIES(ConfigurableJoint, configuredInWorldSpace, bool, self->GetConfiguredInWorldSpace(),
                   self->SetConfiguredInWorldSpace(value))

const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Joint", "public partial class Joint"),
    TOLVU_INTERNAL_CALL("get_connectedBody", "public extern Rigidbody connectedBody", Joint_get_connectedBody),
    TOLVU_INTERNAL_CALL("set_connectedBody", "public extern Rigidbody connectedBody", Joint_set_connectedBody),
    JOINT_RECORD_ROWS(Joint, axis, Vector3),
    JOINT_RECORD_ROWS(Joint, anchor, Vector3),
    JOINT_PLAIN_ROWS(Joint, breakForce, float),
    JOINT_PLAIN_ROWS(Joint, breakTorque, float),

    TOLVU_BINDING_TYPE("TolvuEngine.HingeJoint", "public partial class HingeJoint"),
    JOINT_RECORD_ROWS(HingeJoint, motor, JointMotor),
    JOINT_RECORD_ROWS(HingeJoint, limits, JointLimits),
    JOINT_RECORD_ROWS(HingeJoint, spring, JointSpring),
    JOINT_PLAIN_ROWS(HingeJoint, useMotor, bool),
    JOINT_PLAIN_ROWS(HingeJoint, useLimits, bool),
    JOINT_PLAIN_ROWS(HingeJoint, useSpring, bool),
    TOLVU_INTERNAL_CALL("get_velocity", "public extern float velocity", HingeJoint_get_velocity),
    TOLVU_INTERNAL_CALL("get_angle", "public extern float angle", HingeJoint_get_angle),

    TOLVU_BINDING_TYPE("TolvuEngine.SpringJoint", "public partial class SpringJoint"),
    JOINT_PLAIN_ROWS(SpringJoint, spring, float),
    JOINT_PLAIN_ROWS(SpringJoint, damper, float),
    JOINT_PLAIN_ROWS(SpringJoint, minDistance, float),
    JOINT_PLAIN_ROWS(SpringJoint, maxDistance, float),

    TOLVU_BINDING_TYPE("TolvuEngine.CharacterJoint", "public partial class CharacterJoint"),
    JOINT_RECORD_ROWS(CharacterJoint, swingAxis, Vector3),
    JOINT_RECORD_ROWS(CharacterJoint, lowTwistLimit, SoftJointLimit),
    JOINT_RECORD_ROWS(CharacterJoint, highTwistLimit, SoftJointLimit),
    JOINT_RECORD_ROWS(CharacterJoint, swing1Limit, SoftJointLimit),
    JOINT_RECORD_ROWS(CharacterJoint, swing2Limit, SoftJointLimit),
    JOINT_RECORD_ROWS(CharacterJoint, targetRotation, Quaternion),
    JOINT_RECORD_ROWS(CharacterJoint, targetAngularVelocity, Vector3),
    JOINT_RECORD_ROWS(CharacterJoint, rotationDrive, JointDrive),

    TOLVU_BINDING_TYPE("TolvuEngine.ConfigurableJoint", "public partial class ConfigurableJoint"),
    JOINT_RECORD_ROWS(ConfigurableJoint, secondaryAxis, Vector3),
    JOINT_PLAIN_ROWS(ConfigurableJoint, xMotion, ConfigurableJointMotion),
    JOINT_PLAIN_ROWS(ConfigurableJoint, yMotion, ConfigurableJointMotion),
    JOINT_PLAIN_ROWS(ConfigurableJoint, zMotion, ConfigurableJointMotion),
    JOINT_PLAIN_ROWS(ConfigurableJoint, angularXMotion, ConfigurableJointMotion),
    JOINT_PLAIN_ROWS(ConfigurableJoint, angularYMotion, ConfigurableJointMotion),
    JOINT_PLAIN_ROWS(ConfigurableJoint, angularZMotion, ConfigurableJointMotion),
    JOINT_RECORD_ROWS(ConfigurableJoint, linearLimit, SoftJointLimit),
    JOINT_RECORD_ROWS(ConfigurableJoint, lowAngularXLimit, SoftJointLimit),
    JOINT_RECORD_ROWS(ConfigurableJoint, highAngularXLimit, SoftJointLimit),
    JOINT_RECORD_ROWS(ConfigurableJoint, angularYLimit, SoftJointLimit),
    JOINT_RECORD_ROWS(ConfigurableJoint, angularZLimit, SoftJointLimit),
    JOINT_RECORD_ROWS(ConfigurableJoint, targetPosition, Vector3),
    JOINT_RECORD_ROWS(ConfigurableJoint, targetVelocity, Vector3),
    JOINT_RECORD_ROWS(ConfigurableJoint, xDrive, JointDrive),
    JOINT_RECORD_ROWS(ConfigurableJoint, yDrive, JointDrive),
    JOINT_RECORD_ROWS(ConfigurableJoint, zDrive, JointDrive),
    JOINT_RECORD_ROWS(ConfigurableJoint, targetRotation, Quaternion),
    JOINT_RECORD_ROWS(ConfigurableJoint, targetAngularVelocity, Vector3),
    JOINT_PLAIN_ROWS(ConfigurableJoint, rotationDriveMode, RotationDriveMode),
    JOINT_RECORD_ROWS(ConfigurableJoint, angularXDrive, JointDrive),
    JOINT_RECORD_ROWS(ConfigurableJoint, angularYZDrive, JointDrive),
    JOINT_RECORD_ROWS(ConfigurableJoint, slerpDrive, JointDrive),
    JOINT_PLAIN_ROWS(ConfigurableJoint, projectionMode, JointProjectionMode),
    JOINT_PLAIN_ROWS(ConfigurableJoint, projectionDistance, float),
    JOINT_PLAIN_ROWS(ConfigurableJoint, projectionAngle, float),
    JOINT_PLAIN_ROWS(ConfigurableJoint, configuredInWorldSpace, bool),
};
#undef JOINT_PLAIN_BODIES
#undef JOINT_PLAIN_ROWS
#undef JOINT_RECORD_BODIES
#undef JOINT_RECORD_ROWS
}

// Defines GetJointBindings(), whose name must follow the file's name because the build's list
// calls it. It stands outside the unnamed namespace so that other files can link to it, while
// kEntries stays inside and can share its name with the tables of other files. The row count comes
// from sizeof, so kEntries must be a real array and not a pointer. Each type row must stay ahead
// of its calls: the SpringJoint part is 1 type row plus 4 properties of 2 rows, 9 in all.
// Reordering rows also changes the hash that assembly loading compares.
TOLVU_BINDING_TABLE(Joint, kEntries)
