/*
 * Connects the script message handler to the functions that turn native physics records into
 * managed objects, by way of one table of callbacks.
 */
#include "Runtime/Export/PhysicsScriptMessages.h"

#include "Runtime/Dynamics/CollisionRecords.h"
#include "Runtime/Export/CharacterControllerBindings.h"
#include "Runtime/Mono/ScriptMessages.h"

namespace
{
MonoObject* ConvertCollision(void* record)
{
    return record != nullptr ? CollisionRecordToManaged(*static_cast<const CollisionRecord*>(record)) : nullptr;
}
}

void InstallPhysicsScriptMessages()
{
    // Zeroed first, so that a field not assigned below is null rather than garbage.
    ScriptMessageConverters converters = {};
    converters.collision = &ConvertCollision;
    converters.controllerHit = &ConvertControllerColliderHit;
    SetScriptMessageConverters(converters);
}
