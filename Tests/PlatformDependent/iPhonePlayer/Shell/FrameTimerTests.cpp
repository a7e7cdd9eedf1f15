#include "PlatformDependent/iPhonePlayer/FrameTimer.h"
#include "Host/HostApplication.h"

#include <gtest/gtest.h>
#include <atomic>
#include <vector>

namespace
{
// A clock that only the frame moves, and sleeps that are recorded instead of slept.
double g_Now = 0.0;
double g_FrameSeconds = 0.0;
std::vector<double> g_Sleeps;

double FakeClock()
{
    return g_Now;
}

void FakeSleep(double seconds)
{
    g_Sleeps.push_back(seconds);
    g_Now += seconds;
}

void FakeFrame(void*)
{
    g_Now += g_FrameSeconds;
}
}

TEST(FrameTimer, PacingRuleSleepsForTheRestOfThePeriod)
{
    struct Case
    {
        double frame;
        double sleep;
    } cases[] = {{0.040, 0.001},       {0.0335, 0.0},         {0.010, 1.0 / 30.0 - 0.010},
                 {1.0 / 30.0, 0.0},    {1.0 / 30.0 + 0.0009, 0.0}, {1.0 / 30.0 + 0.0011, 0.001},
                 {0.0, 1.0 / 30.0},    {5.0, 0.001}};
    for (const Case& c : cases)
        EXPECT_NEAR(FrameTimerSleepAfter(c.frame), c.sleep, 1e-12) << c.frame;
}

TEST(FrameTimer, EachTurnRunsAFrameOnTheMainThreadAndSleepsByTheRule)
{
    // The turns, run on this (the main) thread: the frame runs at once.
    HostRestartMainThreadCalls();
    FrameTimer turns(&FakeClock, &FakeSleep);
    g_Sleeps.clear();
    const double frames[] = {0.040, 0.0335, 0.010};
    for (double frame : frames)
    {
        g_FrameSeconds = frame;
        ASSERT_TRUE(turns.RunOnce(&FakeFrame, nullptr));
    }
    ASSERT_EQ(g_Sleeps.size(), 2u) << "a frame that overran by less than 1 ms is followed by no sleep";
    EXPECT_DOUBLE_EQ(g_Sleeps[0], 0.001);
    EXPECT_NEAR(g_Sleeps[1], 0.0233333, 1e-6);
}

TEST(FrameTimer, ThreadAsksTheMainThreadForFramesUntilStopped)
{
    HostRestartMainThreadCalls();
    static std::atomic<int> s_Frames{0};
    s_Frames = 0;
    FrameTimer timer(&FakeClock, [](double) {});
    ASSERT_TRUE(timer.Start([](void*) { ++s_Frames; }, nullptr));
    EXPECT_FALSE(timer.Start([](void*) {}, nullptr)) << "one thread at a time";
    while (s_Frames < 5)
        HostRunMainThreadCalls(1.0);
    // Stopping from the main thread while the thread waits for its next frame.
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(HostPerformOnMainThreadAndWait([](void*) {}, nullptr)) << "the application is ending";
    HostRestartMainThreadCalls();
}

TEST(FrameTimer, StopCutsARealSleepShort)
{
    HostRestartMainThreadCalls();
    HostSetSleepFunction(nullptr);
    static std::atomic<int> s_Frames{0};
    s_Frames = 0;
    // A clock that never moves: every frame is followed by a sleep of a whole period,
    // and a long one here, of ten minutes, must not hold Stop.
    FrameTimer timer([] { return -599.97 * (s_Frames.load() > 0 ? 1.0 : 0.0); }, nullptr);
    ASSERT_TRUE(timer.Start([](void*) { ++s_Frames; }, nullptr));
    while (s_Frames < 1)
        HostRunMainThreadCalls(1.0);
    timer.Stop();
    EXPECT_EQ(s_Frames.load(), 1);
    HostRestartMainThreadCalls();
}
