/*
 * Runs the player from command line to exit status. RunPlayerProgram reads the options, fills the
 * engine's hooks, opens a headless or windowed host and lets it run an AppController together with
 * a PlayerFrameDriver. Around each frame the driver first sets the time and delivers input, then
 * takes captures, hashes and reports and decides whether to stop. Script and recorder events go
 * through the same Deliver, which is what lets a replay follow a recording. What was asked for but
 * not done is counted at the end and turns the exit status to 1.
 */
#include "Programs/Player/PlayerProgram.h"
#include "Runtime/Export/BindingTableList.h"
#include "Host/HostAccelerometer.h"
#include "Host/HostBundle.h"
#include "Host/HostClock.h"
#include "Host/HostKeyboard.h"
#include "Host/HostKeys.h"
#include "Host/HostRunLoop.h"
#include "Host/HostTouches.h"
#include "Programs/Player/FrameCapture.h"
#include "Programs/Player/HeadlessHost.h"
#include "Programs/Player/PhysicsStateHash.h"
#include "Programs/Player/WindowedHost.h"
#include "PlatformDependent/iPhonePlayer/AppController.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/FrameTimer.h"
#include "PlatformDependent/iPhonePlayer/WindowSurface.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Export/ApplicationBindings.h"
#include "Runtime/Export/PhysicsScriptMessages.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ShaderSetup.h"
#include "Runtime/Misc/TextSetup.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <cstdio>
#include <memory>

