// The tween library under the real runtime: easing, argument tables, the path spline, the
// set-up and steps by kind, the public launches, the registry operations, the damped forms and
// the path utilities, each a table of C# cases run against the game's script assembly.
#include "TweenTestSupport.h"

#include "Common/ManagedTestSupport.h"
#include "Common/PhysicsSceneTest.h"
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
    // Runs inside a frame of 0.05 s (the damped forms step by the frame's time).
    bool framed = false;
};

// Rigid bodies need the physics scene; a new behaviour's start and a tween that removes
// itself, the delayed calls on the time manager's clock.
class TweenCases : public PhysicsSceneTest, public testing::WithParamInterface<CaseTable>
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
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = nullptr;
        DestroySingleObject(m_Time);
        PhysicsSceneTest::TearDown();
    }

    TimeManager* m_Time = nullptr;
};

TEST_P(TweenCases, EveryCaseHolds)
{
    if (GetParam().framed)
    {
        m_Time->SetCaptureFramerate(20);
        m_Time->Update();
        ASSERT_EQ(m_Time->GetDeltaTime(), 0.05f);
    }
    const std::string report = ManagedText(RunCaseTable(GetParam().className, GetParam().method));
    const std::string summary = report.substr(0, report.find('\n'));
    printf("%s.%s: %s\n", GetParam().className, GetParam().method, summary.c_str());
    EXPECT_NE(summary.find(" passed, 0 failed"), std::string::npos) << report;
    EXPECT_NE(summary.rfind("0 passed", 0), 0u) << "no case ran";
}

const CaseTable kTables[] = {
    {"EasingCases", "ClosedForms"},     {"EasingCases", "EndPoints"},      {"EasingCases", "OnlyLinearClamps"},
    {"EasingCases", "Selection"},       {"EasingCases", "Helpers"},        {"ArgumentCases", "Building"},
    {"ArgumentCases", "Normalising"},   {"ArgumentCases", "Defaults"},     {"ArgumentCases", "Loading"},
    {"ArgumentCases", "UnknownNames"},  {"ArgumentCases", "WrongTypes"},   {"ArgumentCases", "KeyLookups"},
    {"ArgumentCases", "Ids"},           {"SplineCases", "Padding"},
    {"SplineCases", "Curve"},           {"SplineCases", "Drawing"},        {"SplineCases", "ShortPaths"},
    {"SetUpCases", "Kinds"},            {"SetUpCases", "Values"},          {"SetUpCases", "Application"},
    {"SetUpCases", "Messages"},         {"LaunchCases", "Forms"},          {"LaunchCases", "Colours"},
    {"LaunchCases", "FromForms"},       {"LaunchCases", "Refusals"},       {"LaunchCases", "ScreenFade"},
    {"RegistryCases", "Filters"},       {"RegistryCases", "Hierarchies"},  {"RegistryCases", "Pausing"},
    {"RegistryCases", "Damping", true}, {"RegistryCases", "Paths"},        {"RegistryCases", "NewestFirst"},
};

INSTANTIATE_TEST_SUITE_P(Tables, TweenCases, testing::ValuesIn(kTables),
                         [](const testing::TestParamInfo<CaseTable>& info) {
                             return std::string(info.param.className) + "_" + info.param.method;
                         });
}
