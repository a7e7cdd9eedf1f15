// The 3D text and static batching milestone: a level with a TextMesh "SCORE 42" in the default
// font and two cubes a script batches at start. The captured frame shows each glyph inside the
// box the font file's own metrics give it and nothing but background around them, and the
// cubes in their colours drawn from the one combined mesh.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "ReferenceImage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace
{
// The level (TextBatch/Levels/TextBatch.json): an orthographic camera of size 5 at (0, 0, -10)
// looking along +z, 320 x 480: 48 pixels a unit, the origin at pixel (160, 240), rows counted
// from the top. The text's origin is at (-2, 4), pixel (64, 48); its character size 5/12 with
// the tenth a font pixel that isn't a grid font's makes a font pixel 1/24 unit, 2 screen pixels.
const int kWidth = 320, kHeight = 480;
const double kOriginX = 64, kOriginY = 48, kScale = 2;
const char* const kText = "SCORE 42";
// The default font is baked from this file at 16 pixels.
const int kFontPixels = 16;

struct Box
{
    double left, top, right, bottom;  // screen pixels, rows from the top
};

// Each glyph's quad as the text layout places it from the baked metrics: the pen starts at the
// origin and moves by each rounded advance and the pair's kerning; a quad spans the bitmap's
// left bearing and width, and hangs (ascender - bitmap top) below the line's top.
std::vector<Box> GlyphBoxes(std::string& error)
{
    std::vector<Box> boxes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, TOLVU_CONTENT_DIR "/Fonts/DejaVuSans.ttf", 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, kFontPixels) != 0)
    {
        error = "FreeType cannot read the default font's file";
        return boxes;
    }
    const double ascender = double(face->size->metrics.ascender >> 6);
    double pen = 0;
    FT_UInt previous = 0;
    for (const char* c = kText; *c != 0; ++c)
    {
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(*c));
        if (previous != 0 && FT_HAS_KERNING(face))
        {
            FT_Vector delta;
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0)
                pen += delta.x / 64.0;
        }
        FT_Load_Glyph(face, index, FT_LOAD_RENDER);
        const FT_GlyphSlot slot = face->glyph;
        if (*c != ' ')
        {
            const double left = pen + slot->bitmap_left, top = -(ascender - slot->bitmap_top);
            boxes.push_back({kOriginX + left * kScale, kOriginY - top * kScale,
                             kOriginX + (left + slot->bitmap.width) * kScale,
                             kOriginY - (top - double(slot->bitmap.rows)) * kScale});
        }
        pen += double((slot->advance.x + 32) >> 6);
        previous = *c == ' ' ? 0 : index;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return boxes;
}

const uint8_t* Pixel(const RGBAImage& frame, int x, int y)
{
    return &frame.pixels[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
}

bool IsBackground(const uint8_t* p) { return std::abs(p[0] - 26) <= 8 && std::abs(p[1] - 26) <= 4 && std::abs(p[2] - 102) <= 8; }
} // namespace

TEST(PlayerRunTextBatch, TheScoreShowsInItsGlyphBoxesAndTheBatchedCubesDrawFromOneMesh)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/TextBatch/Levels", {"TextBatch.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame2.png").string();
    const CommandRun run = bundle.Run(3, "--capture 2:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
    // Two cubes of 24 vertices each in the combined mesh.
    EXPECT_EQ(CountOccurrences(run.output, "BatchCubes: Left True 48"), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "BatchCubes: Right True 48"), 1u) << run.output;

    RGBAImage frame;
    std::string error;
    ASSERT_TRUE(ReadRGBAPNG(capture, frame, error)) << error;
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);

    const std::vector<Box> boxes = GlyphBoxes(error);
    ASSERT_EQ(boxes.size(), 7u) << error;
    // Every glyph has full-coverage text pixels (white) inside its box.
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        SCOPED_TRACE("glyph " + std::to_string(i));
        int white = 0;
        for (int y = int(boxes[i].top); y < int(std::ceil(boxes[i].bottom)); ++y)
            for (int x = int(boxes[i].left); x < int(std::ceil(boxes[i].right)); ++x)
            {
                const uint8_t* p = Pixel(frame, x, y);
                white += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        EXPECT_GT(white, 4);
    }
    // Around and between the boxes (a pixel's margin for filtering) the background stays.
    const double lineBottom = kOriginY + 19 * kScale;
    int checked = 0;
    for (int y = int(kOriginY) - 6; y < int(lineBottom) + 6; ++y)
        for (int x = int(kOriginX) - 6; x < int(boxes.back().right) + 6; ++x)
        {
            bool inside = false;
            for (const Box& b : boxes)
                inside |= x >= b.left - 1.5 && x < b.right + 1.5 && y >= b.top - 1.5 && y < b.bottom + 1.5;
            if (inside)
                continue;
            ++checked;
            const uint8_t* p = Pixel(frame, x, y);
            EXPECT_TRUE(IsBackground(p)) << "at " << x << ", " << y << ": " << int(p[0]) << " " << int(p[1]) << " "
                                         << int(p[2]);
        }
    EXPECT_GT(checked, 1000);

    // The cubes of side 2 at x -1.5 and 1.5, y -2: centred on pixels (88, 336) and (232, 336),
    // 96 pixels across; the unlit pass draws each material's colour as it is.
    struct Expected
    {
        const char* what;
        int x, y;
        double r, g, b;
    };
    const Expected kPixels[] = {
        {"left cube", 88, 336, 0.2, 0.6, 0.3},
        {"left cube near its corner", 88 - 40, 336 + 40, 0.2, 0.6, 0.3},
        {"right cube", 232, 336, 0.9, 0.5, 0.1},
        {"right cube near its corner", 232 + 40, 336 - 40, 0.9, 0.5, 0.1},
        {"between the cubes", 160, 336, 0.1, 0.1, 0.4},
        {"below the cubes", 160, 400, 0.1, 0.1, 0.4},
    };
    for (const Expected& e : kPixels)
    {
        SCOPED_TRACE(e.what);
        const uint8_t* p = Pixel(frame, e.x, e.y);
        EXPECT_NEAR(p[0], e.r * 255, 8);
        EXPECT_NEAR(p[1], e.g * 255, 4);
        EXPECT_NEAR(p[2], e.b * 255, 8);
    }
}
