/*
 * Joins GameTime's clock rules to the manager context, which the global getters search by
 * kTimeManagerIndex.
 */
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

TimeManager::TimeManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

TimeManager::~TimeManager() = default;

void TimeManager::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    AwakeFromStoredSettings();
}

void TimeManager::Update()
{
    // The qualifier is needed: a plain Update() would call this method again without end.
    GameTime::Update();
}

TimeManager& GetTimeManager()
{
    return GetManagerFromContext<TimeManager>(kTimeManagerIndex);
}

TimeManager* GetTimeManagerPtr()
{
    return GetManagerPtrFromContext<TimeManager>(kTimeManagerIndex);
}

IMPLEMENT_CLASS(TimeManager)
IMPLEMENT_OBJECT_SERIALIZE(TimeManager)
