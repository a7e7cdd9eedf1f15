/*
 * Shows the player in a window: a successful Open makes that window the GL backend, Run turns the
 * event loop until driver or window ends it, and the destructor withdraws the backend before
 * closing.
 */
#include "Programs/Player/WindowedHost.h"
#include "Host/HostGL.h"
#include "Programs/Player/PlayerProgram.h"

WindowedHost::~WindowedHost()
{
    if (m_Open && HostGetGLBackend() == &m_Window)
        HostSetGLBackend(nullptr);
    m_Window.Close();
}

bool WindowedHost::Open(std::string& error)
{
    if (!m_Window.Open("Tolvu", error))
        return false;
    HostSetGLBackend(&m_Window);
    m_Open = true;
    return true;
}

int WindowedHost::Run(HostApplicationDelegate& delegate, PlayerFrameDriver& driver)
{
    HostSetFrameObserver(&driver);
    delegate.ApplicationDidFinishLaunching();
    while (!driver.ShouldStop() && m_Window.RunEvents(delegate, 0.1))
    {
    }
    // Main-thread calls stop before the application is told to terminate.
    HostStopMainThreadCalls();
    delegate.ApplicationWillTerminate();
    HostSetFrameObserver(nullptr);
    return 0;
}
