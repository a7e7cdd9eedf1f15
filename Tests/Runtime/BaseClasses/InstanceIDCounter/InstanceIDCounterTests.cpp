#include "Runtime/BaseClasses/BaseObject.h"
#include "Common/LinkedClasses.h"

#include <gtest/gtest.h>

// The counter's start is only visible before any other object was made, so this check
// is alone in its program.
TEST(InstanceIDCounter, StartsAtMinus12AndMovesBelowTheStartUpRangeOnce)
{
    RegisterLinkedClasses();
    Object::InitializeClasses();

    Object* first = Object::CreateByClassID(ClassID(GameObject));
    Object* second = Object::CreateByClassID(ClassID(GameObject));
    EXPECT_EQ(first->GetInstanceID(), -12);
    EXPECT_EQ(second->GetInstanceID(), -14);

    Object::ReserveFileInstanceIDs();
    Object* afterReserve = Object::CreateByClassID(ClassID(GameObject));
    EXPECT_EQ(afterReserve->GetInstanceID(), -10002);

    Object::ReserveFileInstanceIDs();
    Object* again = Object::CreateByClassID(ClassID(GameObject));
    EXPECT_EQ(again->GetInstanceID(), -10004);

    for (Object* o : {first, second, afterReserve, again})
        DestroySingleObject(o);
}
