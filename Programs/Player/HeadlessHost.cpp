#include "Programs/Player/HeadlessHost.h"
#include "Host/HostClock.h"
#include "Host/HostGL.h"
#include "Programs/Player/PlayerProgram.h"

namespace
{
void DoNotWait(double) {}
}

HeadlessHost::~HeadlessHost()
{
    if (!m_Open)
        return;
    if (HostGetGLBackend() == &m_EGL)
        HostSetGLBackend(nullptr);
    HostSetSleepFunction(nullptr);
}

bool HeadlessHost::Open(std::string& error)
{
    // The GL driver loads while the application starts the script runtime and reads its
    // data; the engine's first use of the display waits for it.
    m_EGL.BeginInitialize();
    HostUseVirtualClock(0);
    HostSetSleepFunction(&DoNotWait);
    HostSetGLBackend(&m_EGL);
    m_Open = true;
    return true;
}

const std::string& HeadlessHost::GetDisplayError()
{
    return m_EGL.GetInitializeError();
}

int HeadlessHost::Run(HostApplicationDelegate& delegate, PlayerFrameDriver& driver)
{
    HostSetFrameObserver(&driver);
    delegate.ApplicationDidFinishLaunching();
    while (!driver.ShouldStop())
        HostRunMainThreadCalls(1.0);
    HostStopMainThreadCalls();
    delegate.ApplicationWillTerminate();
    HostSetFrameObserver(nullptr);
    return 0;
}
