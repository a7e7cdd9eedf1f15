/*
 * Takes an AppController through launch, repaint, resign, terminate and touch delivery on a
 * scripted host, and checks what the engine was asked and what was printed. The fixture adds two
 * frame counts to ShellTest's recording hooks: the host's observer notes the shell's frames, while
 * the beginFrame hook counts passes of the player loop. After launch a timer thread asks for
 * frames, and these run only when the test serves main-thread calls, which is the work of
 * RunUntilFrame. The exit test at the end uses a child process, since there the process really
 * ends.
 */
#include "ShellTestSupport.h"
#include "Host/HostAccelerometer.h"
#include "Host/HostApplication.h"
#include "Host/HostGL.h"
#include "Host/HostTouches.h"
#include "PlatformDependent/iPhonePlayer/AppController.h"
#include "PlatformDependent/iPhonePlayer/EAGLView.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerHooks.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
int g_LoopFrames = 0;

// Counts the frames the shell runs, and what it does before and after each.
class FrameCounter : public HostFrameObserver
{
public:
    void FrameWillRun(int frame) override { will.push_back(frame); }
    void FrameDidRun(int frame) override { did.push_back(frame); }
    std::vector<int> will, did;
};

// The order in SetUp matters: ShellTest::SetUp installs the recording hooks first, and the loop
// hook, the frame observer and the exit function are then laid over that state.
class AppControllerTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        MakeMainData();
        // Sleeps return at once, so the hundreds of frames some tests ask for do not take their
        // real time.
        HostSetSleepFunction([](double) {});
        HostSetFrameObserver(&m_Frames);
        g_LoopFrames = 0;
        GetPlayerLoopHooks().beginFrame = [] { ++g_LoopFrames; };
        m_Controller = std::make_unique<AppController>(Bundle());
        // Set after the controller is made, so this is the function in force whatever the
        // constructor installs. The status is recorded and the test goes on.
        SetEngineExitFunction([](int status) { Shell().exits.push_back(status); });
    }
    void TearDown() override
    {
        // The controller goes first, while the hooks and the observer are still in place. The base
        // class then clears the observer before m_Frames itself is destroyed.
        m_Controller.reset();
        HostAccelerometerSetDelegate(nullptr);
        ShellTest::TearDown();
    }

    // Serves the timer thread's requests until the shell has run count frames in all.
    void RunUntilFrame(int count)
    {
        // The count is a total since SetUp and includes the two launch frames: after launch,
        // RunUntilFrame(5) waits for three more.
        while (int(m_Frames.did.size()) < count)
            HostRunMainThreadCalls(1.0);
    }

    FrameCounter m_Frames;
    std::unique_ptr<AppController> m_Controller;
};
}

TEST_F(AppControllerTest, LaunchStartsTheEngineAndRunsTwoFramesAtOnce)
{
    m_Controller->ApplicationDidFinishLaunching();

    EXPECT_EQ(m_Frames.did, (std::vector<int>{0, 1})) << "the timer's frames come later, from the main thread's loop";
    EXPECT_EQ(g_LoopFrames, 2);
    EXPECT_TRUE(IsEngineInitialized());
    EXPECT_TRUE(m_Controller->GetFrameTimer().IsRunning());
    EXPECT_EQ(HostAccelerometerGetDelegate(), m_Controller.get());
    EXPECT_DOUBLE_EQ(HostAccelerometerGetUpdateInterval(), 1.0 / 60.0);
    EXPECT_EQ(Console(), "-> applicationDidFinishLaunching()\n-> force accelerometer registration\n");

    RunUntilFrame(5);
    EXPECT_EQ(g_LoopFrames, 5);
    EXPECT_EQ(m_Frames.will, m_Frames.did);
}

TEST_F(AppControllerTest, WithoutSamplesTheAccelerometerIsRegisteredAgainEveryNinetyFrames)
{
    m_Controller->ApplicationDidFinishLaunching();
    // 181 frames are numbers 0 to 180, just enough to include the third registration.
    RunUntilFrame(181);
    EXPECT_EQ(CountLines("-> force accelerometer registration"), 3u) << "frames 0, 90 and 180";

    // A sample stops it, until the accelerometer loses its delegate.
    HostAccelerometerDeliver(0.0, -1.0, 0.0, 1.0);
    EXPECT_TRUE(m_Controller->HasSeenAccelerometer());
    ASSERT_EQ(GetAccelerationEventCount(), 1);
    // Frames 270 and 360 fall in this stretch and would each register again if the sample had not
    // stopped it.
    RunUntilFrame(400);
    EXPECT_EQ(CountLines("-> force accelerometer registration"), 3u);

    HostAccelerometerSetDelegate(nullptr);
    RunUntilFrame(401);
    EXPECT_EQ(CountLines("-> force accelerometer registration"), 3u)
        << "the counter first runs down from where it stopped";
    // The counter stopped soon after the registration at frame 180, so most of its ninety frames
    // are left. A hundred more frames use them up once, not twice.
    RunUntilFrame(500);
    EXPECT_EQ(CountLines("-> force accelerometer registration"), 4u);
    EXPECT_EQ(HostAccelerometerGetDelegate(), m_Controller.get());
}

