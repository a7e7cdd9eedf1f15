/*
 * Runs PlayerLoop against hooks and managers that append their names to g_Trace, then compares the
 * trace with the expected order of stages. The fixture gives each test new hooks, managers and a
 * virtual clock, so that the length of a frame, and with it the number of fixed steps, is exact.
 * Expected traces are joined from shared fragments, or spelled out where a frame skips stages.
 * Tests about an ordinary later frame first call RunFirstTwoFrames, because the first two frames
 * take their time from elsewhere than the clock. g_DuringUpdate lets a test act in the middle of a
 * frame.
 */
#include "Runtime/Misc/Player.h"
#include "Common/LogCapture.h"
#include "Host/HostClock.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Utilities/BlockMemoryArena.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The recording double: every seam and every manager the loop reaches appends its name.
std::vector<std::string> g_Trace;
// Read by the isDeviceValid hook at the time of the call, so a test can lose the device between
// two frames.
bool g_DeviceValid = true;
// Run by the behaviour update hook after it has recorded its name. A plain function pointer, so
// the lambdas tests assign to it cannot capture; they reach their objects through globals.
void (*g_DuringUpdate)() = nullptr;

void Record(const std::string& name)
{
    g_Trace.push_back(name);
}

// Constructs the manager in memory from the default allocator and passes it that same allocator.
// The instance ID is assigned by hand as a separate step after construction.
template<class T, class... Arguments>
T* MakeManager(Arguments&&... arguments)
{
    BaseAllocator& allocator = GetTolvuDefaultAllocator();
    T* manager = new (allocator.Allocate(sizeof(T))) T(&allocator, kCreateDefault, arguments...);
    Object::AssignNewInstanceID(manager);
    return manager;
}

class RecordingTimeManager : public TimeManager
{
public:
    RecordingTimeManager(BaseAllocator* allocator, ObjectCreationMode mode) : TimeManager(allocator, mode) {}
    void Update() override
    {
        Record("TimeManager::Update");
        // The real update still has to run, since it works out the frame times that decide how
        // many fixed steps follow.
        TimeManager::Update();
    }
};

class RecordingPhysicsManager : public GlobalGameManager
{
public:
    RecordingPhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}
    void PhysicsAfterUpdate() override { Record("Physics::AfterUpdate"); }
    void PhysicsBeforeFirstStep() override { Record("Physics::BeforeFirstStep"); }
    void PhysicsBeforeRender() override { Record("Physics::BeforeRender"); }
    void PhysicsSimulationStep() override
    {
        Record("Physics::SimulationStep");
        // The clock moves inside the step so that the measured physics time has a known value: n
        // steps give n times 1,000,000 ns.
        HostAdvanceVirtualTime(1000000);  // 1 ms of simulation
    }
    void PhysicsAfterSteps() override { Record("Physics::AfterSteps"); }
    void PhysicsTimeFrozen() override { Record("Physics::TimeFrozen"); }
};

// One class fills two manager slots, and the name tells them apart in the trace. Only the pointer
// to the name is kept, so the text must outlive the manager; the string literals passed in SetUp
// do.
class RecordingNetworkManager : public GlobalGameManager
{
public:
    RecordingNetworkManager(BaseAllocator* allocator, ObjectCreationMode mode, const char* name)
        : GlobalGameManager(allocator, mode), m_Name(name)
    {
    }
    void NetworkUpdate() override { Record(std::string(m_Name) + "::NetworkUpdate"); }

private:
    const char* m_Name;
};

class RecordingScreenManager : public ScreenManagerIPhone
{
public:
    void Update() override
    {
        Record("ScreenManager::Update");
        ScreenManagerIPhone::Update();
    }
};

