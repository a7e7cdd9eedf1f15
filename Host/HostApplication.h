#pragma once

// The application as the system runs it: the delegate that receives the life-cycle
// events, the main thread's hand-over of calls from other threads, and the frames the
// shell reports. A back-end (a window, or a headless run) owns the main thread and
// delivers everything here on it.

class HostApplicationDelegate
{
public:
    virtual ~HostApplicationDelegate() {}
    virtual void ApplicationDidFinishLaunching() = 0;
    virtual void ApplicationWillResignActive() = 0;
    virtual void ApplicationDidBecomeActive() = 0;
    virtual void ApplicationWillEnterForeground() = 0;
    virtual void ApplicationDidEnterBackground() = 0;
    virtual void ApplicationDidReceiveMemoryWarning() = 0;
    virtual void ApplicationWillTerminate() = 0;
};

class HostWindow;

// The key window: the one the back-end delivers touches to. Made key (and shown) by the
// engine once its surface exists; null before that and after it is gone.
void HostMakeKeyAndVisible(HostWindow* window);
HostWindow* HostGetKeyWindow();

// ---- Calls handed to the main thread ----

// Runs call(userData) on the main thread and waits until it has run. From the main
// thread itself the call runs at once. False when the main thread no longer takes
// calls (the application is ending): the call did not run then.
typedef void (*HostMainThreadCall)(void* userData);
bool HostPerformOnMainThreadAndWait(HostMainThreadCall call, void* userData);

// The main thread: runs the calls that wait, in order of arrival; waits at most
// timeoutSeconds for a first one when none waits (0: does not wait). Answers how many ran.
int HostRunMainThreadCalls(double timeoutSeconds);
// Whether a call waits; a back-end with its own event loop asks this after being woken.
bool HostHasMainThreadCalls();
// Called, on the calling thread, each time a call starts waiting: a back-end that waits
// on its own events wakes its loop here. Null removes it.
void HostSetMainThreadWake(void (*wake)());
// From now on no call runs: every waiting caller and every later one gets false.
void HostStopMainThreadCalls();
// Takes calls again (a new run in one process, for tests).
void HostRestartMainThreadCalls();

// ---- Frames ----

// The shell reports each frame it runs on the main thread, so that a host that drives
// time itself can move its clock and feed its events before the frame, and look at the
// result after it. Frames are counted from 0.
class HostFrameObserver
{
public:
    virtual ~HostFrameObserver() {}
    virtual void FrameWillRun(int frame) = 0;
    virtual void FrameDidRun(int frame) = 0;
};
// Null removes the observer; the frame count starts again from 0.
void HostSetFrameObserver(HostFrameObserver* observer);
void HostNotifyFrameWillRun();
void HostNotifyFrameDidRun();

// ---- Sleeping ----

// How the frame timer sleeps between frames. A host that drives a virtual clock installs
// its own (a headless run does not wait at all); null restores real sleeping.
typedef void (*HostSleepFunction)(double seconds);
void HostSetSleepFunction(HostSleepFunction sleep);
HostSleepFunction HostGetSleepFunction();
