#include "SerializeTestClasses.h"

IMPLEMENT_CLASS(SerializeTestThing)
IMPLEMENT_OBJECT_SERIALIZE(SerializeTestThing)
