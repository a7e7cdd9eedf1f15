// The player's one wiring list leaves empty only the entries of subsystems not built yet.
#include "Programs/Player/PlayerProgram.h"
#include "Runtime/Misc/PlayerHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace
{
// The entries whose subsystems are still to come. Building one removes its lines here.
const std::set<std::string> kNotBuiltYet = {
    // Shaders and materials.
    "EngineServiceHooks.destroyMaterialPropertySheets",
    "PlayerLifecycleHooks.initializeEngineGraphics",
    // Cameras and the render loop.
    "PlayerLoopHooks.renderFirstCameraList", "PlayerLoopHooks.renderSecondCameraList",
};
}

TEST(PlayerWiring, LeavesEmptyOnlyTheEntriesOfSubsystemsNotBuiltYet)
{
    ResetPlayerHooks();
    const std::vector<std::string> before = ListEmptyPlayerHooks();
    EXPECT_NE(std::find(before.begin(), before.end(), "PlayerLifecycleHooks.initializeEngine"), before.end());

    InstallSubsystems();
    for (const std::string& name : ListEmptyPlayerHooks())
        EXPECT_TRUE(kNotBuiltYet.count(name)) << name << " is empty, but its subsystem is built";
    ResetPlayerHooks();
}
