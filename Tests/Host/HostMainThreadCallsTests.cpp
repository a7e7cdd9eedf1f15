#include "Host/HostApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
std::atomic<int> g_Calls{0};

void StopFromInsideTheCall(void*)
{
    ++g_Calls;
    HostStopMainThreadCalls();
}
} // namespace

// A frame that ends the application stops the main thread's calls from inside the very
// call a timer thread waits for; that thread must be let go, or joining it never ends.
TEST(HostMainThreadCalls, AStopFromInsideACallReleasesItsWaiter)
{
    g_Calls = 0;
    std::atomic<int> answer{-1};
    std::thread waiter([&] { answer = HostPerformOnMainThreadAndWait(&StopFromInsideTheCall, nullptr) ? 1 : 0; });
    while (g_Calls == 0)
        HostRunMainThreadCalls(0.01);
    waiter.join();
    EXPECT_EQ(g_Calls, 1);
    EXPECT_EQ(answer, 0); // dropped by the stop, as the waiter sees it
    EXPECT_FALSE(HostPerformOnMainThreadAndWait(&StopFromInsideTheCall, nullptr));
    HostRestartMainThreadCalls();
}