void InstallRecordingHooks()
{
    // Scene frame numbers and delayed call masks become part of the recorded text, so a wrong
    // argument fails the comparison just as a wrong order does.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.presentFrame = [] { Record("GfxDevice::PresentFrame"); };
    hooks.resetFrameStatistics = [] { Record("GfxDevice::ResetFrameStatistics"); };
    hooks.beginFrame = [] { Record("GfxDevice::BeginFrame"); };
    hooks.endFrame = [] { Record("GfxDevice::EndFrame"); };
    // Answers without recording, so the traces do not depend on how often a frame asks.
    hooks.isDeviceValid = [] { return g_DeviceValid; };
    hooks.updateRenderBufferPool = [] { Record("RenderBufferManager::Update"); };
    hooks.captureScreenshotIfRequested = [] { Record("CaptureScreenshotIfRequested"); };
    hooks.updatePreloading = [] { Record("PreloadManager::UpdatePreloading"); };
    hooks.notifySceneFrame = [](int16_t frame) { Record("Scene::NotifyFrame " + std::to_string(frame)); };
    hooks.processPendingSceneUpdates = [] { Record("Renderer::ProcessPendingSceneUpdates"); };
    hooks.renderFirstCameraList = [] { Record("RenderManager::RenderCameras 1"); };
    hooks.renderSecondCameraList = [] { Record("RenderManager::RenderCameras 2"); };
    hooks.sceneUpdateEndOfFrame = [] { Record("Scene::UpdateEndOfFrame"); };
    hooks.updateAllSkinnedMeshes = [] { Record("UpdateAllSkinnedMeshes"); };
    hooks.updateAllParticleEmitters = [] { Record("ParticleEmitter::UpdateAll"); };
    hooks.garbageCollectTextMeshes = [] { Record("TextMeshGenerator2::GarbageCollect"); };
    hooks.processGUIInputEvents = [] { Record("GUIManager::ProcessInputEvents"); };
    hooks.repaintGUI = [] { Record("GUIManager::Repaint"); };
    hooks.callDelayedCalls = [](int mask) { Record("DelayedCalls " + std::to_string(mask)); };
    hooks.updateFixedBehaviours = [] { Record("FixedBehaviourManager"); };
    hooks.updateBehaviours = [] {
        Record("BehaviourManager");
        // Runs between the behaviour update and the stages after it, so whatever a test does here
        // meets a frame that is still under way.
        if (g_DuringUpdate)
            g_DuringUpdate();
    };
    hooks.updateLateBehaviours = [] { Record("LateBehaviourManager"); };
    hooks.updateUpdateManager = [] { Record("UpdateManager"); };
    hooks.audioFixedUpdate = [] { Record("AudioManager::FixedUpdate"); };
    hooks.audioUpdate = [] { Record("AudioManager::Update"); };
    hooks.updateAnimation = [] { Record("AnimationManager::Update"); };
}

typedef std::vector<std::string> Trace;

// What every frame runs before its fixed steps, from the frame start on.
Trace FrameStart(int sceneFrame, bool first)
{
    Trace trace;
    // The first frame after a reset has no earlier frame to present, so its trace starts at
    // BeginFrame.
    if (!first)
        trace = {"GfxDevice::PresentFrame", "GfxDevice::ResetFrameStatistics"};
    // The scene frame number starts at 0 after ResetPlayerLoopState. A test that has run the two
    // setup frames therefore expects 2 here.
    trace.insert(trace.end(), {"GfxDevice::BeginFrame", "TimeManager::Update", "PreloadManager::UpdatePreloading",
                               "Scene::NotifyFrame " + std::to_string(sceneFrame), "RenderBufferManager::Update",
                               "TextMeshGenerator2::GarbageCollect", "DelayedCalls 4"});
    return trace;
}

// One fixed step, joined once for each step a frame should take. Physics::BeforeFirstStep is left
// out because it comes once, ahead of the first step, however many follow.
const Trace kFixedStep = {"AudioManager::FixedUpdate", "FixedBehaviourManager", "AnimationManager::Update",
                          "Physics::SimulationStep", "DelayedCalls 1"};

// These stages run in each frame, with or without fixed steps; even Physics::AfterSteps comes in a
// frame that took none. Mask 2 of the delayed calls appears twice, once after the behaviours and
// once after the late behaviours.
const Trace kUpdateToLateUpdate = {"Physics::AfterSteps",
                                   "GUIManager::ProcessInputEvents",
                                   "BehaviourManager",
                                   "DelayedCalls 2",
                                   "AnimationManager::Update",
                                   "Physics::AfterUpdate",
                                   "NetworkManager::NetworkUpdate",
                                   "MasterServerInterface::NetworkUpdate",
                                   "LateBehaviourManager",
                                   "DelayedCalls 2",
                                   "AudioManager::Update",
                                   "ParticleEmitter::UpdateAll"};

// The end of a frame that draws. Frames in batch mode, without rendering or with a lost device
// leave out some of these stages, so their tests spell out the shorter lists instead of using this
// one.
const Trace kRenderedFrameEnd = {"Physics::BeforeRender",
                                 "Renderer::ProcessPendingSceneUpdates",
                                 "UpdateAllSkinnedMeshes",
                                 "UpdateManager",
                                 "RenderManager::RenderCameras 1",
                                 "RenderManager::RenderCameras 2",
                                 "GUIManager::Repaint",
                                 "DelayedCalls 32",
                                 "Scene::UpdateEndOfFrame",
                                 "CaptureScreenshotIfRequested",
                                 "GfxDevice::EndFrame",
                                 "ScreenManager::Update"};

