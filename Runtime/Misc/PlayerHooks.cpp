#include "Runtime/Misc/PlayerHooks.h"

namespace
{
PlayerLoopHooks g_LoopHooks = {};
PlayerLifecycleHooks g_LifecycleHooks = {};
EngineServiceHooks g_ServiceHooks = {};
}

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return g_LoopHooks;
}

PlayerLifecycleHooks& GetPlayerLifecycleHooks()
{
    return g_LifecycleHooks;
}

EngineServiceHooks& GetEngineServiceHooks()
{
    return g_ServiceHooks;
}

void ResetPlayerHooks()
{
    g_ServiceHooks = EngineServiceHooks{};
    g_LoopHooks = PlayerLoopHooks{};
    g_LifecycleHooks = PlayerLifecycleHooks{};
}
