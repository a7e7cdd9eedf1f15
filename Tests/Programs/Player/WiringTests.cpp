// The player's one wiring list fills every entry: each subsystem the player calls is built.
#include "Programs/Player/PlayerProgram.h"
#include "Runtime/Misc/PlayerHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(PlayerWiring, FillsEveryEntry)
{
    ResetPlayerHooks();
    const std::vector<std::string> before = ListEmptyPlayerHooks();
    EXPECT_NE(std::find(before.begin(), before.end(), "PlayerLifecycleHooks.initializeEngine"), before.end());

    InstallSubsystems();
    for (const std::string& name : ListEmptyPlayerHooks())
        ADD_FAILURE() << name << " is empty after the player installed its subsystems";
    ResetPlayerHooks();
}
