/*
 * Keeps the table through which managers are reached by index, along with the base classes of
 * those managers. InitializeManagerContext resolves the class expected at each index, code holding
 * GetGlobalManagerTable can put managers in, and a manager's destructor takes it out again. The
 * getters check the index range and otherwise return the stored pointer, null included.
 */
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
ManagerContext gManagerContext;

// The position is the context index, so the order must match ManagerContextIndex: entry 7,
// "TimeManager", is kTimeManagerIndex.
const char* const kManagerClassNames[kManagerCount] = {
    "PlayerSettings",  "InputManager",    "TagManager",         "AudioManager",        "ScriptMapper",
    "MonoManager",     "RenderManager",   "TimeManager",        "AnimationManager",    "DelayedCallManager",
    "PhysicsManager",  "BuildSettings",   "NotificationManager", "QualitySettings",    "ResourceManager",
    "NetworkManager",  "MasterServerInterface", "Scene",        "RenderSettings",      "HaloManager",
    "LightmapSettings"};
}

GameManager::GameManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

GameManager::~GameManager()
{
    // The whole table is searched, so no entry is left dangling even if the manager sits at
    // several indices.
    for (int i = 0; i < kManagerCount; ++i)
    {
        if (gManagerContext.m_Managers[i] == this)
            gManagerContext.m_Managers[i] = nullptr;
    }
}

GlobalGameManager::GlobalGameManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}
LevelGameManager::LevelGameManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(GameManager)
IMPLEMENT_CLASS(GlobalGameManager)
IMPLEMENT_CLASS(LevelGameManager)

IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
// The level managers' root node is typed "GameManager", as the stored type trees have it.
IMPLEMENT_OBJECT_SERIALIZE_AS(LevelGameManager, "GameManager")

const char* GetManagerContextClassName(int index)
{
    if (index < 0 || index >= kManagerCount)
        return nullptr;
    return kManagerClassNames[index];
}

void InitializeManagerContext()
{
    for (int i = 0; i < kManagerCount; ++i)
        gManagerContext.m_ManagerClassIDs[i] = -1;
    // Works on the registry as it stands: a class registered later keeps -1 until this runs again.
    for (int i = 0; i < kManagerCount; ++i)
        gManagerContext.m_ManagerClassIDs[i] = Object::StringToClassID(kManagerClassNames[i]);
}

GameManager* GetGlobalManager(int index) { return GetGlobalManagerPtr(index); }

GameManager* GetGlobalManagerPtr(int index)
{
    if (index < 0 || index >= kManagerCount)
        return nullptr;
    return gManagerContext.m_Managers[index];
}

GameManager* GetManagerAtIndex(int index) { return GetGlobalManagerPtr(index); }

ManagerContext& GetGlobalManagerTable() { return gManagerContext; }
