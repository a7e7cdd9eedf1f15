// Scripts written as a careless or hostile author would: each run must end with the player
// going on to a later frame's heartbeat, the faults refused with errors, and nothing of the
// engine corrupted (the sanitizer build turns any use of freed memory into a failed run).
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace
{
struct HostileRun
{
    TemporaryFolder folder;
    CommandRun run;

    HostileRun(const char* level, int frames)
    {
        PlayerBundle bundle(folder.Path());
        const std::string built = bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Hostile/Levels", {level}, TOLVU_PLAYER_RUNS_SCRIPTS);
        EXPECT_EQ(built, "");
        if (built.empty())
            run = bundle.Run(frames);
    }

    // The run ended normally after the heartbeat, with no crash report of any kind.
    void ExpectHeartbeat(const std::string& heartbeat) const
    {
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(std::regex_search(run.output, std::regex(heartbeat))) << heartbeat << "\n" << run.output;
        for (const char* crash : {"AddressSanitizer", "UndefinedBehaviorSanitizer", "runtime error:", "Stack overflow",
                                  "terminate called", "Segmentation fault", "SIGSEGV", "Aborted"})
            EXPECT_EQ(CountOccurrences(run.output, crash), 0u) << crash << "\n" << run.output;
    }

    // The numbers after the line's prefix, each a float or a C# special value.
    std::vector<double> Numbers(const std::string& prefix) const
    {
        std::vector<double> numbers;
        const size_t at = run.output.find(prefix);
        if (at == std::string::npos)
            return numbers;
        const size_t end = run.output.find('\n', at);
        const std::string line = run.output.substr(at + prefix.size(), end - at - prefix.size());
        static const std::regex number("(-?[0-9][0-9.eE+-]*|NaN|-?Infinity)");
        for (std::sregex_iterator i(line.begin(), line.end(), number), e; i != e; ++i)
        {
            const std::string text = (*i)[1].str();
            numbers.push_back(text == "NaN" ? NAN : text.find("Infinity") != std::string::npos ? INFINITY : std::stod(text));
        }
        return numbers;
    }
};
} // namespace

TEST(PlayerRunHostile, ScriptsThatDestroyWhatTheEngineIsCallingThemForGetNullAndTheFramesGoOn)
{
    HostileRun hostile("Destruction.json", 12);
    hostile.ExpectHeartbeat("HostileDestruction heartbeat [0-9]+");
    const std::string& output = hostile.run.output;
    // Each engine call that ran a script which destroyed its object hands back null (or a
    // destroyed object, equal to null) and goes on.
    for (const char* line : {"HostileDestruction activate/Awake True", "HostileDestruction activate/OnEnable True",
                             "HostileDestruction deactivate/OnDisable True", "HostileDestruction Destroy/OnDisable True",
                             "HostileDestruction Destroy child/OnDisable True", "HostileDestruction AddComponent True True",
                             "HostileDestruction enabled True", "HostileDestruction Instantiate True True",
                             "HostileDestruction Instantiate at True", "HostileDestruction SendMessage True",
                             "HostileDestruction start True", "HostileDestruction coroutine True"})
        EXPECT_EQ(CountOccurrences(output, line), 1u) << line << "\n" << output;
    // The listener went with its game object before the message reached it; the coroutine
    // ended with its owner.
    EXPECT_EQ(CountOccurrences(output, "HostilePingListener heard Ping"), 0u) << output;
    EXPECT_EQ(CountOccurrences(output, "HostileCoroutineOwner coroutine ran on"), 0u) << output;
}

