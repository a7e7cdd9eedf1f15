#pragma once
// The managed objects that physics message records become when a script handler takes one.
#include "Runtime/Mono/MonoIncludes.h"

struct CollisionRecord;

// Hands the script message handler the physics converters (collisions, and controller hits
// when the character controller's scripting is built). The player and the tests call it once
// the script runtime is known.
void InstallPhysicsScriptMessages();

// A new managed Collision as the record's receiving side sees it: the other side's body and
// collider, the other's velocity less the receiver's, the contacts with this collider first.
// Null (logged once) when the scripting API has no Collision class.
MonoObject* CollisionRecordToManaged(const CollisionRecord& record);
