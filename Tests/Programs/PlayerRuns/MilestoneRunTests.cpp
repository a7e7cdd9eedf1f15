// A built level with a camera, a directional light, ambient light and lit meshes shows in the
// headless player: its capture matches the reference frame, and the reference holds the
// fixed-function lighting equation at five pixels worked out by hand.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "CapturedFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
// The level (Milestone/Levels/LitScene.json): camera at (0, 1, -10) looking along +z (field of
// view 60, 320 x 480); a white directional light of intensity 0.5 whose rotation (x 30, then
// y 45 degrees) points it along F = (0.6124, -0.5, 0.6124), so towards the light is
// L = -F; ambient 0.2; the Diffuse shader (texture white, combined DOUBLE).
// Lit colour of a channel: min(1, 2 min(1, ambient / 2 * c + intensity * c * max(0, N.L))).
double Lit(double colour, double nDotL)
{
    const double ambient = 0.2, intensity = 0.5;
    return std::min(1.0, 2.0 * std::min(1.0, ambient * 0.5 * colour + intensity * colour * std::max(0.0, nDotL)));
}

struct MilestonePixel
{
    const char* what;
    int x, y;  // pixel, rows from the top
    double r, g, b;
};

// Pixels from the camera's projection: column 160 + (x/z) / (tan 30 * 2/3) * 160, row
// 240 - (y/z) / tan 30 * 240, in camera space.
const MilestonePixel kMilestonePixels[] = {
    // Row 20 sees only the clear colour.
    {"background", 160, 20, 0.2, 0.3, 0.6},
    // The cube at (-1.5, 0.8, 0) has the light's rotation: its -z face's normal is L (N.L 1);
    // its centre (-1.806, 1.05, -0.306) lands at (82.5, 237.9).
    {"face lit head-on", 82, 237, Lit(0.8, 1), Lit(0.2, 1), Lit(0.2, 1)},
    // Its +x face, normal (0.7071, 0, -0.7071), is at right angles to L (N.L 0): ambient
    // only; centre (-1.146, 0.8, -0.354) at (110.6, 248.6).
    {"face without direct light", 110, 248, Lit(0.8, 0), Lit(0.2, 0), Lit(0.2, 0)},
    // The ground's top, normal (0, 1, 0): N.L 0.5; (0, 0, -5.38) at (160, 330).
    {"ground at 60 degrees", 160, 330, Lit(0.5, 0.5), Lit(0.5, 0.5), Lit(0.5, 0.5)},
    // The sphere (radius 0.5 at (1.5, 0.5, 0)) at its centre's pixel (222.4, 260.8): the
    // normal there faces the camera, (-0.1482, 0.0494, -0.9877), N.L 0.7203.
    {"sphere centre", 222, 260, Lit(0.2, 0.7203), Lit(0.3, 0.7203), Lit(0.8, 0.7203)},
};