TEST(PlayerRunHostile, AHundredThousandLevelsOfTransformsAreWalkedWithoutRecursion)
{
    HostileRun hostile("Depth.json", 10);
    hostile.ExpectHeartbeat("HostileDepth heartbeat [0-9]+ True");
    // The root's scale s leaves the chain's 100,000 unit steps along x at s * 100000 in the
    // world; the world origin is 100,000 steps back in the leaf's space; the leaf's world
    // scale is s. Matrices leave out a scale classed as none (s is within 1e-4 of one): the
    // world-to-local matrix only moves by -100000.
    const double s = double(1.00005f), n = 100000;
    const double expected[] = {s * n, 0, 0, -n, 0, 0, s, 1, 1, -n};
    for (const char* what : {"HostileDepth chain position", "HostileDepth back position"})
    {
        SCOPED_TRACE(what);
        const std::vector<double> got = hostile.Numbers(what);
        ASSERT_EQ(got.size(), 10u) << hostile.run.output;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[i], 1e-5 * std::max(1.0, std::fabs(expected[i]))) << i;
    }
    // Under another root at (0, 10, 0) the leaf keeps its world pose: its local position is
    // its world one less that root's, its local scale its world scale.
    const std::vector<double> moved = hostile.Numbers("HostileDepth moved local");
    ASSERT_EQ(moved.size(), 4u) << hostile.run.output;
    const double movedExpected[] = {s * n, -10, 0, s};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(moved[i], movedExpected[i], 1e-5 * std::max(1.0, std::fabs(movedExpected[i]))) << i;
}

TEST(PlayerRunHostile, AScriptRecursingThroughTheEngineIsStoppedWithAnErrorNamingTheCallAndTheObject)
{
    HostileRun hostile("Reentry.json", 8);
    hostile.ExpectHeartbeat("HostileReentry heartbeat [0-9]+");
    const std::string& output = hostile.run.output;
    // SendMessage("Update") from Update: the innermost call is refused and the recursion unwinds.
    EXPECT_EQ(CountOccurrences(output, "Calls into scripts nest too deeply"), 2u) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex("nest too deeply \\([^)]*\\): Update of \"Hostile Reentry\" was not called")))
        << output;
    std::smatch nested;
    ASSERT_TRUE(std::regex_search(output, nested, std::regex("HostileReentry message nested ([0-9]+)"))) << output;
    EXPECT_GT(std::stoi(nested[1]), 10);
    EXPECT_LE(std::stoi(nested[1]), 1000);
    // Activation toggled from OnEnable and OnDisable ends the same way.
    EXPECT_TRUE(std::regex_search(output, std::regex("nest too deeply \\([^)]*\\): On(En|Dis)able of \"Toggled\" was not called")))
        << output;
    EXPECT_TRUE(std::regex_search(output, std::regex("HostileReentry toggled [0-9]+"))) << output;
}

TEST(PlayerRunHostile, NonFiniteAndOutOfRangeNumbersAreRefusedWithErrors)
{
    HostileRun hostile("Numbers.json", 6);
    hostile.ExpectHeartbeat("HostileNumbers heartbeat [0-9]+");
    const std::string& output = hostile.run.output;
    // Each query given NaN or infinity is refused, names itself, and finds nothing.
    for (const char* line : {"HostileNumbers CheckCapsule infinite end = False", "HostileNumbers CheckCapsule NaN radius = False",
                             "HostileNumbers CheckCapsule huge length = False", "HostileNumbers CheckSphere NaN centre = False",
                             "HostileNumbers OverlapSphere infinite radius = 0", "HostileNumbers Raycast NaN direction = False",
                             "HostileNumbers RaycastAll NaN distance = 0", "HostileNumbers SphereCast infinite origin = False"})
        EXPECT_EQ(CountOccurrences(output, line), 1u) << line << "\n" << output;
    for (const char* query : {"CheckCapsule", "CheckSphere", "OverlapSphere", "Raycast", "RaycastAll", "CapsuleCast"})
        EXPECT_GE(CountOccurrences(output, std::string("Physics.") + query + " was given"), 1u) << query << "\n" << output;
    EXPECT_EQ(CountOccurrences(output, "a capsule longer than any float"), 1u) << output;
    // A destination outside the texture is refused by name; a source rectangle past the int
    // range reads nothing.
    EXPECT_EQ(CountOccurrences(output, "ReadPixels: the destination (2147483645, 2147483645) is outside the texture (4 x 4)"), 1u)
        << output;
    EXPECT_EQ(CountOccurrences(output, "ReadPixels: the destination (-5, -2147483648) is outside the texture (4 x 4)"), 1u)
        << output;
    for (const char* probe : {"ReadPixels near int.MaxValue", "ReadPixels huge rectangle", "ReadPixels negative destination",
                              "GetPixels huge block", "SetPixels negative block", "Texture2D huge size",
                              "Texture2D negative size", "Resize huge"})
        EXPECT_EQ(CountOccurrences(output, std::string("HostileNumbers ") + probe), 1u) << probe << "\n" << output;
}

