// The menu's milestone: the game's own Menu (build index 0) and LevelSelect scenes, played
// headless at 30 frames per second. Play is tapped in the menu, then "1" in the level select,
// and level 1 (a stub that names itself, Menus/Levels/Level01.json) loads 1.25 s later. A
// frame of each menu scene is captured and compared with its reference, whose key pixels are
// computed here from the authored faces, tints and places.
#include "CapturedFrame.h"
#include "Common/GameRun.h"
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "GameScenes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

TEST(GameMenuMilestoneRun, PlayThenLevelOneLoadsTheLevelAndBothMenusMatchTheirReferences)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.BuildGame(TOLVU_GAME_RUNS_CONTENT "/Menus/Levels",
                               {{kGameScenes + "Menu.json", "Menu"},
                                {"Level01.json", "Level01"},
                                {kGameScenes + "LevelSelect.json", "LevelSelect"}},
                               TOLVU_GAME_RUNS_SCRIPTS),
              "");
    // Play at (0, 1.2) in frames 10 and 11; "1" at (-5, 1.5) in frames 30 and 31.
    std::ostringstream script;
    const struct
    {
        int frame;
        const char* phase;
        float x, y;
    } touches[] = {{10, "began", 0, 1.2f}, {11, "ended", 0, 1.2f}, {30, "began", -5, 1.5f}, {31, "ended", -5, 1.5f}};
    for (const auto& touch : touches)
    {
        const WindowPoint point = GameScreenPixelToWindowPoint(MenuScreenX(touch.x), MenuScreenY(touch.y));
        script << touch.frame << " touch 1 " << touch.phase << ' ' << point.x << ' ' << point.y << '\n';
    }
    const std::filesystem::path root = folder.Path();
    std::ofstream(root / "input.txt") << script.str();
    const std::string menuCapture = (root / "menu.png").string(), selectCapture = (root / "select.png").string();
    const CommandRun run = bundle.Run(80, "--input '" + (root / "input.txt").string() + "' --capture 5:'" + menuCapture +
                                              "' --capture 25:'" + selectCapture + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    // The stub's probe says so at its start and on its level's load, once each.
    EXPECT_EQ(CountOccurrences(run.output, ": scene Level01\n"), 2u) << run.output;
    // 1.25 s after the release in frame 31 is 37.5 frames on.
    EXPECT_TRUE(run.output.find("MenuProbe 69: scene Level01\n") != std::string::npos ||
                run.output.find("MenuProbe 70: scene Level01\n") != std::string::npos)
        << run.output;

    // The surface is the device's portrait one, 320 x 480, the landscape screen turned onto it:
    // the screen pixel (x, y) (origin bottom left) is the capture's column y, row x.
    const auto expectAt = [](const RGBAImage& image, int x, int y, int r, int g, int b, const char* what) {
        ExpectColor(image, y, x, r, g, b, what);
    };
    RGBAImage frame, reference;
    ASSERT_NO_FATAL_FAILURE(LoadCaptureAndReference(menuCapture, "Game/menu.png", 320, 480, frame, reference));
    ExpectMatchesReference(frame, reference, "game_menu");
    // The cameras' clear colour (0.1, 0.14, 0.26).
    expectAt(frame, 20, 300, 26, 36, 66, "the menu's background");
    // Play's face (4 x 1 units, x from 184.6 to 295.4, centred at y 193.3), left of its label:
    // the plate's gradient halfway down, (0.97, 0.97, 0.99) to (0.76, 0.79, 0.86), is
    // (0.865, 0.88, 0.925), tinted by (0.9, 0.92, 1).
    expectAt(frame, 200, 193, 199, 206, 236, "play's face");
    // Its highlight ring, 4 texels (1.7 pixels) in from the face's left end, white as the item
    // starts.
    expectAt(frame, 186, 193, 255, 255, 255, "play's highlight");

    ASSERT_NO_FATAL_FAILURE(LoadCaptureAndReference(selectCapture, "Game/level_select.png", 320, 480, frame, reference));
    ExpectMatchesReference(frame, reference, "game_level_select");
    expectAt(frame, 20, 300, 26, 36, 66, "the level select's background");
    // "1" (1.6 units square, centred at (101.4, 201.6)) left of its label: the plate's
    // gradient halfway down, untinted.
    expectAt(frame, 90, 201, 221, 224, 236, "level 1's face");
}