// 5-6-5 values as the surface stores them, and the 8-bit pixel read back as them.
// Whether a file of the folder holds the text.
bool AFileHolds(const std::filesystem::path& folder, const std::string& text)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Builds the levels of the folder into a bundle, runs it and loads its frame 2 beside the
// reference; the bundle must hold the text when one is given.
void CaptureLitScene(const std::filesystem::path& levels, RGBAImage& frame, RGBAImage& reference,
                     const char* bundleHolds = nullptr)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(levels, {"LitScene.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    if (bundleHolds != nullptr)
        ASSERT_TRUE(AFileHolds(folder.Path(), bundleHolds)) << bundleHolds;
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame2.png").string();
    const CommandRun run = bundle.Run(4, "--capture 2:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_NO_FATAL_FAILURE(
        LoadCaptureAndReference(capture, "GfxDevice/player_lit_scene.png", 320, 480, frame, reference));
}

TEST(PlayerRunMilestone, ALitLevelMatchesItsReferenceFrameAndTheLightingEquation)
{
    RGBAImage frame, reference;
    ASSERT_NO_FATAL_FAILURE(CaptureLitScene(TOLVU_PLAYER_RUNS_CONTENT "/Milestone/Levels", frame, reference));

    // The reference against the hand values: within one 5-6-5 step.
    for (const MilestonePixel& e : kMilestonePixels)
    {
        const uint8_t* p = Pixel(reference, e.x, e.y);
        EXPECT_NEAR(p[0] >> 3, To565(e.r, 5), 1) << e.what;
        EXPECT_NEAR(p[1] >> 2, To565(e.g, 6), 1) << e.what;
        EXPECT_NEAR(p[2] >> 3, To565(e.b, 5), 1) << e.what;
    }

    // Every channel within one 5-6-5 step, at most 0.1% of the pixels beyond.
    ExpectMatchesReference(frame, reference, "player_lit_scene");
}

// The same level with its ground, cube and sphere in one static batch group: the builder
// combines them into one world-space mesh, and the frame is the same.
TEST(PlayerRunMilestone, TheLitLevelAsAStaticBatchGroupGivesTheSameFrame)
{
    std::ifstream in(TOLVU_PLAYER_RUNS_CONTENT "/Milestone/Levels/LitScene.json");
    ASSERT_TRUE(in.good());
    std::string level((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* name : {"Ground", "Cube", "Sphere"})
    {
        const std::string object = std::string("{\"id\": \"") + name + "\", \"class\": \"GameObject\",";
        const size_t at = level.find(object);
        ASSERT_NE(at, std::string::npos) << name;
        level.insert(at + object.size(), " \"staticBatch\": \"Lit\",");
    }
    TemporaryFolder levels;
    std::ofstream(std::filesystem::path(levels.Path()) / "LitScene.json") << level;

    RGBAImage frame, reference;
    ASSERT_NO_FATAL_FAILURE(CaptureLitScene(levels.Path(), frame, reference, "Combined Mesh (Lit)"));
    ExpectMatchesReference(frame, reference, "player_lit_scene_static_batch");
}
}  // namespace

namespace
{
size_t CountDifferent(const RGBAImage& a, const RGBAImage& b, int x0, int x1)
{
    size_t count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = x0; x < x1; ++x)
            count += std::memcmp(Pixel(a, x, y), Pixel(b, x, y), 3) != 0 ? 1 : 0;
    return count;
}
}

// The engine's demo level: its ground, cube and falling box lit by its sun. The box falls on the
// right (x = 2) between the captures; the cube on the left stays put.
TEST(PlayerRunMilestone, TheDemoLevelShowsItsLitMeshesAndTheFallingBoxMoves)
{
    TemporaryFolder home;
    TemporaryFolder bundle;
    ASSERT_EQ(BuildDemoBundle(bundle.Path()), "");
    const std::string first = (std::filesystem::path(home.Path()) / "frame10.png").string();
    const std::string second = (std::filesystem::path(home.Path()) / "frame40.png").string();
    const CommandRun run = RunCommand("TOLVU_HOME='" + home.Path() + "' '" TOLVU_BINARY_DIR
                                      "/bin/tolvu-player' --bundle '" + bundle.Path() + "' --headless --frames 41 --capture 10:'" +
                                      first + "' --capture 40:'" + second + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    RGBAImage a, b;
    std::string error;
    ASSERT_TRUE(ReadRGBAPNG(first, a, error)) << error;
    ASSERT_TRUE(ReadRGBAPNG(second, b, error)) << error;
    ASSERT_EQ(a.width, 320);
    ASSERT_EQ(b.height, 480);
    // More than the clear colour: the lit ground and cube give many shades.
    std::vector<uint32_t> shades;
    for (int y = 0; y < a.height; y += 4)
        for (int x = 0; x < a.width; x += 4)
        {
            const uint8_t* p = Pixel(a, x, y);
            const uint32_t shade = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            if (std::find(shades.begin(), shades.end(), shade) == shades.end())
                shades.push_back(shade);
        }
    EXPECT_GE(shades.size(), 4u);
    EXPECT_GT(CountDifferent(a, b, 200, 320), 500u);
    EXPECT_EQ(CountDifferent(a, b, 0, 120), 0u);
}
