#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Common/LinkedClasses.h"

#include <gtest/gtest.h>

// Builds the registry from the class registration list, as engine start-up does.
inline void RegisterEngineClasses()
{
    Object::ClearClassRegistry();
    RegisterLinkedClasses();
    Object::InitializeClasses();
}

class RegisteredClassesTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterEngineClasses(); }
};

template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::CreateByClassID(T::GetClassIDStatic()));
}

// The ID the next run-time object will get, found by making and destroying one.
inline int PeekNextInstanceID()
{
    Object* probe = Object::CreateByClassID(ClassID(EditorExtension));
    int id = probe->GetInstanceID();
    DestroySingleObject(probe);
    return id - 2;
}
