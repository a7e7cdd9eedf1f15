#pragma once
#include "Runtime/Serialize/SerializationMetaFlags.h"

// Sees (and may replace) every object reference a remap transfer visits, with the
// OR of the meta flags of all fields enclosing it.
class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() {}
    virtual SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags) = 0;
};
