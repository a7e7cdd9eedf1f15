#include "Runtime/Misc/PlayerHooks.h"

namespace
{
PlayerLoopHooks g_LoopHooks = {};
PlayerLifecycleHooks g_LifecycleHooks = {};
}

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return g_LoopHooks;
}

PlayerLifecycleHooks& GetPlayerLifecycleHooks()
{
    return g_LifecycleHooks;
}

void ResetPlayerHooks()
{
    g_LoopHooks = PlayerLoopHooks{};
    g_LifecycleHooks = PlayerLifecycleHooks{};
}