Trace Join(std::initializer_list<Trace> parts)
{
    Trace all;
    for (const Trace& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class PlayerLoopTest : public RegisteredClassesTest
{
protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        // From here on tests move time with HostAdvanceVirtualTime, so the length of a frame does
        // not depend on how fast the test runs.
        HostUseVirtualClock(HostAbsoluteTime());
        ResetPlayerHooks();
        // Makes the next PlayerLoop call count as the first frame again, with scene frame 0 and
        // nothing to present.
        ResetPlayerLoopState();
        InstallRecordingHooks();
        g_Trace.clear();
        g_DeviceValid = true;
        g_DuringUpdate = nullptr;

        InitializeManagerContext();
        ManagerContext& context = GetGlobalManagerTable();
        m_Time = MakeManager<RecordingTimeManager>();
        // With steps of 0.25 s and a frame limit of 1 s, advancing the clock by 0.75 s gives three
        // steps and stays under the limit. A quarter is exact in binary, so no rounding can add or
        // lose a step.
        m_Time->SetFixedDeltaTime(0.25f);
        m_Time->SetMaximumDeltaTime(1.0f);
        m_Physics = MakeManager<RecordingPhysicsManager>();
        m_Network = MakeManager<RecordingNetworkManager>("NetworkManager");
        m_MasterServer = MakeManager<RecordingNetworkManager>("MasterServerInterface");
        // A real input manager, because the input tests look at its key and mouse state. It
        // records nothing, so input handling does not show in the traces.
        m_Input = NewObject<InputManager>();
        context.m_Managers[kTimeManagerIndex] = m_Time;
        context.m_Managers[kPhysicsManagerIndex] = m_Physics;
        context.m_Managers[kNetworkManagerIndex] = m_Network;
        context.m_Managers[kMasterServerInterfaceIndex] = m_MasterServer;
        context.m_Managers[kInputManagerIndex] = m_Input;
        SetScreenManager(new RecordingScreenManager());
    }

    void TearDown() override
    {
        // Destroyed through the fixture's own pointers and not through the manager table, which a
        // test may have emptied.
        for (Object* manager : std::initializer_list<Object*>{m_Time, m_Physics, m_Network, m_MasterServer, m_Input})
            DestroySingleObject(manager);
        InitScreenManager();
        ResetPlayerHooks();
        ResetPlayerLoopState();
        // Ends the virtual clock, so that it does not carry over into later tests.
        HostSetClockSource(nullptr);
    }

    // The first frame grants the reset step, the second moves time by the nominal 0.02 s;
    // from the third on, frames follow the clock.
    void RunFirstTwoFrames()
    {
        PlayerLoop(false, true);
        PlayerLoop(false, true);
        // Drops what the two setup frames recorded, so the trace of a test begins with its own
        // frame.
        g_Trace.clear();
    }

    RecordingTimeManager* m_Time = nullptr;
    RecordingPhysicsManager* m_Physics = nullptr;
    RecordingNetworkManager* m_Network = nullptr;
    RecordingNetworkManager* m_MasterServer = nullptr;
    InputManager* m_Input = nullptr;
};
}

TEST_F(PlayerLoopTest, FrameWithThreeFixedStepsRunsTheStagesInOrder)
{
    RunFirstTwoFrames();
    // 0.75 s at 0.25 s a step makes the three fixed steps expected below.
    HostAdvanceVirtualTime(HostSecondsToNanoseconds(0.75));

    EXPECT_TRUE(PlayerLoop(false, true));

    const Trace expected = Join({FrameStart(2, false), {"Physics::BeforeFirstStep"}, kFixedStep, kFixedStep,
                                 kFixedStep, kUpdateToLateUpdate, kRenderedFrameEnd});
    EXPECT_EQ(g_Trace, expected);
    const PlayerFrameTimings& timings = GetPlayerFrameTimings();
    EXPECT_EQ(timings.fixedStepCount, 3);
    // Three simulation steps of 1 ms each, in host ticks (nanoseconds here).
    EXPECT_EQ(timings.physics, 3000000u);
}

