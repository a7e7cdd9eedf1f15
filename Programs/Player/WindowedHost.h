#pragma once
#include "Host/HostApplication.h"
#include "Host/SDL/HostWindowSDL.h"

#include <string>

class PlayerFrameDriver;

// The host with a window: SDL's events drive the application, the real clock runs.
class WindowedHost
{
public:
    WindowedHost() = default;
    ~WindowedHost();
    WindowedHost(const WindowedHost&) = delete;
    WindowedHost& operator=(const WindowedHost&) = delete;

    bool Open(std::string& error);
    // Launches the application and turns the event loop until the window is closed or
    // the driver says stop; then the application is terminated. Answers the exit status.
    int Run(HostApplicationDelegate& delegate, PlayerFrameDriver& driver);
    HostSDLWindow& GetWindow() { return m_Window; }

private:
    HostSDLWindow m_Window;
    bool m_Open = false;
};
