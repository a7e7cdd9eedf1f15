// A script paints a texture in a player run, uploads it and reads its pixels back, also
// through PNG bytes into a second texture.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <regex>

TEST(PlayerRunTextures, AScriptPaintsAppliesAndReadsBackItsPixels)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Textures/Levels", {"Painter.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const CommandRun run = bundle.Run(3);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
    // (0.2, 0.4, 0.6) is stored as bytes 51, 102, 153, which read back as the same fifths; the
    // rest of the canvas is the blue fill. ARGB32 is format 5.
    EXPECT_EQ(FindInOrder(run.output, {"TexturesPainter size: 4x2 format 5",
                                         "TexturesPainter pixel (1, 1): 0.2000 0.4000 0.6000 1.0000",
                                         "TexturesPainter pixel (0, 0): 0.0000 0.0000 1.0000 1.0000",
                                         "TexturesPainter copy: True 4x2 0.2000 0.4000 0.6000 1.0000"}),
              "")
        << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "TexturesPainter copy:"), 1u);
}
