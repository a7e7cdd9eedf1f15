#pragma once
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/GameObject.h"

// The classes and messages the networking benchmarks' managers need, entered once per program.
inline void RegisterNetworkBenchClassesOnce()
{
    static bool registered = false;
    if (registered)
        return;
    RegisterLinkedClasses();
    Object::InitializeClasses();
    GameObject::InitializeMessageIdentifiers();
    GameObject::BuildMessageHandlerTable();
    registered = true;
}
