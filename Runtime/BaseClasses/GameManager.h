#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

class Ray;

// The engine's singletons are game managers: objects stored in files and reached by a
// fixed index into the manager context. Global managers live from start-up to shutdown,
// level managers from one level load to the next.
class GameClock;

class GameManager : public Object
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GameManager, Object)
public:
    GameManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // The time manager at index 7 is the game clock the object model reads (GameClock.h).
    virtual const GameClock* AsGameClock() const { return nullptr; }

    // Physics is reached only through these hooks on the manager at index 10; only the
    // physics manager implements them.
    virtual void PhysicsAfterUpdate() {}
    virtual void PhysicsBeforeFirstStep() {}
    virtual void PhysicsBeforeRender() {}
    virtual void PhysicsSimulationStep() {}
    virtual void PhysicsAfterSteps() {}
    virtual void PhysicsLevelDestroyed() {}
    virtual bool PhysicsRaycast(const Ray& ray, float distance, int layerMask) { return false; }
    virtual void PhysicsTimeFrozen() {}
    // Networking, on the managers at indices 15 and 16.
    virtual void ResetNetworkState() {}
    virtual void NetworkUpdate() {}

protected:
    // Clears every context entry that points at this manager.
    ~GameManager() override;
};

// Base of the managers loaded from "mainData" at start-up (context indices 0 to 16).
class GlobalGameManager : public GameManager
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GlobalGameManager, GameManager)
    DECLARE_OBJECT_SERIALIZE(GlobalGameManager)
public:
    GlobalGameManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Every concrete manager is named after its class; the name cannot be set.
    const char* GetName() const override { return GetClassName().c_str(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// Base of the managers that belong to the current level (context indices 17 to 20).
class LevelGameManager : public GameManager
{
    REGISTER_DERIVED_ABSTRACT_CLASS(LevelGameManager, GameManager)
    DECLARE_OBJECT_SERIALIZE(LevelGameManager)
public:
    LevelGameManager(BaseAllocator* allocator, ObjectCreationMode mode);

    const char* GetName() const override { return GetClassName().c_str(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// --- The manager context ---------------------------------------------------------------

enum ManagerContextIndex
{
    kPlayerSettingsIndex = 0,
    kInputManagerIndex = 1,
    kTagManagerIndex = 2,
    kAudioManagerIndex = 3,
    kScriptMapperIndex = 4,
    kMonoManagerIndex = 5,
    kRenderManagerIndex = 6,
    kTimeManagerIndex = 7,
    kAnimationManagerIndex = 8,
    kDelayedCallManagerIndex = 9,
    kPhysicsManagerIndex = 10,
    kBuildSettingsIndex = 11,
    kNotificationManagerIndex = 12,
    kQualitySettingsIndex = 13,
    kResourceManagerIndex = 14,
    kNetworkManagerIndex = 15,
    kMasterServerInterfaceIndex = 16,
    kSceneIndex = 17,
    kRenderSettingsIndex = 18,
    kHaloManagerIndex = 19,
    kLightmapSettingsIndex = 20,

    kGlobalManagerCount = 17,  // indices 0 .. 16 are global, 17 .. 20 per level
    kManagerCount = 21
};

struct ManagerContext
{
    // The manager of each index, or null.
    GameManager* m_Managers[kManagerCount] = {};
    // The class each index's manager must have or derive from; -1 when that class is
    // not registered (the index is then not in use).
    int m_ManagerClassIDs[kManagerCount] = {};
};

// The class name expected at a context index, or null outside the table.
const char* GetManagerContextClassName(int index);

// Fills the expected class IDs from the registry; the manager entries are not touched.
void InitializeManagerContext();

// The manager at an index: callers of GetGlobalManager rely on it being there, callers
// of GetGlobalManagerPtr test for null. An index outside the table gives null.
GameManager* GetGlobalManager(int index);
GameManager* GetGlobalManagerPtr(int index);
GameManager* GetManagerAtIndex(int index);
// The context itself, for the code that loads and rebuilds it.
ManagerContext& GetGlobalManagerTable();

// Typed access for the per-manager accessors (GetTimeManager, GetTimeManagerPtr ...).
template<class T>
T* GetManagerPtrFromContext(int index)
{
    return static_cast<T*>(GetGlobalManagerPtr(index));
}

template<class T>
T& GetManagerFromContext(int index)
{
    return *static_cast<T*>(GetGlobalManager(index));
}
