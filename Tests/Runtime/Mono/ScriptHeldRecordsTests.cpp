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

// A record queued by a finalized handle is given back once: by whoever empties the queue, or
// by shutdown when the queue was not emptied in time, never by both.
TEST(ScriptHeldRecords, AQueuedRecordIsTakenBackOnce)
{
    g_Released.clear();
    ReleaseScriptHeldRecords();
    g_Released.clear();
    int emptied = 1, leftInTheQueue = 2;
    HoldForScripts(&emptied, &Record);
    HoldForScripts(&leftInTheQueue, &Record);
    EXPECT_TRUE(TakeFromScripts(&emptied));
    EXPECT_FALSE(TakeFromScripts(&emptied));
    EXPECT_FALSE(TakeFromScripts(nullptr));
    ReleaseScriptHeldRecords();
    ASSERT_EQ(g_Released.size(), 1u);
    EXPECT_EQ(g_Released[0], &leftInTheQueue);
    EXPECT_FALSE(TakeFromScripts(&leftInTheQueue));
}