TEST_F(AppControllerTest, ResignAndBecomeActivePauseAndResume)
{
    m_Controller->ApplicationDidFinishLaunching();
    // Drops the calls made by the launch, so the list compared at the end holds only the pause
    // changes.
    Shell().calls.clear();

    m_Controller->ApplicationDidBecomeActive();
    EXPECT_TRUE(Shell().calls.empty()) << "becoming active without a resign first resumes nothing";

    m_Controller->ApplicationWillResignActive();
    EXPECT_TRUE(m_Controller->IsResignedActive());
    const int before = g_LoopFrames;
    const int inputFrame = int(GetInputFrameCount());
    m_Controller->Repaint();
    EXPECT_EQ(g_LoopFrames, before) << "no frame runs while paused";
    EXPECT_EQ(int(GetInputFrameCount()), inputFrame) << "nor are the touches brought to a new frame";

    m_Controller->ApplicationDidBecomeActive();
    EXPECT_FALSE(m_Controller->IsResignedActive());
    m_Controller->Repaint();
    EXPECT_EQ(g_LoopFrames, before + 1);
    // One resign and one resume give exactly two calls, state 2 and then 0. The unmatched
    // ApplicationDidBecomeActive adds none, though it still prints its line.
    EXPECT_EQ(Shell().calls, (std::vector<std::string>{"setPlayerPause 2", "setPlayerPause 0"}));
    const std::string console = Console();
    EXPECT_NE(console.find("-> applicationDidBecomeActive()\n-> applicationDidResignActive()\n"
                           "-> applicationDidBecomeActive()\n"),
              std::string::npos)
        << console;
}

TEST_F(AppControllerTest, TerminateAndScriptedQuitShutTheEngineDown)
{
    m_Controller->ApplicationDidFinishLaunching();
    Shell().calls.clear();
    m_Controller->ApplicationWillTerminate();
    EXPECT_EQ(Shell().calls, std::vector<std::string>{"playerCleanup 1 1"});
    EXPECT_NE(Console().find("-> applicationWillTerminate()\n"), std::string::npos);
    EXPECT_TRUE(Shell().exits.empty()) << "the system ends the process after a terminate";

    // A script's quit, seen after the frame: the engine is unloaded and the process ends with 0.
    RegisterEngineClasses();
    InitializeManagerContext();
    InputManager* input = NewObject<InputManager>();
    // The recording hooks only note their calls and make no managers, so the input manager is put
    // in the table by hand.
    GetGlobalManagerTable().m_Managers[kInputManagerIndex] = input;
    input->QuitApplication();
    Shell().calls.clear();
    // The cleanup must come from this frame: the calls were cleared after QuitApplication, so
    // nothing recorded earlier can satisfy the check.
    m_Controller->Repaint();
    EXPECT_EQ(Shell().calls, std::vector<std::string>{"playerCleanup 1 1"});
    EXPECT_EQ(Shell().exits, std::vector<int>{0});
    DestroySingleObject(input);
}

TEST_F(AppControllerTest, OtherLifeCycleEventsOnlyPrintTheirLines)
{
    m_Controller->ApplicationDidReceiveMemoryWarning();
    m_Controller->ApplicationDidEnterBackground();
    m_Controller->ApplicationWillEnterForeground();
    EXPECT_EQ(Console(), "WARNING -> applicationDidReceiveMemoryWarning()\n-> applicationDidEnterBackground()\n"
                         "-> applicationWillEnterForeground()\n");
    // No launch came first, so neither the constructor nor these handlers may reach a recording
    // hook.
    EXPECT_TRUE(Shell().calls.empty());
}

TEST_F(AppControllerTest, TouchesReachTheTouchSlotsThroughTheView)
{
    InitializePlatformInput();
    EAGLView view(320.0f, 480.0f);
    EXPECT_TRUE(view.IsMultipleTouchEnabled());
    EXPECT_TRUE(view.IsExclusiveTouch());
    // Making the view is enough to make it the host's touch receiver, and the delivery below
    // depends on that.
    ASSERT_EQ(HostGetTouchReceiver(), &view);

    const HostTouch touch = {7, 0, {10.0f, 20.0f}, {10.0f, 20.0f}, 2, 0.5};
    const uint64_t all[] = {7};
    EXPECT_TRUE(HostDeliverTouches(nullptr, HostTouchPhase::kBegan, {&touch, 1}, all));
    // A delivered touch shows only after the frame step; without this call the active count would
    // still be 0.
    EngineUpdateTouchFrame();
    ASSERT_EQ(GetActiveTouchCount(), 1);
    Touch seen;
    ASSERT_TRUE(GetTouch(0, seen));
    EXPECT_EQ(seen.phase, kTouchBegan);
    EXPECT_EQ(seen.tapCount, 2);
}

namespace
{
// A back-end whose background work says when it was waited for.
class BackgroundLoadingBackend : public HostGLBackend
{
public:
    // The context and drawable calls give nothing usable. The line WaitForBackgroundWork writes to
    // stderr is what the death test matches.
    HostGLContext* CreateContext(int) override { return nullptr; }
    void DestroyContext(HostGLContext*) override {}
    bool MakeCurrent(HostGLContext*) override { return false; }
    HostGLContext* GetCurrentContext() override { return nullptr; }
    int GetContextAPI(const HostGLContext*) override { return 0; }
    void* GetProcAddress(const char*) override { return nullptr; }
    std::unique_ptr<HostGLDrawable> CreateDrawable() override { return nullptr; }
    void WaitForBackgroundWork() override { fprintf(stderr, "the driver finished loading\n"); }
};
}

// Ending the process while the GL driver loads on another thread ran the libraries' exit
// handlers under it (heap corruption, now and then, when a start failed at once).
TEST(AppControllerExit, TheProcessEndsOnlyOnceTheGLBackEndsBackgroundWorkIsDone)
{
    // This style runs the test program anew for the child instead of only forking, which matters
    // once other threads have been started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BackgroundLoadingBackend backend;
    // The block runs in the child. Both conditions must hold there: exit status 3, and the
    // back-end's line already on stderr when the process ends.
    EXPECT_EXIT(
        {
            AppController controller("/nonexistent");
            HostSetGLBackend(&backend);
            EngineExit(3);
        },
        ::testing::ExitedWithCode(3), "the driver finished loading");
}
