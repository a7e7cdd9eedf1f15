#include "Host/HostClock.h"
#include "Host/HostRunLoop.h"
#include "Common/HostTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

TEST(HostRunLoop, CallsRunAtTheirTimeInOrderOfTimeThenOfAdding)
{
    StartVirtualHostTime();
    std::vector<std::string> ran;
    HostRunLoopPerform(0.5, [&] { ran.push_back("b"); });
    HostRunLoopPerform(0.0, [&] { ran.push_back("now1"); });
    HostRunLoopPerform(0.5, [&] { ran.push_back("c"); });
    HostRunLoopPerform(-3.0, [&] { ran.push_back("now2"); });  // a negative delay means at once
    HostRunLoopPerform(0.2, [&] { ran.push_back("a"); });

    EXPECT_EQ(HostRunLoopRunDue(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"now1", "now2"}));
    HostAdvanceVirtualTime(HostSecondsToNanoseconds(0.19));
    EXPECT_EQ(HostRunLoopRunDue(), 0u);
    HostAdvanceVirtualTime(HostSecondsToNanoseconds(0.5));
    EXPECT_EQ(HostRunLoopRunDue(), 3u);
    EXPECT_EQ(ran, (std::vector<std::string>{"now1", "now2", "a", "b", "c"}));
    EXPECT_EQ(HostRunLoopPendingCount(), 0u);
}

TEST(HostRunLoop, CallsAddedDuringATurnWaitForTheNext)
{
    StartVirtualHostTime();
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        HostRunLoopPerform(0.0, again);  // keeps rescheduling itself
    };
    HostRunLoopPerform(0.0, again);
    EXPECT_EQ(HostRunLoopRunDue(), 1u);
    EXPECT_EQ(HostRunLoopRunDue(), 1u);
    EXPECT_EQ(runs, 2);
    // The idle loop gives up after its turns instead of hanging.
    EXPECT_EQ(HostRunLoopRunUntilIdle(5), 5u);
    HostRunLoopReset();
    EXPECT_EQ(HostRunLoopPendingCount(), 0u);
}

TEST(HostRunLoop, CancelledCallsNeverRunAlsoWhenCancelledByAnEarlierCall)
{
    StartVirtualHostTime();
    std::vector<int> ran;
    HostRunLoopCall second = 0;
    HostRunLoopPerform(0.0, [&] {
        ran.push_back(1);
        EXPECT_TRUE(HostRunLoopCancel(second));
    });
    second = HostRunLoopPerform(0.0, [&] { ran.push_back(2); });
    const HostRunLoopCall third = HostRunLoopPerform(1.0, [&] { ran.push_back(3); });
    uint64_t due;
    ASSERT_TRUE(HostRunLoopNextDueTime(due));
    EXPECT_EQ(due, HostAbsoluteTime());
    RunHostLoop();
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_TRUE(HostRunLoopCancel(third));
    EXPECT_FALSE(HostRunLoopCancel(third));
    EXPECT_FALSE(HostRunLoopCancel(0));
    AdvanceVirtualHostTime(2.0);
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_FALSE(HostRunLoopNextDueTime(due));
}

TEST(HostRunLoop, OtherThreadsMayAddCallsThatRunOnTheLoopsThread)
{
    StartVirtualHostTime();
    std::thread::id ranOn;
    std::thread adder([&] { HostRunLoopPerform(0.0, [&] { ranOn = std::this_thread::get_id(); }); });
    adder.join();
    RunHostLoop();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}
