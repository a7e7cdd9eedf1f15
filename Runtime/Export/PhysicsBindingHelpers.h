#pragma once
// What the physics binding files share: the managed hit record and the hit arrays.
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Mono/ScriptingStructs.h"

#include <vector>

// The managed RaycastHit is laid out as the native one; its last field is the collider's
// managed object where the native record holds the engine collider.
TOLVU_MANAGED_STRUCT(RaycastHit, "TolvuEngine.RaycastHit");

// Scales a query direction to unit length; false (query refused) when it is 1e-5 long or shorter.
bool UnitDirection(const Vector3f& direction, Vector3f& unit);
// Replaces the hit's engine collider by its managed object.
void ConvertHitColliderToManaged(RaycastHit& hit);
// A managed RaycastHit array copied from the hits in one block, each collider then
// replaced by its managed object through the runtime's write barrier.
MonoArray* HitsToManagedArray(const std::vector<RaycastHit>& hits);
