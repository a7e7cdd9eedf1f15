#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"

#include <gtest/gtest.h>

// Class IDs no engine class uses.
enum
{
    ClassID_SerializeTestThing = 195
};

// A named asset with a number and a reference to another thing.
class SerializeTestThing : public NamedObject
{
    REGISTER_DERIVED_CLASS(SerializeTestThing, NamedObject)
    DECLARE_OBJECT_SERIALIZE(SerializeTestThing)
public:
    SerializeTestThing(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Other, "m_Other");
    }

    SInt32 m_Value = 0;
    PPtr<SerializeTestThing> m_Other;
    int m_AwakeMode = -1;
    void Awake(int mode) override { m_AwakeMode = mode; }
};

int RegisterClass_SerializeTestThing();

// The engine's classes and the test classes, registered as start-up does.
class SerializeClassesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterAllClasses();
        RegisterClass_SerializeTestThing();
        Object::InitializeClasses();
    }
};

// Destroys the object in the slot, if any.
struct ObjectSlot
{
    Object* object = nullptr;
    ~ObjectSlot() { Reset(); }
    void Reset()
    {
        DestroySingleObject(object);
        object = nullptr;
    }
    template<class T> T* As() { return static_cast<T*>(object); }
};
