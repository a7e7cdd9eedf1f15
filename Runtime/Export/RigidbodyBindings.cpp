// Internal calls of Rigidbody: each resolves the body and calls its operation. Forces,
// torques, impulses and velocities must be finite (a NaN would spread from the body through
// its contacts into bodies never touched); other values go to the body unchecked (the kit
// reports what it refuses).
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/PhysicsBindingHelpers.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cmath>
#include <initializer_list>

namespace
{
// False for NaN and for both infinities. One bad component is enough: (1, NaN, 0) is refused
// although x and z are fine.
bool IsFiniteVector(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Refuses the call, with an error naming it and the body, when a value is not finite; the
// body is left as it was.
bool CheckFinite(const char* call, const Rigidbody& body, std::initializer_list<Vector3f> vectors,
                 std::initializer_list<float> numbers = {})
{
    // The two lists let one check cover a call's vectors and its plain numbers; numbers may be
    // left out. An empty list leaves the result true.
    bool finite = true;
    for (const Vector3f& v : vectors)
        finite = finite && IsFiniteVector(v);
    for (float f : numbers)
        finite = finite && std::isfinite(f);
    // One message per call, however many values are bad. The call name lands after "Rigidbody.",
    // so "velocity" reads as "Rigidbody.velocity"; the body is passed along as the object the
    // error concerns.
    if (!finite)
        ErrorStringObject(Format("Rigidbody.%s of \"%s\" was given a value that is not finite (NaN or infinity); the "
                                 "call is refused and the body is unchanged.",
                                 call, body.GetName()),
                          &body);
    // The setters and force calls below use this as their guard: the body is reached only on true,
    // so a refused call cannot change it halfway.
    return finite;
}

// The vector goes back through a pointer to the script's own variable (out in the table), so it is
// written on every call.
void Rigidbody_INTERNAL_get_velocity(StrictObject<Rigidbody> self, Vector3f* value) { *value = self->GetVelocity(); }
void Rigidbody_INTERNAL_set_velocity(StrictObject<Rigidbody> self, Vector3f* value)
{
    // On a refused value the old velocity stays. The error names the property as scripts know it,
    // not the INTERNAL_ function.
    if (CheckFinite("velocity", *self, {*value}))
        self->SetVelocity(*value);
}
// Written through the pointer like the linear velocity; the value is passed on in whatever unit
// the body reports.
void Rigidbody_INTERNAL_get_angularVelocity(StrictObject<Rigidbody> self, Vector3f* value)
{
    *value = self->GetAngularVelocity();
}
void Rigidbody_INTERNAL_set_angularVelocity(StrictObject<Rigidbody> self, Vector3f* value)
{
    // Checks for finite components only. A large but finite value goes through, and any limit,
    // such as the one set by maxAngularVelocity, is the body's concern.
    if (CheckFinite("angularVelocity", *self, {*value}))
        self->SetAngularVelocity(*value);
}
// Plain numbers travel by value, so this getter and its like return the result instead of filling
// a pointer.
float Rigidbody_get_drag(StrictObject<Rigidbody> self) { return self->GetDrag(); }
// No finite check, and no range check either: a negative, infinite or NaN drag reaches SetDrag as
// given.
void Rigidbody_set_drag(StrictObject<Rigidbody> self, float value) { self->SetDrag(value); }
float Rigidbody_get_angularDrag(StrictObject<Rigidbody> self) { return self->GetAngularDrag(); }
// Kept apart from the linear drag: neither setter touches the other value here. It too is passed
// on unchecked.
void Rigidbody_set_angularDrag(StrictObject<Rigidbody> self, float value) { self->SetAngularDrag(value); }
float Rigidbody_get_mass(StrictObject<Rigidbody> self) { return self->GetMass(); }
// Zero and negative masses are not filtered at this level; SetMass receives them and decides.
void Rigidbody_set_mass(StrictObject<Rigidbody> self, float value) { self->SetMass(value); }
// Write-only for scripts: the table has no getter for a density. It is declared static with the
// body as an explicit first parameter, yet the native argument order is the same as for an
// instance call.
void Rigidbody_INTERNAL_CALL_SetDensity(StrictObject<Rigidbody> self, float density) { self->SetDensity(density); }
bool Rigidbody_get_useGravity(StrictObject<Rigidbody> self) { return self->GetUseGravity(); }
// Only passes the flag on; whether a sleeping body reacts to it is up to SetUseGravity.
void Rigidbody_set_useGravity(StrictObject<Rigidbody> self, bool value) { self->SetUseGravity(value); }
bool Rigidbody_get_isKinematic(StrictObject<Rigidbody> self) { return self->GetIsKinematic(); }
// The switch is left to the body entirely; no velocity is cleared or saved around it here.
void Rigidbody_set_isKinematic(StrictObject<Rigidbody> self, bool value) { self->SetIsKinematic(value); }
bool Rigidbody_get_freezeRotation(StrictObject<Rigidbody> self) { return self->GetFreezeRotation(); }
// Has its own setter in the body beside SetConstraints. Any link between this flag and the
// constraints value is kept there, not in these bindings.
void Rigidbody_set_freezeRotation(StrictObject<Rigidbody> self, bool value) { self->SetFreezeRotation(value); }
// Scripts see the enum RigidbodyConstraints; it crosses as its integer value, so the numbers of
// the script enum and the native ones must agree.
int Rigidbody_get_constraints(StrictObject<Rigidbody> self) { return self->GetConstraints(); }
// The integer is not tested against the enum, so a script that casts an arbitrary number sends it
// as far as SetConstraints.
void Rigidbody_set_constraints(StrictObject<Rigidbody> self, int value) { self->SetConstraints(value); }
// Another enum carried as an int, CollisionDetectionMode in the table; the return type here must
// keep the width of that enum.
int Rigidbody_get_collisionDetectionMode(StrictObject<Rigidbody> self) { return self->GetCollisionDetectionMode(); }
void Rigidbody_set_collisionDetectionMode(StrictObject<Rigidbody> self, int value)
{
    // Passed on without a range test, as with the constraints.
    self->SetCollisionDetectionMode(value);
}
void Rigidbody_INTERNAL_CALL_AddForce(StrictObject<Rigidbody> self, Vector3f* force, int mode)
{
    // Only the force is checked. The mode is ForceMode on the script side and goes on as a plain
    // integer, with unknown values left to AddForce.
    if (CheckFinite("AddForce", *self, {*force}))
        self->AddForce(*force, mode);
}
void Rigidbody_INTERNAL_CALL_AddRelativeForce(StrictObject<Rigidbody> self, Vector3f* force, int mode)
{
    // The vector is not turned into world space here; AddRelativeForce gets it as the script gave
    // it. The check holds regardless of the frame, since a rotation does not make a NaN finite.
    if (CheckFinite("AddRelativeForce", *self, {*force}))
        self->AddRelativeForce(*force, mode);
}
void Rigidbody_INTERNAL_CALL_AddTorque(StrictObject<Rigidbody> self, Vector3f* torque, int mode)
{
    // A torque is held to the same rule as a force: a NaN would stay in the angular velocity and
    // spread from there.
    if (CheckFinite("AddTorque", *self, {*torque}))
        self->AddTorque(*torque, mode);
}
void Rigidbody_INTERNAL_CALL_AddRelativeTorque(StrictObject<Rigidbody> self, Vector3f* torque, int mode)
{
    // Differs from AddTorque in the body method called, so the choice of frame rests on that call;
    // swapping the two would still compile, as the signatures are alike.
    if (CheckFinite("AddRelativeTorque", *self, {*torque}))
        self->AddRelativeTorque(*torque, mode);
}
void Rigidbody_INTERNAL_CALL_AddForceAtPosition(StrictObject<Rigidbody> self, Vector3f* force, Vector3f* position,
                                                int mode)
{
    // The position is checked together with the force: the turning effect depends on both, so a
    // finite force at a NaN point would still spoil the body's rotation.
    if (CheckFinite("AddForceAtPosition", *self, {*force, *position}))
        self->AddForceAtPosition(*force, *position, mode);
}
void Rigidbody_INTERNAL_CALL_AddExplosionForce(StrictObject<Rigidbody> self, float force, Vector3f* position,
                                               float radius, float upwardsModifier, int mode)
{
    // All four values enter the check, the three numbers through the second list. An infinite
    // radius is therefore refused and cannot serve as "no limit"; zero or negative values are
    // finite and pass through to the body.
    if (CheckFinite("AddExplosionForce", *self, {*position}, {force, radius, upwardsModifier}))
        self->AddExplosionForce(force, *position, radius, upwardsModifier, mode);
}
Vector3f Rigidbody_INTERNAL_CALL_ClosestPointOnBounds(StrictObject<Rigidbody> self, Vector3f* position)
{
    // The body's method also reports the squared distance, which the script call has no place for;
    // the local takes it and is dropped.
    float squaredDistance = 0;
    // The point is returned by value, as the table declares, unlike the property getters with
    // their out pointer. The given position is not checked: a query leaves no bad value behind in
    // the velocities.
    return self->ClosestPointOnBounds(*position, squaredDistance);
}
Vector3f Rigidbody_INTERNAL_CALL_GetRelativePointVelocity(StrictObject<Rigidbody> self, Vector3f* relativePoint)
{
    // The point stays in the body's own frame; converting it is the work of
    // GetRelativePointVelocity. Mixing this up with the call below gives a plausible but different
    // velocity whenever the body is moved or turned.
    return self->GetRelativePointVelocity(*relativePoint);
}
Vector3f Rigidbody_INTERNAL_CALL_GetPointVelocity(StrictObject<Rigidbody> self, Vector3f* worldPoint)
{
    // Takes a world-space point, as the parameter name in the table says. It reads from the body
    // and applies nothing to it.
    return self->GetPointVelocity(*worldPoint);
}
// Pairs with the setter below; the world-space variant is a separate property.
void Rigidbody_INTERNAL_get_centerOfMass(StrictObject<Rigidbody> self, Vector3f* value)
{
    *value = self->GetCenterOfMass();
}
void Rigidbody_INTERNAL_set_centerOfMass(StrictObject<Rigidbody> self, Vector3f* value)
{
    // Not among the values checked for being finite: the vector goes to the body as it is.
    self->SetCenterOfMass(*value);
}
// Read-only for scripts: the table has no setter for it, and a change has to go through
// centerOfMass.
void Rigidbody_INTERNAL_get_worldCenterOfMass(StrictObject<Rigidbody> self, Vector3f* value)
{
    *value = self->GetWorldCenterOfMass();
}
// A rotation crosses as a quaternion of four floats. The pointer must match the script's
// Quaternion in layout, since the whole struct is written through it.
void Rigidbody_INTERNAL_get_inertiaTensorRotation(StrictObject<Rigidbody> self, Quaternionf* value)
{
    *value = self->GetInertiaTensorRotation();
}
void Rigidbody_INTERNAL_set_inertiaTensorRotation(StrictObject<Rigidbody> self, Quaternionf* value)
{
    // The quaternion is neither normalised nor checked here; SetInertiaTensorRotation gets the
    // script's exact components.
    self->SetInertiaTensorRotation(*value);
}
// Three numbers, not a matrix: the tensor is given along its own axes, and inertiaTensorRotation
// says how those axes are turned. The two belong together when a script copies them from one body
// to another.
void Rigidbody_INTERNAL_get_inertiaTensor(StrictObject<Rigidbody> self, Vector3f* value)
{
    *value = self->GetInertiaTensor();
}
void Rigidbody_INTERNAL_set_inertiaTensor(StrictObject<Rigidbody> self, Vector3f* value)
{
    // Set without touching the rotation of the tensor, so a script that wants both has to make
    // both calls. Zero components are not filtered here.
    self->SetInertiaTensor(*value);
}
bool Rigidbody_get_detectCollisions(StrictObject<Rigidbody> self) { return self->GetDetectCollisions(); }
// A flag of the body, not of its colliders: the call names no collider and changes none here.
void Rigidbody_set_detectCollisions(StrictObject<Rigidbody> self, bool value) { self->SetDetectCollisions(value); }
bool Rigidbody_get_useConeFriction(StrictObject<Rigidbody> self) { return self->GetUseConeFriction(); }
// Handed on as it is; this layer attaches no other effect to the flag.
void Rigidbody_set_useConeFriction(StrictObject<Rigidbody> self, bool value) { self->SetUseConeFriction(value); }
// Read from the body, not from a transform, so a script that needs the body's own state gets it
// here.
void Rigidbody_INTERNAL_get_position(StrictObject<Rigidbody> self, Vector3f* value) { *value = self->GetPosition(); }
// Unlike the velocity setter this one has no finite check, so the components reach SetPosition as
// given.
void Rigidbody_INTERNAL_set_position(StrictObject<Rigidbody> self, Vector3f* value) { self->SetPosition(*value); }
void Rigidbody_INTERNAL_get_rotation(StrictObject<Rigidbody> self, Quaternionf* value) { *value = self->GetRotation(); }
// The quaternion is not normalised on the way, the same as for the inertia tensor's rotation.
void Rigidbody_INTERNAL_set_rotation(StrictObject<Rigidbody> self, Quaternionf* value) { self->SetRotation(*value); }
void Rigidbody_INTERNAL_CALL_MovePosition(StrictObject<Rigidbody> self, Vector3f* position)
{
    // A different body call from the position setter. The two must not be merged, though both take
    // one point: the body offers them as separate operations.
    self->MovePosition(*position);
}
void Rigidbody_INTERNAL_CALL_MoveRotation(StrictObject<Rigidbody> self, Quaternionf* rotation)
{
    // The counterpart for rotations, separate from the rotation setter for the same reason; the
    // quaternion goes on as given.
    self->MoveRotation(*rotation);
}
int Rigidbody_get_interpolation(StrictObject<Rigidbody> self) { return self->GetInterpolation(); }
// RigidbodyInterpolation on the script side, passed as its number and not tested for range.
void Rigidbody_set_interpolation(StrictObject<Rigidbody> self, int value) { self->SetInterpolation(value); }
// Sleep, IsSleeping and WakeUp are static in the table with the body as a parameter; the native
// side still gets it as self.
void Rigidbody_INTERNAL_CALL_Sleep(StrictObject<Rigidbody> self) { self->Sleep(); }
// Asks the body anew on each call; no sleep state is kept in the bindings.
bool Rigidbody_INTERNAL_CALL_IsSleeping(StrictObject<Rigidbody> self) { return self->IsSleeping(); }
void Rigidbody_INTERNAL_CALL_WakeUp(StrictObject<Rigidbody> self) { self->WakeUp(); }
int Rigidbody_get_solverIterationCount(StrictObject<Rigidbody> self) { return self->GetSolverIterationCount(); }
void Rigidbody_set_solverIterationCount(StrictObject<Rigidbody> self, int value)
{
    // A count for this one body. Zero or a negative number is not caught here.
    self->SetSolverIterationCount(value);
}
float Rigidbody_get_sleepVelocity(StrictObject<Rigidbody> self) { return self->GetSleepVelocity(); }
// The threshold for linear motion; the angular one is a separate value with its own setter, and
// changing one leaves the other as it was.
void Rigidbody_set_sleepVelocity(StrictObject<Rigidbody> self, float value) { self->SetSleepVelocity(value); }
float Rigidbody_get_sleepAngularVelocity(StrictObject<Rigidbody> self) { return self->GetSleepAngularVelocity(); }
void Rigidbody_set_sleepAngularVelocity(StrictObject<Rigidbody> self, float value)
{
    // Passed on unchecked, like the linear threshold.
    self->SetSleepAngularVelocity(value);
}
float Rigidbody_get_maxAngularVelocity(StrictObject<Rigidbody> self) { return self->GetMaxAngularVelocity(); }
// Sets the limit alone; the binding does not clamp the present angular velocity itself.
void Rigidbody_set_maxAngularVelocity(StrictObject<Rigidbody> self, float value) { self->SetMaxAngularVelocity(value); }
bool Rigidbody_INTERNAL_CALL_SweepTest(StrictObject<Rigidbody> self, Vector3f* direction, RaycastHit* hit,
                                       float distance)
{
    // Cleared before anything can fail: the script's hit is an out value, and on both false
    // returns below it must not show a collider left in that memory.
    hit->collider = nullptr;
    Vector3f unit;
    // A direction that cannot be made into a unit vector, such as zero, counts as a miss: false,
    // without an error.
    if (!UnitDirection(*direction, unit))
        return false;
    // The body receives the unit vector, so the length of the script's direction does not scale
    // the sweep. For (0, 0, 5) and distance 2 it reaches 2 units, not 10.
    if (!self->SweepTest(unit, distance, *hit))
        return false;
    // The body has filled in a native collider, which a script cannot use; it has to become the
    // managed reference before the hit goes back. Done on a hit only, as a miss has no collider to
    // convert.
    ConvertHitColliderToManaged(*hit);
    return true;
}
MonoArray* Rigidbody_INTERNAL_CALL_SweepTestAll(StrictObject<Rigidbody> self, Vector3f* direction, float distance)
{
    Vector3f unit;
    // The same rule as in SweepTest, but the answer is an empty array, so a script can loop over
    // the result without a null test.
    if (!UnitDirection(*direction, unit))
        return HitsToManagedArray({});
    // The hits go back in the order the body delivers them; no sorting happens here. The
    // single-hit call converts its collider itself, while here the helper builds the whole managed
    // result.
    return HitsToManagedArray(self->SweepTestAll(unit, distance));
}

// Scripts bind by these names and declarations, so a renamed native function needs only its last
// column changed, while a changed signature needs both. Vectors and quaternions cross as ref or
// out and arrive as pointers; enums such as ForceMode arrive as int. Rows with INTERNAL_CALL_ are
// static and name the body explicitly, the others are instance members; both reach a function
// whose first parameter is self.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Rigidbody", "public partial class Rigidbody"),
    TOLVU_INTERNAL_CALL("INTERNAL_get_velocity", "private extern void INTERNAL_get_velocity(out Vector3 value)",
                        Rigidbody_INTERNAL_get_velocity),
    TOLVU_INTERNAL_CALL("INTERNAL_set_velocity", "private extern void INTERNAL_set_velocity(ref Vector3 value)",
                        Rigidbody_INTERNAL_set_velocity),
    TOLVU_INTERNAL_CALL("INTERNAL_get_angularVelocity",
                        "private extern void INTERNAL_get_angularVelocity(out Vector3 value)",
                        Rigidbody_INTERNAL_get_angularVelocity),
    TOLVU_INTERNAL_CALL("INTERNAL_set_angularVelocity",
                        "private extern void INTERNAL_set_angularVelocity(ref Vector3 value)",
                        Rigidbody_INTERNAL_set_angularVelocity),
    TOLVU_INTERNAL_CALL("get_drag", "public extern float drag", Rigidbody_get_drag),
    TOLVU_INTERNAL_CALL("set_drag", "public extern float drag", Rigidbody_set_drag),
    TOLVU_INTERNAL_CALL("get_angularDrag", "public extern float angularDrag", Rigidbody_get_angularDrag),
    TOLVU_INTERNAL_CALL("set_angularDrag", "public extern float angularDrag", Rigidbody_set_angularDrag),
    TOLVU_INTERNAL_CALL("get_mass", "public extern float mass", Rigidbody_get_mass),
    TOLVU_INTERNAL_CALL("set_mass", "public extern float mass", Rigidbody_set_mass),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SetDensity",
                        "private static extern void INTERNAL_CALL_SetDensity(Rigidbody self, float density)",
                        Rigidbody_INTERNAL_CALL_SetDensity),
    TOLVU_INTERNAL_CALL("get_useGravity", "public extern bool useGravity", Rigidbody_get_useGravity),
    TOLVU_INTERNAL_CALL("set_useGravity", "public extern bool useGravity", Rigidbody_set_useGravity),
    TOLVU_INTERNAL_CALL("get_isKinematic", "public extern bool isKinematic", Rigidbody_get_isKinematic),
    TOLVU_INTERNAL_CALL("set_isKinematic", "public extern bool isKinematic", Rigidbody_set_isKinematic),
    TOLVU_INTERNAL_CALL("get_freezeRotation", "public extern bool freezeRotation", Rigidbody_get_freezeRotation),
    TOLVU_INTERNAL_CALL("set_freezeRotation", "public extern bool freezeRotation", Rigidbody_set_freezeRotation),
    TOLVU_INTERNAL_CALL("get_constraints", "public extern RigidbodyConstraints constraints", Rigidbody_get_constraints),
    TOLVU_INTERNAL_CALL("set_constraints", "public extern RigidbodyConstraints constraints", Rigidbody_set_constraints),
    TOLVU_INTERNAL_CALL("get_collisionDetectionMode", "public extern CollisionDetectionMode collisionDetectionMode",
                        Rigidbody_get_collisionDetectionMode),
    TOLVU_INTERNAL_CALL("set_collisionDetectionMode", "public extern CollisionDetectionMode collisionDetectionMode",
                        Rigidbody_set_collisionDetectionMode),
    TOLVU_INTERNAL_CALL(
        "INTERNAL_CALL_AddForce",
        "private static extern void INTERNAL_CALL_AddForce(Rigidbody self, ref Vector3 force, ForceMode mode)",
        Rigidbody_INTERNAL_CALL_AddForce),
    TOLVU_INTERNAL_CALL(
        "INTERNAL_CALL_AddRelativeForce",
        "private static extern void INTERNAL_CALL_AddRelativeForce(Rigidbody self, ref Vector3 force, ForceMode mode)",
        Rigidbody_INTERNAL_CALL_AddRelativeForce),
    TOLVU_INTERNAL_CALL(
        "INTERNAL_CALL_AddTorque",
        "private static extern void INTERNAL_CALL_AddTorque(Rigidbody self, ref Vector3 torque, ForceMode mode)",
        Rigidbody_INTERNAL_CALL_AddTorque),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_AddRelativeTorque",
                        "private static extern void INTERNAL_CALL_AddRelativeTorque(Rigidbody self, ref Vector3 "
                        "torque, ForceMode mode)",
                        Rigidbody_INTERNAL_CALL_AddRelativeTorque),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_AddForceAtPosition",
                        "private static extern void INTERNAL_CALL_AddForceAtPosition(Rigidbody self, ref Vector3 "
                        "force, ref Vector3 position, ForceMode mode)",
                        Rigidbody_INTERNAL_CALL_AddForceAtPosition),
    TOLVU_INTERNAL_CALL(
        "INTERNAL_CALL_AddExplosionForce",
        "private static extern void INTERNAL_CALL_AddExplosionForce(Rigidbody self, float explosionForce, ref Vector3 "
        "explosionPosition, float explosionRadius, float upwardsModifier, ForceMode mode)",
        Rigidbody_INTERNAL_CALL_AddExplosionForce),
    TOLVU_INTERNAL_CALL(
        "INTERNAL_CALL_ClosestPointOnBounds",
        "private static extern Vector3 INTERNAL_CALL_ClosestPointOnBounds(Rigidbody self, ref Vector3 position)",
        Rigidbody_INTERNAL_CALL_ClosestPointOnBounds),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_GetRelativePointVelocity",
                        "private static extern Vector3 INTERNAL_CALL_GetRelativePointVelocity(Rigidbody self, ref "
                        "Vector3 relativePoint)",
                        Rigidbody_INTERNAL_CALL_GetRelativePointVelocity),
    TOLVU_INTERNAL_CALL(
        "INTERNAL_CALL_GetPointVelocity",
        "private static extern Vector3 INTERNAL_CALL_GetPointVelocity(Rigidbody self, ref Vector3 worldPoint)",
        Rigidbody_INTERNAL_CALL_GetPointVelocity),
    TOLVU_INTERNAL_CALL("INTERNAL_get_centerOfMass", "private extern void INTERNAL_get_centerOfMass(out Vector3 value)",
                        Rigidbody_INTERNAL_get_centerOfMass),
    TOLVU_INTERNAL_CALL("INTERNAL_set_centerOfMass", "private extern void INTERNAL_set_centerOfMass(ref Vector3 value)",
                        Rigidbody_INTERNAL_set_centerOfMass),
    TOLVU_INTERNAL_CALL("INTERNAL_get_worldCenterOfMass",
                        "private extern void INTERNAL_get_worldCenterOfMass(out Vector3 value)",
                        Rigidbody_INTERNAL_get_worldCenterOfMass),
    TOLVU_INTERNAL_CALL("INTERNAL_get_inertiaTensorRotation",
                        "private extern void INTERNAL_get_inertiaTensorRotation(out Quaternion value)",
                        Rigidbody_INTERNAL_get_inertiaTensorRotation),
    TOLVU_INTERNAL_CALL("INTERNAL_set_inertiaTensorRotation",
                        "private extern void INTERNAL_set_inertiaTensorRotation(ref Quaternion value)",
                        Rigidbody_INTERNAL_set_inertiaTensorRotation),
    TOLVU_INTERNAL_CALL("INTERNAL_get_inertiaTensor",
                        "private extern void INTERNAL_get_inertiaTensor(out Vector3 value)",
                        Rigidbody_INTERNAL_get_inertiaTensor),
    TOLVU_INTERNAL_CALL("INTERNAL_set_inertiaTensor",
                        "private extern void INTERNAL_set_inertiaTensor(ref Vector3 value)",
                        Rigidbody_INTERNAL_set_inertiaTensor),
    TOLVU_INTERNAL_CALL("get_detectCollisions", "public extern bool detectCollisions", Rigidbody_get_detectCollisions),
    TOLVU_INTERNAL_CALL("set_detectCollisions", "public extern bool detectCollisions", Rigidbody_set_detectCollisions),
    TOLVU_INTERNAL_CALL("get_useConeFriction", "public extern bool useConeFriction", Rigidbody_get_useConeFriction),
    TOLVU_INTERNAL_CALL("set_useConeFriction", "public extern bool useConeFriction", Rigidbody_set_useConeFriction),
    TOLVU_INTERNAL_CALL("INTERNAL_get_position", "private extern void INTERNAL_get_position(out Vector3 value)",
                        Rigidbody_INTERNAL_get_position),
    TOLVU_INTERNAL_CALL("INTERNAL_set_position", "private extern void INTERNAL_set_position(ref Vector3 value)",
                        Rigidbody_INTERNAL_set_position),
    TOLVU_INTERNAL_CALL("INTERNAL_get_rotation", "private extern void INTERNAL_get_rotation(out Quaternion value)",
                        Rigidbody_INTERNAL_get_rotation),
    TOLVU_INTERNAL_CALL("INTERNAL_set_rotation", "private extern void INTERNAL_set_rotation(ref Quaternion value)",
                        Rigidbody_INTERNAL_set_rotation),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_MovePosition",
                        "private static extern void INTERNAL_CALL_MovePosition(Rigidbody self, ref Vector3 position)",
                        Rigidbody_INTERNAL_CALL_MovePosition),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_MoveRotation",
                        "private static extern void INTERNAL_CALL_MoveRotation(Rigidbody self, ref Quaternion rot)",
                        Rigidbody_INTERNAL_CALL_MoveRotation),
    TOLVU_INTERNAL_CALL("get_interpolation", "public extern RigidbodyInterpolation interpolation",
                        Rigidbody_get_interpolation),
    TOLVU_INTERNAL_CALL("set_interpolation", "public extern RigidbodyInterpolation interpolation",
                        Rigidbody_set_interpolation),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Sleep", "private static extern void INTERNAL_CALL_Sleep(Rigidbody self)",
                        Rigidbody_INTERNAL_CALL_Sleep),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_IsSleeping",
                        "private static extern bool INTERNAL_CALL_IsSleeping(Rigidbody self)",
                        Rigidbody_INTERNAL_CALL_IsSleeping),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_WakeUp", "private static extern void INTERNAL_CALL_WakeUp(Rigidbody self)",
                        Rigidbody_INTERNAL_CALL_WakeUp),
    TOLVU_INTERNAL_CALL("get_solverIterationCount", "public extern int solverIterationCount",
                        Rigidbody_get_solverIterationCount),
    TOLVU_INTERNAL_CALL("set_solverIterationCount", "public extern int solverIterationCount",
                        Rigidbody_set_solverIterationCount),
    TOLVU_INTERNAL_CALL("get_sleepVelocity", "public extern float sleepVelocity", Rigidbody_get_sleepVelocity),
    TOLVU_INTERNAL_CALL("set_sleepVelocity", "public extern float sleepVelocity", Rigidbody_set_sleepVelocity),
    TOLVU_INTERNAL_CALL("get_sleepAngularVelocity", "public extern float sleepAngularVelocity",
                        Rigidbody_get_sleepAngularVelocity),
    TOLVU_INTERNAL_CALL("set_sleepAngularVelocity", "public extern float sleepAngularVelocity",
                        Rigidbody_set_sleepAngularVelocity),
    TOLVU_INTERNAL_CALL("get_maxAngularVelocity", "public extern float maxAngularVelocity",
                        Rigidbody_get_maxAngularVelocity),
    TOLVU_INTERNAL_CALL("set_maxAngularVelocity", "public extern float maxAngularVelocity",
                        Rigidbody_set_maxAngularVelocity),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SweepTest",
                        "private static extern bool INTERNAL_CALL_SweepTest(Rigidbody self, ref Vector3 direction, out "
                        "RaycastHit hitInfo, float distance)",
                        Rigidbody_INTERNAL_CALL_SweepTest),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SweepTestAll",
                        "private static extern RaycastHit[] INTERNAL_CALL_SweepTestAll(Rigidbody self, ref Vector3 "
                        "direction, float distance)",
                        Rigidbody_INTERNAL_CALL_SweepTestAll),
};
} // namespace

TOLVU_BINDING_TABLE(Rigidbody, kEntries)
