// The game's lever, actor, tilt and preview behaviours under the real runtime and physics:
// each a table of C# cases over engine objects; a case may leave bodies for physics steps the
// host runs before its checking half.
#include "GameBehaviourSupport.h"

#include "Common/LogCapture.h"
#include "Common/ManagedTestSupport.h"
#include "Common/PhysicsSceneTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
struct CaseTable
{
    const char* className;
    const char* method;
    // Physics steps of 0.02 s between the method and its checking half, when it has one.
    int steps = 0;
    const char* check = nullptr;
};

class GameCases : public PhysicsSceneTest, public testing::WithParamInterface<CaseTable>
{
};

void ExpectAllPassed(const char* className, const char* method)
{
    const std::string report = ManagedText(RunCaseTable(className, method));
    const std::string summary = report.substr(0, report.find('\n'));
    printf("%s.%s: %s\n", className, method, summary.c_str());
    EXPECT_NE(summary.find(" passed, 0 failed"), std::string::npos) << report;
    EXPECT_NE(summary.rfind("0 passed", 0), 0u) << "no case ran";
}

TEST_P(GameCases, EveryCaseHolds)
{
    const CaseTable& table = GetParam();
    ExpectAllPassed(table.className, table.method);
    if (table.check == nullptr)
        return;
    for (int i = 0; i < table.steps; ++i)
        m_Manager->Simulate(0.02f);
    ExpectAllPassed(table.className, table.check);
}

const CaseTable kTables[] = {
    {"TiltCases", "Filter"},
    {"LeverCases", "Pivot"},
    {"LeverCases", "Touch"},
    {"LeverCases", "WeightButtons"},
    {"LeverCases", "Locked"},
    {"LeverCases", "MoveTo"},
    {"LeverCases", "Release"},
    {"ActorCases", "States"},
    {"ActorCases", "Tilt"},
    {"ActorCases", "Capture"},
    {"ActorCases", "ForcesPrepare", 1, "ForcesCheck"},
    {"ActorCases", "HazardPrepare", 3, "HazardCheck"},
    {"PreviewCases", "Formula"},
    {"PreviewCases", "Placement"},
    {"PreviewCases", "Attempts"},
    {"PreviewCases", "NoThrow"},
};

INSTANTIATE_TEST_SUITE_P(Tables, GameCases, testing::ValuesIn(kTables),
                         [](const testing::TestParamInfo<CaseTable>& info) {
                             return std::string(info.param.className) + "_" + info.param.method;
                         });

class GamePreviewSettings : public PhysicsSceneTest
{
};

// Each refused setting is logged once, naming what was wrong, and no case throws.
TEST_F(GamePreviewSettings, EachRefusedSettingIsLoggedOnceAndLeavesNoDots)
{
    LogCapture log;
    ExpectAllPassed("PreviewCases", "BadSettings");
    const char* const refusals[] = {
        "The trajectory preview's dot count 65 is outside 0 to 64; no dots",
        "The trajectory preview's dot count -1 is outside 0 to 64; no dots",
        "The trajectory preview's time step 0 is not above 0; no dots",
        "The trajectory preview's time step -0.1 is not above 0; no dots",
        "The trajectory preview's dot prefab " /* the transform's name */,
        "The trajectory preview's dot prefab is missing; no dots",
    };
    for (const char* refusal : refusals)
        EXPECT_GE(log.CountContaining(refusal), 1u) << refusal;
    EXPECT_EQ(log.CountContaining("dot count 65"), 1u);
    EXPECT_EQ(log.CountContaining("dot count -1 "), 1u);
    EXPECT_EQ(log.CountContaining("time step 0 "), 1u);
    EXPECT_EQ(log.CountContaining("time step -0.1 "), 1u);
    EXPECT_EQ(log.CountContaining("is not a game object; no dots"), 1u);
    EXPECT_EQ(log.CountContaining("is missing; no dots"), 1u);
}
} // namespace
