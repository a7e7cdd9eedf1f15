#pragma once
#include "Runtime/BaseClasses/ObjectServices.h"

// Stored references name objects by (file ID, path ID) relative to the file being read
// or written; in memory they are instance IDs. The conversion belongs to the persistent
// manager, reached through the object model's provider (Runtime/BaseClasses/BaseObject.h):
// while none is installed nothing lives in a file, so a stored reference reads as null
// and every reference is written as (0, 0).
int LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier);
int LocalIdentifierToInstanceIDOfClass(const LocalSerializedObjectIdentifier& identifier, int expectedClassID);
LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(int instanceID);
