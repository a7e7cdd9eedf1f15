#pragma once
#include "Host/HostAccelerometer.h"
#include "Host/HostApplication.h"
#include "PlatformDependent/iPhonePlayer/FrameTimer.h"

#include <string>

// The application delegate: starts the engine when launching has finished, runs the
// frames the timer thread asks for, keeps the accelerometer registered, and turns the
// life-cycle events into pause, resume and quit. One per process.
class AppController : public HostApplicationDelegate, public HostAccelerometerDelegate
{
public:
    // bundlePath: the folder that holds "Data".
    explicit AppController(std::string bundlePath);
    // Stops the timer thread, then destroys the main surface, the context and the window.
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    void ApplicationDidFinishLaunching() override;
    void ApplicationWillResignActive() override;
    void ApplicationDidBecomeActive() override;
    void ApplicationWillEnterForeground() override;
    void ApplicationDidEnterBackground() override;
    void ApplicationDidReceiveMemoryWarning() override;
    void ApplicationWillTerminate() override;
    void DidAccelerate(double x, double y, double z, double timestamp) override;

    // Engine start, accelerometer, keyboard view, the timer thread, two frames at once.
    void StartTolvu();
    void RegisterAccelerometer();
    // One frame, on the main thread: touches, the player loop, the accelerometer watchdog.
    void Repaint();
    // Ends the timer thread (the application is ending).
    void StopRendering();

    bool HasSeenAccelerometer() const { return m_AccelerometerSeen; }
    int GetWatchdogCounter() const { return m_WatchdogCounter; }
    bool IsResignedActive() const { return m_ResignedActive; }
    FrameTimer& GetFrameTimer() { return m_Timer; }

    // The controller of the process, while one exists.
    static AppController* Get();

private:
    static void RepaintOnMainThread(void* controller);
    static void ExitProcess(int status);

    std::string m_BundlePath;
    FrameTimer m_Timer;
    bool m_AccelerometerSeen = false;
    int m_WatchdogCounter = 0;
    bool m_ResignedActive = false;
};
