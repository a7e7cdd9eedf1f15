// Internal calls of the collider classes.
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/InternalCallRegistry.h"

namespace
{
Rigidbody* Collider_get_attachedRigidbody(StrictObject<Collider> self) { return self->GetAttachedRigidbody(); }

const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Collider", "public partial class Collider"),
    TOLVU_INTERNAL_CALL("get_attachedRigidbody", "public extern Rigidbody attachedRigidbody",
                        Collider_get_attachedRigidbody),
};
}

TOLVU_BINDING_TABLE(Collider, kEntries)