TEST_F(PlayerLoopTest, FrameWithTimeScaleZeroRunsNoFixedStepButEverythingElse)
{
    RunFirstTwoFrames();
    // Set only after the setup frames, so that those run at normal speed. The clock still advances
    // by 0.75 s, but scaled by 0 it yields no step, and Physics::TimeFrozen takes the place of
    // BeforeFirstStep and the steps.
    m_Time->SetTimeScale(0.0f);
    HostAdvanceVirtualTime(HostSecondsToNanoseconds(0.75));

    PlayerLoop(false, true);

    const Trace expected =
        Join({FrameStart(2, false), {"Physics::TimeFrozen"}, kUpdateToLateUpdate, kRenderedFrameEnd});
    EXPECT_EQ(g_Trace, expected);
    EXPECT_EQ(GetPlayerFrameTimings().fixedStepCount, 0);
}

TEST_F(PlayerLoopTest, FrameWithTheDeviceLostSkipsSkinningAndRenderingAndWarns)
{
    RunFirstTwoFrames();
    g_DeviceValid = false;
    LogCapture log;

    PlayerLoop(false, true);

    // The clock was not advanced after the setup frames, so no fixed step is due, and neither
    // BeforeFirstStep nor TimeFrozen appears. Losing the device removes Physics::BeforeRender,
    // skinning, both camera lists, the GUI repaint, delayed calls 32 and the scene's end of frame.
    const Trace expected =
        Join({FrameStart(2, false), kUpdateToLateUpdate,
              {"Renderer::ProcessPendingSceneUpdates", "UpdateManager", "CaptureScreenshotIfRequested",
               "GfxDevice::EndFrame", "ScreenManager::Update"}});
    EXPECT_EQ(g_Trace, expected);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Skipped rendering frame because GfxDevice is in invalid state (device lost)");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeWarning);
}

TEST_F(PlayerLoopTest, FirstFramePresentsNothingAndKeepsTheTimings)
{
    // A marker value. It must survive the first frame, while the second one overwrites it with 0,
    // as no rendering hook here moves the clock.
    GetPlayerFrameTimings().render = 123;

    PlayerLoop(false, true);

    // The clock has not been advanced at all, yet the first frame takes one fixed step, the one
    // granted after a reset.
    const Trace expected =
        Join({FrameStart(0, true), {"Physics::BeforeFirstStep"}, kFixedStep, kUpdateToLateUpdate, kRenderedFrameEnd});
    EXPECT_EQ(g_Trace, expected);
    EXPECT_EQ(GetPlayerFrameTimings().render, 123u);
    EXPECT_EQ(GetPlayerFrameTimings().fixedStepCount, 1);

    PlayerLoop(false, true);
    // The trace was not cleared between the frames, so the sum of the first frame's parts, 7 + 1 +
    // 5 + 12 + 12 = 37, is the index of the second frame's first entry.
    EXPECT_EQ(g_Trace[FrameStart(0, true).size() + 1 + kFixedStep.size() + kUpdateToLateUpdate.size() +
                      kRenderedFrameEnd.size()],
              "GfxDevice::PresentFrame");
    EXPECT_EQ(GetPlayerFrameTimings().render, 0u);
}

TEST_F(PlayerLoopTest, BatchModeAndNoRenderingSkipTheirStages)
{
    RunFirstTwoFrames();
    PlayerLoop(true, true);
    // FrameStart does not fit here: batch mode leaves out PresentFrame but still resets the
    // statistics. Physics::BeforeRender and skinning also stay, unlike in the frame below that
    // does not render.
    const Trace batch = Join({{"GfxDevice::ResetFrameStatistics", "GfxDevice::BeginFrame", "TimeManager::Update",
                               "PreloadManager::UpdatePreloading", "Scene::NotifyFrame 2",
                               "RenderBufferManager::Update", "TextMeshGenerator2::GarbageCollect", "DelayedCalls 4"},
                              kUpdateToLateUpdate,
                              {"Physics::BeforeRender", "Renderer::ProcessPendingSceneUpdates",
                               "UpdateAllSkinnedMeshes", "UpdateManager", "CaptureScreenshotIfRequested",
                               "GfxDevice::EndFrame", "ScreenManager::Update"}});
    EXPECT_EQ(g_Trace, batch);

    g_Trace.clear();
    LogCapture log;
    // The device is made invalid to show that the warning depends on rendering being asked for.
    // The stages match those of a frame with a lost device, but the log stays empty.
    g_DeviceValid = false;
    PlayerLoop(false, false);
    // The batch frame before this one raised the scene frame number, hence 3. The earlier frame is
    // still presented.
    const Trace notRendering = Join({FrameStart(3, false), kUpdateToLateUpdate,
                                     {"Renderer::ProcessPendingSceneUpdates", "UpdateManager",
                                      "CaptureScreenshotIfRequested", "GfxDevice::EndFrame", "ScreenManager::Update"}});
    EXPECT_EQ(g_Trace, notRendering);
    EXPECT_EQ(log.Count(), 0u) << "without rendering an invalid device is no news";
}

