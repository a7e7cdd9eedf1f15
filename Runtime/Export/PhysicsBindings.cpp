// Internal calls of Physics and RaycastHit.
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastTexCoord.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/PhysicsBindingHelpers.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>

// After this call hit.collider holds a managed reference in a field still typed as an engine
// collider. It must not be dereferenced as a Collider or converted a second time; the record is
// then only fit to be returned to the script.
void ConvertHitColliderToManaged(RaycastHit& hit)
{
    // The engine pointer has to be read before the copy below overwrites it in place.
    MonoObject* managed = NativeObjectToManaged(hit.collider);
    // The managed record's reference sits where the engine collider was.
    std::memcpy(&hit.collider, &managed, sizeof(managed));
}

// The block copy depends on the native and managed records having the same layout and size. Any
// field added to one RaycastHit has to be added to the other at the same place.
MonoArray* HitsToManagedArray(const std::vector<RaycastHit>& hits)
{
    // The element class is looked up by name on each call, so renaming the managed struct or its
    // namespace would break the lookup at run time and not at compile time.
    MonoClass* hitClass = mono_class_from_name(GetMonoManager().GetEngineImage(), "TolvuEngine", "RaycastHit");
    MonoArray* array = mono_array_new(mono_domain_get(), hitClass, hits.size());
    // An empty result ends here with an array of length 0, before the address of an element that
    // does not exist is taken.
    if (hits.empty())
        return array;
    // RaycastHit is a value type, so the elements lie inline in the array, one every
    // sizeof(RaycastHit) bytes, and can be addressed as a native array.
    RaycastHit* elements = reinterpret_cast<RaycastHit*>(mono_array_addr_with_size(array, sizeof(RaycastHit), 0));
    // This must come before the loop. Copying afterwards would put the engine pointers back over
    // the managed references.
    std::memcpy(static_cast<void*>(elements), hits.data(), hits.size() * sizeof(RaycastHit));
    for (size_t i = 0; i < hits.size(); ++i)
    {
        // Reads the collider from the source vector, which still holds engine pointers, and not
        // from the array being rewritten.
        MonoObject* managed = NativeObjectToManaged(hits[i].collider);
        // A reference stored inside a heap object has to be reported to the garbage collector,
        // which a plain assignment would not do. For 3 hits there is one block copy and then 3
        // such stores.
        mono_gc_wbarrier_generic_store(reinterpret_cast<void*>(&elements[i].collider), managed);
    }
    return array;
}

// Shared by the ray and capsule queries. The output is written only on success, so a caller must
// not use it after false.
bool UnitDirection(const Vector3f& direction, Vector3f& unit)
{
    // For (0, 3, 4) the length is 5 and the result (0, 0.6, 0.8).
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Also keeps the division below from dividing by zero. A vector such as (0, 0, 0.000001) is
    // refused, while (0, 0, 0.001) is accepted and scaled to (0, 0, 1).
    if (length <= 1e-5f)
        return false;
    unit = direction / length;
    return true;
}