namespace
{
HostTouchPhase SetPhase(int32_t phase)
{
    switch (phase)
    {
    case kHostTouchBegan:
        return HostTouchPhase::kBegan;
    case kHostTouchEnded:
        return HostTouchPhase::kEnded;
    case kHostTouchCancelled:
        return HostTouchPhase::kCancelled;
    // Takes in kHostTouchMoved and any value without a case of its own.
    default:
        return HostTouchPhase::kMoved;
    }
}

// The engine's own current directory is not set yet (it becomes the data folder), so a
// relative folder is taken from the process's working directory.
std::string BundlePathFromCommandLine(const std::string& bundle)
{
    if (IsAbsolutePath(bundle))
        return bundle;
    // The call allocates the string, so it is freed below once the joined path exists. When it
    // fails, the folder is passed on as it was given.
    char* workingDirectory = get_current_dir_name();
    if (workingDirectory == nullptr)
        return bundle;
    const std::string absolute = JoinPath(workingDirectory, bundle);
    free(workingDirectory);
    return absolute;
}

// The process's resident set, from the kernel's page counts; 0 where they cannot be read.
long long ResidentKilobytes()
{
    long long sizePages = 0, residentPages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    // The first two fields are the total and the resident size in pages. With 4096-byte pages, 500
    // resident pages give 500 * 4 = 2000 kB.
    const int read = fscanf(statm, "%lld %lld", &sizePages, &residentPages);
    fclose(statm);
    return read == 2 ? residentPages * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

double HostSeconds()
{
    return double(HostAbsoluteTime()) * 1e-9;
}

// Serves as the frame timer's clock during a recording, when the host's clock is virtual and would
// not pace the frames in real time.
double RealSeconds()
{
    return double(HostMonotonicTime()) * 1e-9;
}
}

// The two flag lists run parallel to options.captures and options.physicsHashes and start out
// false; what is still false at the end was missed.
PlayerFrameDriver::PlayerFrameDriver(const PlayerOptions& options, const InputScript& script,
                                     HostApplicationDelegate& delegate, bool virtualClock)
    : m_Options(options), m_Script(script), m_Delegate(delegate), m_VirtualClock(virtualClock),
      m_Captured(options.captures.size(), false), m_Hashed(options.physicsHashes.size(), false)
{
}

// The order matters: the measurement starts first and so includes the input, and the clock moves
// before any event is delivered, so that events fall at this frame's time.
void PlayerFrameDriver::FrameWillRun(int frame)
{
    if (m_Stats)
        m_Stats->FrameWillRun();
    if (m_VirtualClock)
    {
        // The time is computed from the frame number, not added up, so rounding errors do not grow
        // over a long run. At 30 frames a second, frame 45 is at 1.5 s.
        HostSetVirtualTime(HostSecondsToNanoseconds(frame * kFramePeriod));
        HostRunLoopRunDue();
    }
    // On the virtual clock each event of the frame carries exactly the frame's time, in a
    // recording and in its replay alike.
    const double timestamp = m_VirtualClock ? frame * kFramePeriod : HostSeconds();
    for (const InputScriptEvent& event : m_Script.EventsAt(frame))
        Deliver(event, timestamp);
    // The command line refuses --record together with --input, so in a run started from there at
    // most one of the two loops has events.
    if (m_Recorder)
        for (const InputScriptEvent& event : m_Recorder->TakeFrame(frame))
            Deliver(event, timestamp);
}

void PlayerFrameDriver::Deliver(const InputScriptEvent& event, double timestamp)
{
    switch (event.kind)
    {
    case InputScriptEvent::kTouch:
        DeliverTouch(event, timestamp);
        break;
    case InputScriptEvent::kAccelerate:
        HostAccelerometerDeliver(event.acceleration[0], event.acceleration[1], event.acceleration[2], timestamp);
        break;
    case InputScriptEvent::kKey:
        HostDeliverKey(event.key.c_str(), event.down);
        break;
    case InputScriptEvent::kType:
        // Without a focused input the text is dropped with a warning that names the script line,
        // and the run goes on.
        if (HostTextInput* input = HostGetFirstResponder())
            input->InsertText(event.text);
        else
            WarningString("Input script line " + std::to_string(event.line) + ": no text input has the focus to type into");
        break;
    case InputScriptEvent::kReturn:
        if (HostTextInput* input = HostGetFirstResponder())
            input->PressReturn();
        else
            WarningString("Input script line " + std::to_string(event.line) + ": no text input has the focus to press return in");
        break;
    case InputScriptEvent::kResignActive:
        m_Delegate.ApplicationWillResignActive();
        break;
    case InputScriptEvent::kBecomeActive:
        m_Delegate.ApplicationDidBecomeActive();
        break;
    case InputScriptEvent::kEnterBackground:
        m_Delegate.ApplicationDidEnterBackground();
        break;
    case InputScriptEvent::kEnterForeground:
        m_Delegate.ApplicationWillEnterForeground();
        break;
    case InputScriptEvent::kMemoryWarning:
        m_Delegate.ApplicationDidReceiveMemoryWarning();
        break;
    // Nothing to deliver: FrameDidRun asks the script for it, so the frame named in the line still
    // runs in full.
    case InputScriptEvent::kTerminate:
        break;  // after the frame
    }
}

// A script line holds only the present location, so m_Touches remembers where each finger was last
// and supplies the previous one.
void PlayerFrameDriver::DeliverTouch(const InputScriptEvent& event, double timestamp)
{
    auto found = std::find_if(m_Touches.begin(), m_Touches.end(),
                              [&](const ActiveTouch& t) { return t.id == event.touch; });
    // Both locations start out equal, which is right for a touch that just began.
    HostTouch touch = {event.touch, event.phase, {event.location[0], event.location[1]},
                       {event.location[0], event.location[1]}, event.tapCount, timestamp};
    if (found != m_Touches.end())
    {
        // Read the old location before replacing it: a touch that began at (10, 20) and moves to
        // (15, 20) is delivered with the previous location (10, 20).
        touch.previousLocation[0] = found->location[0];
        touch.previousLocation[1] = found->location[1];
        found->location[0] = event.location[0];
        found->location[1] = event.location[1];
    }
    else if (event.phase == kHostTouchBegan)
    {
        m_Touches.push_back(ActiveTouch{event.touch, {event.location[0], event.location[1]}});
    }
    // Every touch still down, this one included even when it ends now.
    std::vector<uint64_t> all;
    // The list is built before the erase below, so a touch that ends now is still in it and is
    // gone from the next event's list.
    for (const ActiveTouch& active : m_Touches)
        all.push_back(active.id);
    if (event.phase == kHostTouchEnded || event.phase == kHostTouchCancelled)
        m_Touches.erase(std::remove_if(m_Touches.begin(), m_Touches.end(),
                                       [&](const ActiveTouch& t) { return t.id == event.touch; }),
                        m_Touches.end());
    HostDeliverTouches(HostGetKeyWindow(), SetPhase(event.phase), std::span<const HostTouch>(&touch, 1), all);
}

// The measurement ends first, so that captures, hashes and the garbage collection of a memory
// report are not charged to the frame.
void PlayerFrameDriver::FrameDidRun(int frame)
{
    if (m_Stats)
        m_Stats->FrameDidRun(frame);
    // Frames count from 0: after frame 9, ten have run.
    m_FramesRun = frame + 1;
    // The loop does not stop at the first match, since one frame may be captured to several files.
    for (size_t i = 0; i < m_Options.captures.size(); ++i)
    {
        const PlayerOptions::Capture& capture = m_Options.captures[i];
        if (capture.frame != frame)
            continue;
        std::string error;
        // A failed capture leaves its flag false, so the run goes on but CountMissingCaptures
        // finds it at the end.
        if (CaptureMainSurface(capture.path, error))
            m_Captured[i] = true;
        else
            fprintf(stderr, "tolvu-player: frame %d was not captured to %s: %s\n", frame, capture.path.c_str(),
                    error.c_str());
    }
    for (size_t i = 0; i < m_Options.physicsHashes.size(); ++i)
    {
        if (m_Options.physicsHashes[i] != frame)
            continue;
        int nonFinite = 0;
        const uint64_t hash = HashPhysicsState(nonFinite);
        // Printed as 16 digits with leading zeros, so lines of two runs can be compared as text.
        fprintf(stderr, "physics state after frame %d: %016llx\n", frame, static_cast<unsigned long long>(hash));
        if (nonFinite > 0)
            fprintf(stderr, "physics state after frame %d: %d bodies are not finite\n", frame, nonFinite);
        m_Hashed[i] = true;
    }
    // A level switch completes inside a frame: the line names the frame after which it is loaded.
    if (m_Options.reportLevels && GetLoadedLevel() != m_ReportedLevel)
    {
        // Remembered so that the line comes once for each change; loading the same level again
        // prints nothing.
        m_ReportedLevel = GetLoadedLevel();
        fprintf(stderr, "level %d \"%s\" at frame %d\n", m_ReportedLevel, GetLoadedLevelName().c_str(), frame);
    }
    if (m_Options.reportMemoryEvery > 0)
    {
        // Compares with the level of the frame before, so it must come before the update below.
        // m_MemoryLevel is kept apart from m_ReportedLevel, which changes only when
        // --report-levels is given.
        const bool sceneZeroLoaded = GetLoadedLevel() != m_MemoryLevel && GetLoadedLevel() == 0;
        m_MemoryLevel = GetLoadedLevel();
        // With --report-memory 30 the lines come after frames 29, 59 and so on. A load of scene 0
        // in such a frame still gives a single line.
        if (sceneZeroLoaded || m_FramesRun % m_Options.reportMemoryEvery == 0)
            ReportMemory(frame, sceneZeroLoaded);
    }
    // Only sets the flag; the host's loop reads it through ShouldStop and then terminates the
    // application. --frames 3 stops after frame 2, when m_FramesRun is 3.
    if ((m_Options.frames > 0 && m_FramesRun >= m_Options.frames) || m_Script.TerminatesAfter(frame))
        m_Stop = true;
}

void PlayerFrameDriver::ReportMemory(int frame, bool sceneZeroLoaded) const
{
    int64_t managed = 0;
    // Until the script runtime has started there is no heap to collect or measure, and the line
    // reports 0 bytes.
    if (GetScriptRuntimeState() == kScriptRuntimeStarted)
    {
        // Collecting first leaves only what is still referenced, so that growth from one line to
        // the next is not just garbage waiting to be collected.
        CollectAllGarbage();
        managed = GetManagedHeapUsedSize();
    }
    // The resident size is read here, after the collection. The object search gets no list to
    // fill, as only its count is printed.
    fprintf(stderr, "memory after frame %d%s: resident %lld kB, managed heap %lld bytes, %d live objects\n", frame,
            sceneZeroLoaded ? ", scene 0 loaded" : "", static_cast<long long>(ResidentKilobytes()),
            static_cast<long long>(managed), Object::FindAllDerivedObjects(ClassID(Object), nullptr));
}

int PlayerFrameDriver::CountMissingCaptures() const
{
    // Covers captures that failed as well as frames the run never reached.
    return int(std::count(m_Captured.begin(), m_Captured.end(), false));
}

int PlayerFrameDriver::CountMissingHashes() const
{
    // A hash cannot fail once its frame has run, so a false flag means that the frame did not.
    return int(std::count(m_Hashed.begin(), m_Hashed.end(), false));
}

// Connects the engine's hooks to the subsystems that implement them. It runs before the
// AppController exists, since the application's start-up calls through these hooks;
// RunPlayerProgram afterwards lists the ones left empty.
void InstallSubsystems()
{
    InstallEngineHooks();     // the player and loading
    InstallGraphicsDevice();  // the graphics device
    InstallScreenshotsAndTextureUploads();
    SetScreenshotQueue(&RequestScreenshotAtPath);  // scripts' screenshot requests
    SetGfxDevicePresentFunction(&EnginePresentFrame);  // frames are shown on the window surface
    InstallShaders();         // shaders and materials
    InstallText();            // fonts, text meshes and the cameras' GUI layers
    InstallRenderers();       // the scene and its renderers
    InstallMeshFilters();     // game-object bounds from mesh filters' meshes
    InstallSkinnedMeshes();   // the visible skinned meshes skinned before the cameras render
    InstallParticles();       // the particle systems' step and their generators' reseeding
    InstallRenderManager();   // cameras and the render manager
    InstallCameraRendering();  // the camera lists drawn, grab passes, image effects, one-frame renderers
    SetResolveMSAAFunction(&TolvuResolveMSAA);         // grabs resolve a multisampled screen
    InstallPhysicsScriptMessages();  // collision records as scripts' Collision objects
    InstallAnimation();       // the animation manager's update
    InstallGUIManager();      // GUI events and repaints through the behaviours' OnGUI
    InstallAudio();           // the audio update, fixed update and pause
    SetOverrideIPodMusicQuery([] {
        // Answers false as long as there are no player settings to ask.
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr && settings->overrideIPodMusic;
    });

    // The script runtime. The assemblies are compiled just in time from the IL in the
    // managed folder, so there are no compiled modules to register.
    PlayerLifecycleHooks& lifecycle = GetPlayerLifecycleHooks();
    lifecycle.initializeGfxDevice = &CreateWindowSurfaceAndDevice;
    // A function that does nothing, not an empty hook: RunPlayerProgram calls it without a test.
    lifecycle.registerAOTModules = [] {};
    lifecycle.initializeScriptRuntime = [](const std::vector<std::string>& managedFolders,
                                           const std::string& configFolder, int, const std::string&) {
        // Passes the folders on and adds the binding tables, through which managed code reaches
        // the engine's native functions. The last two arguments are not used.
        return StartScriptRuntime(managedFolders, configFolder, GetAllBindingTables());
    };
}

// Answers 2 when the command line is wrong or a file it names cannot be opened, 1 when the host
// does not open or the run did not deliver what was asked, and otherwise the host's status. The
// checks come in the order of their cost, so a bad option is reported before any window or display
// is opened.
int RunPlayerProgram(int argc, const char* const* argv)
{
    // The start-up lines come before any manager that would open the console.
    EnableEarlyConsole(true);

    PlayerOptions options;
    std::string error;
    if (!ParsePlayerOptions(argc, argv, options, error))
    {
        fprintf(stderr, "tolvu-player: %s\n%s", error.c_str(), PlayerUsage());
        return 2;
    }
    if (options.help)
    {
        fputs(PlayerUsage(), stdout);
        return 0;
    }
    InputScript script;
    // The whole script is parsed now, so a mistake in a late line shows at once and not in the
    // middle of a run.
    if (!options.inputScript.empty() && !script.Load(options.inputScript, error))
    {
        fprintf(stderr, "tolvu-player: %s\n", error.c_str());
        return 2;
    }
    FrameStatsWriter stats;
    if (!options.frameStats.empty() && !stats.Open(options.frameStats, error))
    {
        fprintf(stderr, "tolvu-player: %s\n", error.c_str());
        return 2;
    }
    // Must come before the AppController is built below, which is given the main bundle's path.
    if (!options.bundle.empty())
        HostSetMainBundlePath(BundlePathFromCommandLine(options.bundle));
    SetApplicationBundlePathFunction(&HostMainBundlePath);
    SetAudioOutput(options.headless, options.audioWav);
    InstallSubsystems();

    // The process entry: the managed modules, then the application, whose first start-up
    // stage starts the script runtime from the bundle's Data/Managed.
    GetPlayerLifecycleHooks().registerAOTModules();
    fprintf(stderr, "-> registered mono modules\n");
    // Hooks without an implementation are only named on stderr; the run continues without them.
    const std::vector<std::string> empty = ListEmptyPlayerHooks();
    if (!empty.empty())
    {
        std::string names;
        for (const std::string& name : empty)
            names += (names.empty() ? "" : ", ") + name;
        fprintf(stderr, "-> not built yet, skipped by the player: %s\n", names.c_str());
    }

    // Declared before the hosts and so destroyed after them: the window holds a pointer to it as
    // its input sink.
    InputRecorder recorder;
    if (!options.record.empty() && !recorder.Open(options.record, error))
    {
        fprintf(stderr, "tolvu-player: %s\n", error.c_str());
        return 2;
    }
    // A recording runs game time on the virtual clock, as a headless replay will: from the
    // engine's first look at the clock on, each frame moves it by one period.
    const bool virtualClock = options.headless || !options.record.empty();
    // The headless host sets the virtual clock itself in Open; a recording window needs it set
    // here.
    if (!options.headless && virtualClock)
        HostUseVirtualClock(0);
    // On the virtual clock the loading thread's pace must not decide the frame a load ends in.
    SetLoadsCompleteNextFrame(virtualClock);

    // One of the two is made. They live outside the block below, so the display is still there
    // while the controller and the driver are destroyed.
    std::unique_ptr<HeadlessHost> headless;
    std::unique_ptr<WindowedHost> windowed;
    if (options.headless)
    {
        headless = std::make_unique<HeadlessHost>();
        if (!headless->Open(error))
        {
            fprintf(stderr, "tolvu-player: no OpenGL ES: %s\n", error.c_str());
            return 1;
        }
    }
    else
    {
        windowed = std::make_unique<WindowedHost>();
        if (!windowed->Open(error))
        {
            fprintf(stderr, "tolvu-player: %s (run with --headless where there is no display)\n", error.c_str());
            return 1;
        }
        // The sink is connected before the run starts, so input that arrives ahead of the first
        // frame is held and recorded as that frame's.
        if (!options.record.empty())
            windowed->GetWindow().SetInputSink(&recorder);
    }

    int status = 0;
    {
        // The bundle path and the hooks are in place by now. The block ends the controller's life
        // before the host's.
        AppController controller(HostMainBundlePath());
        // A recording is played at the real frame rate while its game time is virtual.
        if (windowed && virtualClock)
            controller.GetFrameTimer().SetClock(&RealSeconds);
        // The driver gets the same virtualClock flag that chose the clock above; with a different
        // one its timestamps would not match the host's time.
        PlayerFrameDriver driver(options, script, controller, virtualClock);
        if (!options.record.empty())
            driver.SetRecorder(&recorder);
        if (stats.IsOpen())
            driver.SetFrameStats(&stats);
        // Returns after the driver asked to stop or the host ended the run; the results are
        // checked below.
        status = headless ? headless->Run(controller, driver) : windowed->Run(controller, driver);
        controller.StopRendering();
        // Disconnected before the recorder closes, so no late event reaches a finished recording.
        if (windowed)
            windowed->GetWindow().SetInputSink(nullptr);
        // Answers true when no recording was opened, so it needs no test for --record. The frame
        // count becomes the recording's terminate line.
        if (!recorder.Close(driver.GetFramesRun(), error))
        {
            fprintf(stderr, "tolvu-player: %s\n", error.c_str());
            status = 1;
        }
        if (!stats.Close(error))
        {
            fprintf(stderr, "tolvu-player: %s\n", error.c_str());
            status = 1;
        }
        // The display opens in the background, so its failure may show only now. It is tested
        // before the missing captures, which would merely follow from it.
        if (headless && !headless->GetDisplayError().empty())
        {
            fprintf(stderr, "tolvu-player: no OpenGL ES: %s\n", headless->GetDisplayError().c_str());
            status = 1;
        }
        else if (status == 0 && driver.CountMissingCaptures() > 0)
        {
            fprintf(stderr, "tolvu-player: %d of the frames asked for were not captured\n",
                    driver.CountMissingCaptures());
            status = 1;
        }
        // Reported only when nothing else went wrong, so that stderr names the first cause and not
        // its consequences.
        if (status == 0 && driver.CountMissingHashes() > 0)
        {
            fprintf(stderr, "tolvu-player: %d of the frames asked for were not run, so not hashed\n",
                    driver.CountMissingHashes());
            status = 1;
        }
    }
    fflush(stdout);
    return status;
}
