#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"

#include <gtest/gtest.h>

// Class IDs no engine class uses.
enum
{
    ClassID_SerializeTestThing = 195,
    ClassID_SerializeTestLink = 196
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

// References with the flags the remap functors and the collector read.
class SerializeTestLink : public EditorExtension
{
    REGISTER_DERIVED_CLASS(SerializeTestLink, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(SerializeTestLink)
public:
    SerializeTestLink(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Owner, "m_Owner", 0x10061);
        transfer.Transfer(m_Shared, "m_Shared", 0x2);
        transfer.Transfer(m_Children, "m_Children", 0x40);
        transfer.Transfer(m_Father, "m_Father", 0x10081);
        transfer.Transfer(m_Cleared, "m_Cleared", 0x4);
        transfer.Transfer(m_Plain, "m_Plain");
    }
    // Like a component, a copy forgets its owner.
    void ClearReferencesAndHideFlags() override
    {
        Super::ClearReferencesAndHideFlags();
        m_Owner = PPtr<Object>();
    }
    void Awake(int mode) override { m_AwakeMode = mode; }

    PPtr<Object> m_Owner;
    PPtr<Object> m_Shared;
    std::vector<PPtr<Object>> m_Children;
    PPtr<Object> m_Father;
    PPtr<Object> m_Cleared;
    PPtr<Object> m_Plain;
    int m_AwakeMode = -1;
};

int RegisterClass_SerializeTestThing();
int RegisterClass_SerializeTestLink();

// The engine's classes and the test classes, registered as start-up does.
class SerializeClassesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        RegisterClass_SerializeTestThing();
        RegisterClass_SerializeTestLink();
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
