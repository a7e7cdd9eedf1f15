/*
 * Supplies the macro-generated class and serialization definitions of the two test classes.
 */
#include "Runtime/Serialize/TransferFunctions.h"
#include "SerializeTestClasses.h"

IMPLEMENT_CLASS(SerializeTestThing)
IMPLEMENT_OBJECT_SERIALIZE(SerializeTestThing)

IMPLEMENT_CLASS(SerializeTestLink)
IMPLEMENT_OBJECT_SERIALIZE(SerializeTestLink)
