// The tween library's foundations under the real runtime: easing, argument tables and the
// path spline, each a table of C# cases run against the game's script assembly.
#include "TweenTestSupport.h"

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
};

// Rigid bodies need the physics scene.
class TweenCases : public PhysicsSceneTest, public testing::WithParamInterface<CaseTable>
{
};

TEST_P(TweenCases, EveryCaseHolds)
{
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
    {"ArgumentCases", "UnknownNames"},  {"ArgumentCases", "WrongTypes"},   {"SplineCases", "Padding"},
    {"SplineCases", "Curve"},           {"SplineCases", "Drawing"},        {"SplineCases", "ShortPaths"},
};

INSTANTIATE_TEST_SUITE_P(Tables, TweenCases, testing::ValuesIn(kTables),
                         [](const testing::TestParamInfo<CaseTable>& info) {
                             return std::string(info.param.className) + "_" + info.param.method;
                         });
}