TEST_F(PlayerLoopTest, ReentryIsRefusedAndTheOuterFrameGoesOn)
{
    // The inner call comes from the behaviour update of the outer frame. It returns true as well,
    // so the return value does not tell a caller that the call was refused.
    g_DuringUpdate = [] { EXPECT_TRUE(PlayerLoop(false, true)); };
    LogCapture log;

    EXPECT_TRUE(PlayerLoop(false, true));

    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "PlayerLoop called recursively!");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    // The outer frame reached its last stage, and the single BeginFrame below shows that the inner
    // call ran no frame of its own.
    EXPECT_EQ(g_Trace.back(), "ScreenManager::Update");
    EXPECT_EQ(std::count(g_Trace.begin(), g_Trace.end(), "GfxDevice::BeginFrame"), 1);

    // Without this the next frame would enter the loop again from its update.
    g_DuringUpdate = nullptr;
    g_Trace.clear();
    PlayerLoop(false, true);
    EXPECT_EQ(g_Trace.front(), "GfxDevice::PresentFrame") << "the guard is cleared after the frame";
}

TEST_F(PlayerLoopTest, EmptyHooksAndNoManagersStillRunAFrame)
{
    // Takes away the recorders, so each hook is back at its reset state. The screen manager is not
    // in the manager table and stays installed, which is why it alone shows up in the trace, once
    // a frame.
    ResetPlayerHooks();
    InitializeManagerContext();
    ManagerContext& context = GetGlobalManagerTable();
    for (GameManager*& manager : context.m_Managers)
        manager = nullptr;

    EXPECT_TRUE(PlayerLoop(false, true));
    EXPECT_TRUE(PlayerLoop(false, true));
    EXPECT_EQ(g_Trace, (Trace{"ScreenManager::Update", "ScreenManager::Update"}));
    // With no time manager there is no frame time to divide into steps.
    EXPECT_EQ(GetPlayerFrameTimings().fixedStepCount, 0);
}

TEST_F(PlayerLoopTest, InputIsProcessedAndEndedEachFrame)
{
    const int key = StringToKey("a");
    m_Input->SetKeyState(key, true);
    ASSERT_TRUE(m_Input->GetKeyDown(key));
    PlayerLoop(false, true);
    // The key is still held after the frame; what ends with the frame is the news that it went
    // down.
    EXPECT_TRUE(m_Input->GetKey(key));
    EXPECT_FALSE(m_Input->GetKeyDown(key)) << "the input end of frame clears the keys that went down";

    // A text field that takes the input during a frame starts it from clean input.
    g_DuringUpdate = [] { GetInputManager().SetTextFieldInput(true); };
    PlayerLoop(false, true);
    EXPECT_FALSE(m_Input->GetKey(key));

    // One that already had it does not.
    m_Input->SetKeyState(key, true);
    // The update hook sets the text field flag again, but the flag is already on. Only the change
    // from off to on clears the keys, so this one stays held.
    PlayerLoop(false, true);
    EXPECT_TRUE(m_Input->GetKey(key));
}

TEST_F(PlayerLoopTest, CursorInsideWindowFollowsTheMouseOnTheScreen)
{
    ScreenManager& screen = GetScreenManager();
    // The borders count as inside: (0, 0) and (width, height) are in, while half a pixel left of 0
    // or one pixel beyond the height is out.
    struct Case
    {
        float x, y;
        bool inside;
    } cases[] = {{0, 0, true},
                 {float(screen.GetWidth()), float(screen.GetHeight()), true},
                 {-0.5f, 10, false},
                 {10, float(screen.GetHeight()) + 1, false}};
    for (const Case& c : cases)
    {
        m_Input->SetMousePosition(c.x, c.y);
        PlayerLoop(false, true);
        EXPECT_EQ(screen.GetCursorInsideWindow(), c.inside) << c.x << ", " << c.y;
    }
}

TEST_F(PlayerLoopTest, FrameEndRewindsTheTemporaryArenaAndCountsTheFrame)
{
    const uint32_t before = GetGlobalFrameCount();
    // Three times the block size cannot fit into one block, so the arena has to grow in the middle
    // of the frame. The end of the frame must bring it back to one block.
    g_DuringUpdate = [] { GetTemporaryArena().Allocate(3 * kTemporaryArenaBlockSize, 16); };
    PlayerLoop(false, true);
    EXPECT_EQ(GetTemporaryArena().GetBlockCount(), 1u);
    EXPECT_EQ(GetGlobalFrameCount(), before + 1);
}
