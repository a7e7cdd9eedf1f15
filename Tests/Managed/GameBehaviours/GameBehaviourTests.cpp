// The game's lever, actor, tilt, preview, zone, camera, rope and scene behaviours under the real runtime and physics:
// each a table of C# cases over engine objects; a case may leave bodies for physics steps the
// host runs before its checking half.
#include "GameBehaviourSupport.h"

#include "Common/LogCapture.h"
#include "Common/ManagedTestSupport.h"
#include "Common/PhysicsSceneTest.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"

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

// Rigid bodies need the physics scene; objects destroyed by scripts, the delayed calls on the
// time manager's clock, which every case's end runs.
class GameScene : public PhysicsSceneTest
{
protected:
    void SetUp() override
    {
        PhysicsSceneTest::SetUp();
        m_Time = static_cast<TimeManager*>(Object::CreateByClassID(ClassID(TimeManager)));
        m_Time->Reset();
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
        if (!GetDelayedCallManagerPtr())
            GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = NewObject<DelayedCallManager>();
    }

    void TearDown() override
    {
        GetDelayedCallManager().Update(DelayedCallManager::kPassEndOfFrame | DelayedCallManager::kPassFrame);
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = nullptr;
        DestroySingleObject(m_Time);
        PhysicsSceneTest::TearDown();
    }

    TimeManager* m_Time = nullptr;
};

class GameCases : public GameScene, public testing::WithParamInterface<CaseTable>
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
    {"SceneCases", "PingPong"},
    {"SceneCases", "Resets"},
    {"RopeCases", "Grab"},
    {"RopeCases", "Climb"},
    {"RopeCases", "Release"},
    {"RopeCases", "FlightEnds"},
    {"ZoneCases", "Pads"},
    {"ZoneCases", "LauncherAndGoal"},
    {"ZoneCases", "Camera"},
};

INSTANTIATE_TEST_SUITE_P(Tables, GameCases, testing::ValuesIn(kTables),
                         [](const testing::TestParamInfo<CaseTable>& info) {
                             return std::string(info.param.className) + "_" + info.param.method;
                         });

class GamePreviewSettings : public GameScene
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
// A rope with no links or no grab radius says so once, by its name, and never grabs.
TEST_F(GamePreviewSettings, AnUngrabbableRopeIsLoggedOnceByName)
{
    LogCapture log;
    ExpectAllPassed("RopeCases", "Unusable");
    EXPECT_EQ(log.CountContaining("The rope Rope has a grab radius of 0; it cannot be grabbed"), 1u);
    EXPECT_EQ(log.CountContaining("The rope BareRope has no links; it cannot be grabbed"), 1u);
}
// A goal without its marker child and a pad without its surface child each log once, by name.
TEST_F(GamePreviewSettings, AZoneWithoutItsChildIsLoggedOnceByName)
{
    LogCapture log;
    ExpectAllPassed("ZoneCases", "MissingChildren");
    EXPECT_EQ(log.CountContaining("The pad BarePad has no PadSurface child; it throws without a surface"), 1u);
    EXPECT_EQ(log.CountContaining("The goal BareGoal has no NextMarker child; reaching it will not move the lever"), 1u);
    EXPECT_EQ(log.CountContaining("Exception"), 0u);
}

// Picking goes through the main camera: one 10 in front of the lever's pivot, on the game's
// landscape screen.
class GamePicking : public GameScene
{
protected:
    void SetUp() override
    {
        GameScene::SetUp();
        SetScreenManager(new ScreenManagerIPhone());
        m_Render = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = m_Render;
        m_Render->SetWindowRect(Rectf(0, 0, 480, 320));
        GameObject& eye = Make("Eye", Vector3f(0, 0.8f, -10));
        eye.SetTag(5); // "MainCamera"
        Camera& camera = Add<Camera>(eye);
        camera.SetFov(60);
    }

    void TearDown() override
    {
        DestroyGameObjects();
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = nullptr;
        DestroySingleObject(m_Render);
        ReleaseScreenManager();
        GameScene::TearDown();
    }

    RenderManager* m_Render = nullptr;
};

TEST_F(GamePicking, AHandleIsCaughtWithinItsBoxEnlargedFourTimes)
{
    ExpectAllPassed("PickCases", "Enlarged");
}
} // namespace
