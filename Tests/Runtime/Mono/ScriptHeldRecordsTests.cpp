#include "Runtime/Mono/ScriptHeldRecords.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int*> g_Released;

void Record(void* record)
{
    g_Released.push_back(static_cast<int*>(record));
}
} // namespace

// What handles still hold at shutdown is given back once; what they let go is not.
TEST(ScriptHeldRecords, ShutdownGivesBackOnlyWhatHandlesStillHold)
{
    g_Released.clear();
    ReleaseScriptHeldRecords();
    g_Released.clear();
    int kept = 1, letGo = 2, heldTwice = 3;
    HoldForScripts(&kept, &Record);
    HoldForScripts(&letGo, &Record);
    HoldForScripts(&heldTwice, &Record);
    HoldForScripts(&heldTwice, &Record);
    HoldForScripts(nullptr, &Record);
    LetGoByScripts(&letGo);
    LetGoByScripts(nullptr);
    EXPECT_EQ(GetScriptHeldRecordCount(), 2u);
    ReleaseScriptHeldRecords();
    ASSERT_EQ(g_Released.size(), 2u);
    EXPECT_TRUE((g_Released[0] == &kept && g_Released[1] == &heldTwice) ||
                (g_Released[0] == &heldTwice && g_Released[1] == &kept));
    EXPECT_EQ(GetScriptHeldRecordCount(), 0u);
    ReleaseScriptHeldRecords();
    EXPECT_EQ(g_Released.size(), 2u);
}
