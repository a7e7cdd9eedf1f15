#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class NetworkManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(NetworkManager, GlobalGameManager)
public:
    NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Holds no references the unused-asset collection needs to follow.
    bool SkipsReferenceTraversal() const override { return true; }
};
