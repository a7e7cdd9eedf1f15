/*
 * Drives the engine from the application's events. Launching starts the engine and then the timer,
 * whose callback leads to Repaint; Repaint runs the touch step before the player loop and then
 * checks on the accelerometer. The constructor publishes the controller in a global and installs
 * ExitProcess, so an exit asked for inside the engine comes back here and stops the timer first.
 * Resigning and becoming active pause and resume the engine, with a flag to pair them.
 */
#include "PlatformDependent/iPhonePlayer/AppController.h"
#include "Host/HostGL.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "PlatformDependent/iPhonePlayer/WindowSurface.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace
{
AppController* g_Controller = nullptr;
const int kAccelerometerRetryFrames = 90;
}

AppController::AppController(std::string bundlePath) : m_BundlePath(std::move(bundlePath))
{
    g_Controller = this;
    SetEngineExitFunction(&AppController::ExitProcess);
}

AppController::~AppController()
{
    // The timer goes first, as its callback holds a raw pointer to this object.
    StopRendering();
    if (HostAccelerometerGetDelegate() == this)
        HostAccelerometerSetDelegate(nullptr);
    DestroyWindowAndContext();
    // A later controller may have taken over the global; its exit function must then stay
    // installed.
    if (g_Controller == this)
    {
        g_Controller = nullptr;
        SetEngineExitFunction(nullptr);
    }
}

AppController* AppController::Get()
{
    return g_Controller;
}

void AppController::ExitProcess(int status)
{
    // The timer thread may be waiting for the frame that ends the process.
    if (g_Controller)
        g_Controller->StopRendering();
    // A start that fails at once can end while the GL driver still loads on its own thread.
    if (HostGLBackend* backend = HostGetGLBackend())
        backend->WaitForBackgroundWork();
    fflush(stdout);
    std::exit(status);
}

void AppController::ApplicationDidFinishLaunching()
{
    PlatformPrintf("-> applicationDidFinishLaunching()\n");
    StartTolvu();
}

void AppController::StartTolvu()
{
    // False means the start failed and the exit function returned; no timer may then run frames on
    // a half-started engine.
    if (!EngineStart(m_BundlePath.c_str()))
        return;
    RegisterAccelerometer();
    CreateKeyboardViewController();
    m_Timer.Start(&AppController::RepaintOnMainThread, this);
    Repaint();
    Repaint();
}

void AppController::RegisterAccelerometer()
{
    // Cleared first, so a repeated registration begins from no delegate instead of setting the
    // same one again.
    HostAccelerometerSetDelegate(nullptr);
    HostAccelerometerSetUpdateInterval(1.0 / 60.0);
    HostAccelerometerSetDelegate(this);
}

void AppController::DidAccelerate(double x, double y, double z, double timestamp)
{
    EngineAccelerate(float(x), float(y), float(z), timestamp);
    m_AccelerometerSeen = true;
}

void AppController::RepaintOnMainThread(void* controller)
{
    static_cast<AppController*>(controller)->Repaint();
}

void AppController::Repaint()
{
    HostNotifyFrameWillRun();
    EngineUpdateTouchFrame();
    EngineRunFrame();

    // Until a first sample arrives, or whenever the accelerometer lost its delegate,
    // register again every 90 frames, the first time at once.
    if (!m_AccelerometerSeen || HostAccelerometerGetDelegate() == nullptr)
    {
        // Frame 1 finds 0, registers and leaves 89; frame 90 leaves 0, so frame 91 registers
        // again. The count stands still once a sample has come and a delegate is set.
        if (m_WatchdogCounter <= 0)
        {
            PlatformPrintf("-> force accelerometer registration\n");
            RegisterAccelerometer();
            m_WatchdogCounter = kAccelerometerRetryFrames;
        }
        --m_WatchdogCounter;
    }
    HostNotifyFrameDidRun();
}

void AppController::StopRendering()
{
    m_Timer.Stop();
}

void AppController::ApplicationWillResignActive()
{
    PlatformPrintf("-> applicationDidResignActive()\n");
    EngineSetPaused(true);
    m_ResignedActive = true;
}

void AppController::ApplicationDidBecomeActive()
{
    PlatformPrintf("-> applicationDidBecomeActive()\n");
    // An activation with no resign before it skips the resume, and with it the preference write in
    // EngineSetPaused.
    if (m_ResignedActive)
        EngineSetPaused(false);
    m_ResignedActive = false;
}

void AppController::ApplicationWillEnterForeground()
{
    PlatformPrintf("-> applicationWillEnterForeground()\n");
}

void AppController::ApplicationDidEnterBackground()
{
    PlatformPrintf("-> applicationDidEnterBackground()\n");
}

void AppController::ApplicationDidReceiveMemoryWarning()
{
    PlatformPrintf("WARNING -> applicationDidReceiveMemoryWarning()\n");
}

void AppController::ApplicationWillTerminate()
{
    PlatformPrintf("-> applicationWillTerminate()\n");
    EngineQuit();
}