namespace
{

// The physics settings are global, so these functions take no object and go to the one physics
// manager on each call. The vector uses a pointer to fit the out and ref parameters of the managed
// declarations.
void Physics_INTERNAL_get_gravity(Vector3f* value) { *value = GetPhysicsManager().GetGravity(); }
void Physics_INTERNAL_set_gravity(Vector3f* value) { GetPhysicsManager().SetGravity(*value); }
float Physics_get_minPenetrationForPenalty() { return GetPhysicsManager().GetMinPenetrationForPenalty(); }
// This and the setters that follow pass the number on unchanged; any limit is up to the manager.
void Physics_set_minPenetrationForPenalty(float value) { GetPhysicsManager().SetMinPenetrationForPenalty(value); }
float Physics_get_bounceThreshold() { return GetPhysicsManager().GetBounceThreshold(); }
void Physics_set_bounceThreshold(float value) { GetPhysicsManager().SetBounceThreshold(value); }
float Physics_get_sleepVelocity() { return GetPhysicsManager().GetSleepVelocity(); }
void Physics_set_sleepVelocity(float value) { GetPhysicsManager().SetSleepVelocity(value); }
float Physics_get_sleepAngularVelocity() { return GetPhysicsManager().GetSleepAngularVelocity(); }
void Physics_set_sleepAngularVelocity(float value) { GetPhysicsManager().SetSleepAngularVelocity(value); }
float Physics_get_maxAngularVelocity() { return GetPhysicsManager().GetMaxAngularVelocity(); }
void Physics_set_maxAngularVelocity(float value) { GetPhysicsManager().SetMaxAngularVelocity(value); }
int Physics_get_solverIterationCount() { return GetPhysicsManager().GetSolverIterationCount(); }
void Physics_set_solverIterationCount(int value) { GetPhysicsManager().SetSolverIterationCount(value); }
// The property has no setting behind it: it reads as 0 whatever was assigned, and the setter
// ignores its argument. Both stay in the table so that scripts using the property still find their
// calls.
float Physics_get_penetrationPenaltyForce() { return 0; }
void Physics_set_penetrationPenaltyForce(float) {}

// Casts a ray and returns the hit through the script's out parameter. The record has two states:
// an engine collider while the manager fills it, and a managed object once the conversion has run.
bool Physics_INTERNAL_CALL_Internal_Raycast(Vector3f* origin, Vector3f* direction, RaycastHit* hit, float distance,
                                            int layerMask)
{
    // Cleared first because a refused direction returns before the manager writes anything, and
    // the script would otherwise receive whatever the memory held as an object reference.
    hit->collider = nullptr;
    Vector3f unit;
    if (!UnitDirection(*direction, unit))
        return false;
    // The direction has unit length here, so distance is a length in world units whatever the
    // script passed: direction (0, 0, 10) with distance 5 reaches 5 units and not 50.
    if (!GetPhysicsManager().Raycast(Ray(*origin, unit), distance, *hit, layerMask))
        return false;
    // Runs only for a hit, and exactly once, since the function replaces the pointer in place.
    ConvertHitColliderToManaged(*hit);
    return true;
}

// Follows the steps of Internal_Raycast, with a capsule given by two points and a radius in place
// of the ray's origin. Changes to how the hit record is cleared or converted belong in both.
bool Physics_INTERNAL_CALL_Internal_CapsuleCast(Vector3f* point1, Vector3f* point2, float radius, Vector3f* direction,
                                                RaycastHit* hit, float distance, int layerMask)
{
    // Needed for the same reason as in Internal_Raycast: the early return must not leave an
    // undefined reference in the record.
    hit->collider = nullptr;
    Vector3f unit;
    if (!UnitDirection(*direction, unit))
        return false;
    if (!GetPhysicsManager().CapsuleCast(*point1, *point2, radius, unit, distance, *hit, layerMask))
        return false;
    ConvertHitColliderToManaged(*hit);
    return true;
}

// Answers only whether something is hit. No record is involved, so there is nothing to clear or
// convert, and a direction that is too short simply counts as no hit.
bool Physics_INTERNAL_CALL_Internal_RaycastTest(Vector3f* origin, Vector3f* direction, float distance, int layerMask)
{
    Vector3f unit;
    if (!UnitDirection(*direction, unit))
        return false;
    return GetPhysicsManager().RaycastAny(Ray(*origin, unit), distance, layerMask);
}

// Returns all hits as a managed array. A refused direction gives an empty array and not null, so a
// script can loop over the result without a check.
MonoArray* Physics_INTERNAL_CALL_RaycastAll(Vector3f* origin, Vector3f* direction, float distance, int layerMask)
{
    Vector3f unit;
    if (!UnitDirection(*direction, unit))
        return HitsToManagedArray({});
    // The vector returned by the manager holds engine colliders; HitsToManagedArray reads them
    // during this statement and the array keeps none of them.
    return HitsToManagedArray(GetPhysicsManager().RaycastAll(Ray(*origin, unit), distance, layerMask));
}

// The capsule version of RaycastAll, with the same empty array for a refused direction.
MonoArray* Physics_INTERNAL_CALL_CapsuleCastAll(Vector3f* point1, Vector3f* point2, float radius, Vector3f* direction,
                                                float distance, int layerMask)
{
    Vector3f unit;
    if (!UnitDirection(*direction, unit))
        return HitsToManagedArray({});
    return HitsToManagedArray(
        GetPhysicsManager().CapsuleCastAll(*point1, *point2, radius, unit, distance, layerMask));
}

// Returns the colliders themselves and not hit records. A sphere test has no direction, so there
// is no UnitDirection step and no refusal.
MonoArray* Physics_INTERNAL_CALL_OverlapSphere(Vector3f* position, float radius, int layerMask)
{
    // Bound by reference to avoid copying the list; it is only needed until the loop below has
    // finished.
    const std::vector<Collider*>& colliders = GetPhysicsManager().OverlapSphere(*position, radius, layerMask);
    // The elements are references typed as the base Collider, so objects of derived classes such
    // as mesh colliders fit in too. They are stored one at a time with mono_array_setref, which
    // informs the garbage collector; a block copy like that for hits would not suit an array of
    // plain references.
    MonoArray* array = mono_array_new(mono_domain_get(), ClassIDToManagedClass(ClassID(Collider)), colliders.size());
    for (size_t i = 0; i < colliders.size(); ++i)
        mono_array_setref(array, i, NativeObjectToManaged(colliders[i]));
    return array;
}

// Yes-or-no form of OverlapSphere, which spares building an array when the script only needs to
// know whether the space is occupied.
bool Physics_INTERNAL_CALL_CheckSphere(Vector3f* position, float radius, int layerMask)
{
    return GetPhysicsManager().CheckSphere(*position, radius, layerMask);
}

// The capsule is given by its start and end points and a radius, passed on unchanged. Nothing is
// normalised, as the points are positions and not a direction.
bool Physics_INTERNAL_CALL_CheckCapsule(Vector3f* start, Vector3f* end, float radius, int layerMask)
{
    return GetPhysicsManager().CheckCapsule(*start, *end, radius, layerMask);
}

// Acts on one pair of colliders, and the flag works both ways: true makes the pair ignore each
// other, false takes that back.
void Physics_IgnoreCollision(StrictObject<Collider> a, StrictObject<Collider> b, bool ignore)
{
    GetPhysicsManager().IgnoreCollision(*a, *b, ignore);
}

// Works on pairs of layer numbers instead of single colliders. The numbers are passed on without a
// range check at this level.
void Physics_IgnoreLayerCollision(int a, int b, bool ignore) { GetPhysicsManager().IgnoreLayerCollision(a, b, ignore); }
bool Physics_GetIgnoreLayerCollision(int a, int b) { return GetPhysicsManager().GetIgnoreLayerCollision(a, b); }

// The texture coordinate of the hit triangle of a mesh collider's mesh; (0, 0) for others.
void RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord(Vector2f* result, LenientObject<Collider> collider,
                                                       Vector2f* barycentric, Vector3f* point, int faceIndex, int uvSet)
{
    (void)point;
    *result = CalculateRaycastTexCoord(collider.native, *barycentric, faceIndex, uvSet);
}

// Long declarations are split into adjacent string literals, which the compiler joins without
// adding anything; the space at the end of a piece is part of the signature text. The RaycastHit
// call must stay below its own TOLVU_BINDING_TYPE row, after the Physics calls. As there are no
// property macros here, each getter and setter row is written out, and its name, declaration and
// function have to be kept in step by hand.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Physics", "public partial class Physics"),
    TOLVU_INTERNAL_CALL("INTERNAL_get_gravity", "private static extern void INTERNAL_get_gravity(out Vector3 value)",
                        Physics_INTERNAL_get_gravity),
    TOLVU_INTERNAL_CALL("INTERNAL_set_gravity", "private static extern void INTERNAL_set_gravity(ref Vector3 value)",
                        Physics_INTERNAL_set_gravity),
    TOLVU_INTERNAL_CALL("get_minPenetrationForPenalty", "public static extern float minPenetrationForPenalty",
                        Physics_get_minPenetrationForPenalty),
    TOLVU_INTERNAL_CALL("set_minPenetrationForPenalty", "public static extern float minPenetrationForPenalty",
                        Physics_set_minPenetrationForPenalty),
    TOLVU_INTERNAL_CALL("get_bounceThreshold", "public static extern float bounceThreshold", Physics_get_bounceThreshold),
    TOLVU_INTERNAL_CALL("set_bounceThreshold", "public static extern float bounceThreshold", Physics_set_bounceThreshold),
    TOLVU_INTERNAL_CALL("get_sleepVelocity", "public static extern float sleepVelocity", Physics_get_sleepVelocity),
    TOLVU_INTERNAL_CALL("set_sleepVelocity", "public static extern float sleepVelocity", Physics_set_sleepVelocity),
    TOLVU_INTERNAL_CALL("get_sleepAngularVelocity", "public static extern float sleepAngularVelocity",
                        Physics_get_sleepAngularVelocity),
    TOLVU_INTERNAL_CALL("set_sleepAngularVelocity", "public static extern float sleepAngularVelocity",
                        Physics_set_sleepAngularVelocity),
    TOLVU_INTERNAL_CALL("get_maxAngularVelocity", "public static extern float maxAngularVelocity",
                        Physics_get_maxAngularVelocity),
    TOLVU_INTERNAL_CALL("set_maxAngularVelocity", "public static extern float maxAngularVelocity",
                        Physics_set_maxAngularVelocity),
    TOLVU_INTERNAL_CALL("get_solverIterationCount", "public static extern int solverIterationCount",
                        Physics_get_solverIterationCount),
    TOLVU_INTERNAL_CALL("set_solverIterationCount", "public static extern int solverIterationCount",
                        Physics_set_solverIterationCount),
    TOLVU_INTERNAL_CALL("get_penetrationPenaltyForce", "public static extern float penetrationPenaltyForce",
                        Physics_get_penetrationPenaltyForce),
    TOLVU_INTERNAL_CALL("set_penetrationPenaltyForce", "public static extern float penetrationPenaltyForce",
                        Physics_set_penetrationPenaltyForce),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_Raycast",
                        "private static extern bool INTERNAL_CALL_Internal_Raycast(ref Vector3 origin, ref Vector3 "
                        "direction, out RaycastHit hitInfo, float distance, int layerMask)",
                        Physics_INTERNAL_CALL_Internal_Raycast),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_CapsuleCast",
                        "private static extern bool INTERNAL_CALL_Internal_CapsuleCast(ref Vector3 point1, ref Vector3 "
                        "point2, float radius, ref Vector3 direction, out RaycastHit hitInfo, float distance, int "
                        "layermask)",
                        Physics_INTERNAL_CALL_Internal_CapsuleCast),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_RaycastTest",
                        "private static extern bool INTERNAL_CALL_Internal_RaycastTest(ref Vector3 origin, ref Vector3 "
                        "direction, float distance, int layermask)",
                        Physics_INTERNAL_CALL_Internal_RaycastTest),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_RaycastAll",
                        "private static extern RaycastHit[] INTERNAL_CALL_RaycastAll(ref Vector3 origin, ref Vector3 "
                        "direction, float distance, int layermask)",
                        Physics_INTERNAL_CALL_RaycastAll),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_OverlapSphere",
                        "private static extern Collider[] INTERNAL_CALL_OverlapSphere(ref Vector3 position, float "
                        "radius, int layerMask)",
                        Physics_INTERNAL_CALL_OverlapSphere),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_CapsuleCastAll",
                        "private static extern RaycastHit[] INTERNAL_CALL_CapsuleCastAll(ref Vector3 point1, ref "
                        "Vector3 point2, float radius, ref Vector3 direction, float distance, int layermask)",
                        Physics_INTERNAL_CALL_CapsuleCastAll),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_CheckSphere",
                        "private static extern bool INTERNAL_CALL_CheckSphere(ref Vector3 position, float radius, int "
                        "layerMask)",
                        Physics_INTERNAL_CALL_CheckSphere),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_CheckCapsule",
                        "private static extern bool INTERNAL_CALL_CheckCapsule(ref Vector3 start, ref Vector3 end, float "
                        "radius, int layermask)",
                        Physics_INTERNAL_CALL_CheckCapsule),
    TOLVU_INTERNAL_CALL("IgnoreCollision",
                        "public static extern void IgnoreCollision(Collider collider1, Collider collider2, bool ignore)",
                        Physics_IgnoreCollision),
    TOLVU_INTERNAL_CALL("IgnoreLayerCollision",
                        "public static extern void IgnoreLayerCollision(int layer1, int layer2, bool ignore)",
                        Physics_IgnoreLayerCollision),
    TOLVU_INTERNAL_CALL("GetIgnoreLayerCollision",
                        "public static extern bool GetIgnoreLayerCollision(int layer1, int layer2)",
                        Physics_GetIgnoreLayerCollision),

    TOLVU_BINDING_TYPE("TolvuEngine.RaycastHit", "public partial struct RaycastHit"),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_CalculateRaycastTexCoord",
                        "private static extern void INTERNAL_CALL_CalculateRaycastTexCoord(out Vector2 output, Collider "
                        "col, ref Vector2 uv, ref Vector3 point, int face, int index)",
                        RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord),
};
}

// Publishes both types of this file, Physics and RaycastHit, as the single table named Physics.
TOLVU_BINDING_TABLE(Physics, kEntries)
