// The touch path of the game in a player run: a script turns each touch of the input script
// into a ray through the main camera; each ray is held against the one computed here from the
// camera's stored position, rotation, field of view and near plane over the 320 x 480 screen.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct V3
{
    double x, y, z;
};

V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Scale(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// v turned by the unit quaternion (q, w): v + 2w (q x v) + 2 q x (q x v).
V3 Rotate(V3 q, double w, V3 v)
{
    const V3 t = Cross(q, v);
    return Add(Add(v, Scale(t, 2 * w)), Scale(Cross(q, t), 2));
}

struct HandRay
{
    V3 origin, direction;
};

// The level's main camera: at (0, 3, -8), turned 20 degrees about x, field of view 50, near
// plane 0.5; the point under screen pixel (px, py) at distance d ahead is
// position + d (forward + right nx tan(fov/2) aspect + up ny tan(fov/2)).
HandRay RayThroughPixel(double px, double py)
{
    const double pi = 3.14159265358979323846;
    const V3 q = {std::sin(10 * pi / 180), 0, 0};
    const double w = std::cos(10 * pi / 180);
    const V3 right = Rotate(q, w, {1, 0, 0}), up = Rotate(q, w, {0, 1, 0}), forward = Rotate(q, w, {0, 0, 1});
    const double t = std::tan(25 * pi / 180), aspect = 320.0 / 480.0;
    const double nx = 2 * px / 320 - 1, ny = 2 * py / 480 - 1;
    const V3 d = Add(Add(forward, Scale(right, nx * t * aspect)), Scale(up, ny * t));
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return {Add(V3{0, 3, -8}, Scale(d, 0.5)), Scale(d, 1 / length)};
}
} // namespace

TEST(PlayerRunCameraRays, EachTouchBecomesTheRayThroughItsPixelOfTheMainCamera)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/CameraRays/Levels", {"Touches.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    const std::filesystem::path input = bundle.Root() / "input.txt";
    // Window points from the top left; scripts see pixels from the bottom left (y = 480 - y).
    std::ofstream(input) << "4 touch 1 began 160 240\n"
                            "5 touch 1 ended 160 240\n"
                            "6 touch 2 began 40 60\n"
                            "7 touch 3 began 300 470\n"
                            "8 touch 2 ended 40 60\n"
                            "8 touch 3 ended 300 470\n"
                            "10 touch 4 began 1 479\n"
                            "11 touch 4 ended 1 479\n";
    const CommandRun run = bundle.Run(14, "--input '" + input.string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
    // The tagged camera is main although the other one draws first.
    EXPECT_NE(run.output.find("CameraRaysPointer main Main Camera screen 320x480 cameras 2"), std::string::npos)
        << run.output;

    // Each touch is named by its pixel (its finger number is the touch slot the shell gave it).
    const std::vector<std::pair<double, double>> pixels = {{160, 240}, {40, 420}, {300, 10}, {1, 1}};
    const std::string number = "(-?[0-9.]+(?:E[-+]?[0-9]+)?)";
    const std::regex line("CameraRaysPointer touch [0-9]+ at " + number + " " + number + ": origin " + number + " " +
                          number + " " + number + " direction " + number + " " + number + " " + number);
    std::map<std::pair<double, double>, int> seen;
    for (std::sregex_iterator it(run.output.begin(), run.output.end(), line), end; it != end; ++it)
    {
        const std::smatch& m = *it;
        const std::pair<double, double> pixel(std::stod(m[1]), std::stod(m[2]));
        SCOPED_TRACE(m.str());
        ++seen[pixel];
        const HandRay expected = RayThroughPixel(pixel.first, pixel.second);
        EXPECT_NEAR(std::stod(m[3]), expected.origin.x, 1e-4);
        EXPECT_NEAR(std::stod(m[4]), expected.origin.y, 1e-4);
        EXPECT_NEAR(std::stod(m[5]), expected.origin.z, 1e-4);
        EXPECT_NEAR(std::stod(m[6]), expected.direction.x, 1e-5);
        EXPECT_NEAR(std::stod(m[7]), expected.direction.y, 1e-5);
        EXPECT_NEAR(std::stod(m[8]), expected.direction.z, 1e-5);
    }
    std::map<std::pair<double, double>, int> once;
    for (const auto& pixel : pixels)
        once[pixel] = 1;
    EXPECT_EQ(seen, once) << run.output;
}
