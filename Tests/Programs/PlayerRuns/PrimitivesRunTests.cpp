// Primitives made by a script in the headless player: each type's name and components in
// order, the cube's box sized to the cube mesh, the plane's mesh collider over the plane mesh,
// no object for types outside the table, and a sphere resting on a plane at its radius.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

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
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.output, match, std::regex("PrimitivesMaker ball rests at (-?[0-9.eE+-]+)")))
        << run.output;
    EXPECT_NEAR(std::stod(match[1]), 0.5, 1e-3);
}