TEST(PlayerRunHostile, NonFiniteForcesAreRefusedAndTheBodiesStayAtRest)
{
    HostileRun hostile("Forces.json", 26);
    hostile.ExpectHeartbeat("HostileForces heartbeat [0-9]+");
    const std::string& output = hostile.run.output;
    // Three fixed steps of eleven refused calls each, every one named.
    for (const char* call : {"AddForce", "AddRelativeForce", "AddTorque", "AddRelativeTorque"})
        EXPECT_EQ(CountOccurrences(output, std::string("Rigidbody.") + call + " of \"Pushed\" was given a value that is not finite"),
                  3u * (std::string(call) == "AddForce" ? 2 : 1))
            << call << "\n" << output;
    EXPECT_EQ(CountOccurrences(output, "Rigidbody.AddForceAtPosition of \"Pushed\" was given"), 6u) << output;
    EXPECT_EQ(CountOccurrences(output, "Rigidbody.AddExplosionForce of \"Pushed\" was given"), 12u) << output;
    // Both boxes rest where they were put on the ground, the unit box's centre half a unit
    // above it; nothing moved them, so their velocities are (near) zero and every value is finite.
    const struct
    {
        const char* name;
        double x;
    } bodies[] = {{"HostileForces Pushed position", 0.0}, {"HostileForces Resting position", 1.0}};
    for (const auto& body : bodies)
    {
        SCOPED_TRACE(body.name);
        const std::vector<double> got = hostile.Numbers(body.name);
        ASSERT_EQ(got.size(), 9u) << output;
        for (double value : got)
            EXPECT_TRUE(std::isfinite(value));
        EXPECT_NEAR(got[0], body.x, 0.05);
        EXPECT_NEAR(got[1], 0.5, 0.05);
        EXPECT_NEAR(got[2], 0.0, 0.05);
        for (size_t i = 3; i < 9; ++i)
            EXPECT_NEAR(got[i], 0.0, 0.1) << i;
    }
}

TEST(PlayerRunHostile, StringsCrossWithTheirLengthAndNamesHoldingANulAreRefused)
{
    HostileRun hostile("Strings.json", 6);
    hostile.ExpectHeartbeat("HostileStrings heartbeat [0-9]+");
    const std::string& output = hostile.run.output;
    for (const char* line : {"HostileStrings value = x<NUL>y (3)", "HostileStrings shorter key = False",
                             "HostileStrings default = d<NUL>e (3)", "HostileStrings AddComponent threw ArgumentException",
                             "HostileStrings rigidbody after = null", "HostileStrings name threw ArgumentException",
                             "HostileStrings Find threw ArgumentException", "HostileStrings tag threw ArgumentException",
                             "HostileStrings SendMessage threw ArgumentException",
                             "HostileStrings Resources.Load threw ArgumentException",
                             "HostileStrings PropertyToID threw ArgumentException",
                             "HostileStrings SetGlobalFloat threw ArgumentException"})
        EXPECT_EQ(CountOccurrences(output, line), 1u) << line << "\n" << output;
}
