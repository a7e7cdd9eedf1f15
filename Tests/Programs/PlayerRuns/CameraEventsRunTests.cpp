// A camera's and a visible renderer's scripts hear the rendering messages of each frame in
// the order the camera renders: culling, visibility, drawing, and the objects' own pass.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <regex>

TEST(PlayerRunCameraEvents, CameraAndRendererScriptsHearTheRenderingMessagesInOrder)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/CameraEvents/Levels", {"CameraEvents.json"},
                           TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const CommandRun run = bundle.Run(3);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror"))) << run.output;

    // The first frame: visibility is news once, before the renderer is asked to draw.
    EXPECT_EQ(FindInOrder(run.output, {"CameraEvents 1 OnPreCull", "CameraEvents 1 OnBecameVisible",
                                       "CameraEvents 1 OnWillRenderObject", "CameraEvents 1 OnPreRender",
                                       "CameraEvents 1 OnPostRender", "CameraEvents 1 OnRenderObject",
                                       "CameraEvents 2 OnPreCull"}),
              "")
        << run.output;
    // Later frames repeat everything but the visibility news.
    EXPECT_EQ(FindInOrder(run.output, {"CameraEvents 2 OnPreCull", "CameraEvents 2 OnWillRenderObject",
                                       "CameraEvents 2 OnPreRender", "CameraEvents 2 OnPostRender",
                                       "CameraEvents 2 OnRenderObject", "CameraEvents 3 OnPreCull"}),
              "")
        << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "OnBecameVisible"), 1u) << run.output;
    for (const char* each : {"OnPreCull", "OnWillRenderObject", "OnPreRender", "OnPostRender", "OnRenderObject"})
        EXPECT_EQ(CountOccurrences(run.output, each), 3u) << each << "\n" << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "OnBecameInvisible"), 0u) << run.output;
}
