// Primitives made by a script in the headless player: each type's name and components in
// order, the cube's box sized to the cube mesh, the plane's mesh collider over the plane mesh,
// no object for types outside the table, and a sphere resting on a plane at its radius; and a
// lit frame of a cube and a fallen sphere on a plane.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "CapturedFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

TEST(PlayerRunPrimitives, EachTypeGetsItsNameComponentsAndMeshAndASphereRestsOnAPlane)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Primitives/Levels", {"Primitives.json"},
                           TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const CommandRun run = bundle.Run(110);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
    // The scripting API has no classes of its own for the mesh filter and the mesh renderer:
    // their wrappers are of the nearest managed base, Component and Renderer.
    const struct
    {
        const char* line;
    } expected[] = {
        {"PrimitivesMaker -1 null"},
        {"PrimitivesMaker 0 Sphere: Transform MeshFilter SphereCollider Renderer"},
        {"PrimitivesMaker 1 Capsule: Transform MeshFilter CapsuleCollider Renderer"},
        {"PrimitivesMaker 2 Cylinder: Transform MeshFilter CapsuleCollider Renderer"},
        {"PrimitivesMaker 3 Cube: Transform MeshFilter BoxCollider Renderer"},
        {"PrimitivesMaker box 1 1 1"},
        {"PrimitivesMaker 4 Plane: Transform MeshFilter MeshCollider Renderer"},
        {"PrimitivesMaker plane mesh New-Plane"},
        {"PrimitivesMaker 5 null"},
    };
    for (const auto& e : expected)
        EXPECT_NE(run.output.find(e.line), std::string::npos) << e.line << "\n" << run.output;
    // Every type made is drawn with the built-in "Default-Diffuse.mat".
    for (int type = 0; type <= 4; ++type)
        EXPECT_NE(run.output.find("PrimitivesMaker " + std::to_string(type) + " material Default-Diffuse"),
                  std::string::npos)
            << type << "\n" << run.output;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.output, match, std::regex("PrimitivesMaker ball rests at (-?[0-9.eE+-]+)")))
        << run.output;
    EXPECT_NEAR(std::stod(match[1]), 0.5, 1e-3);
}

namespace
{
// The level (Primitives/Levels/PrimitivesLit.json) lights as the milestone's does: camera at
// (0, 1, -10) looking along +z (field of view 60, 320 x 480); a white directional light of
// intensity 0.5 towards L = (-0.6124, 0.5, -0.6124); ambient 0.2. The primitives' material
// is the default white Diffuse: min(1, 2 min(1, ambient / 2 + intensity max(0, N.L))).
int LitWhite(double nDotL)
{
    const double lit = std::min(1.0, 2.0 * std::min(1.0, 0.2 * 0.5 + 0.5 * std::max(0.0, nDotL)));
    return int(std::lround(lit * 255));
}
} // namespace

// A script makes a plane, a cube on it and a sphere above it; the sphere falls onto the plane's
// mesh collider and rests at its radius, and a later frame shows them lit.
TEST(PlayerRunPrimitives, ACubeAndAFallenSphereOnAPlaneShowLit)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Primitives/Levels", {"PrimitivesLit.json"},
                           TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame90.png").string();
    const CommandRun run = bundle.Run(92, "--capture 90:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.output, match,
                                  std::regex("PrimitivesScene ball rests at (-?[0-9.eE+-]+) (-?[0-9.eE+-]+) (-?[0-9.eE+-]+)")))
        << run.output;
    EXPECT_NEAR(std::stod(match[1]), 1.5, 1e-3);
    EXPECT_NEAR(std::stod(match[2]), 0.5, 1e-3);
    EXPECT_NEAR(std::stod(match[3]), 0.0, 1e-3);

    RGBAImage frame, reference;
    ASSERT_NO_FATAL_FAILURE(
        LoadCaptureAndReference(capture, "Filters/player_primitives.png", 320, 480, frame, reference));
    // Pixels from the camera's projection: column 160 + (x/z) / (tan 30 x 2/3) x 160, row
    // 240 - (y/z) / tan 30 x 240, in camera space.
    const struct
    {
        const char* what;
        int x, y;
        int r, g, b;
    } pixels[] = {
        {"background", 160, 20, 51, 77, 153},
        // The plane's top, N.L 0.5: (0, 0, -3) at (160, 299.4).
        {"plane", 160, 299, LitWhite(0.5), LitWhite(0.5), LitWhite(0.5)},
        // The cube's front face, normal (0, 0, -1), N.L 0.6124: its centre (-1.5, 0.5, -0.5)
        // at (94.4, 261.9).
        {"cube front", 94, 262, LitWhite(0.6124), LitWhite(0.6124), LitWhite(0.6124)},
        // Its right face, normal (1, 0, 0), turned from the light: ambient only; columns 116.2
        // to 120.4 at its centre's row, (-1, 0.5, 0) at (118.4, 260.8).
        {"cube right side", 118, 261, LitWhite(0), LitWhite(0), LitWhite(0)},
        // The sphere at rest, centre (1.5, 0.5, 0), at its centre's pixel (222.4, 260.8): the
        // normal there faces the camera, (-0.1482, 0.0494, -0.9877), N.L 0.7203.
        {"sphere centre", 222, 261, LitWhite(0.7203), LitWhite(0.7203), LitWhite(0.7203)},
    };
    for (const auto& e : pixels)
        ExpectColor(reference, e.x, e.y, e.r, e.g, e.b, e.what);
    ExpectMatchesReference(frame, reference, "player_primitives");
}
