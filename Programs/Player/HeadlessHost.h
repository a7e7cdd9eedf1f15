#pragma once
#include "Host/EGL/HostEGL.h"
#include "Host/HostApplication.h"

#include <string>

class PlayerFrameDriver;

// The host without a window: OpenGL ES on EGL's surfaceless platform, a virtual clock
// that the frame driver moves, and sleeps that do not wait. The main thread only serves
// the frames the shell's timer thread asks for.
class HeadlessHost
{
public:
    HeadlessHost() = default;
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // Starts opening the display (it may fail later: GetDisplayError says why).
    bool Open(std::string& error);
    const std::string& GetDisplayError();
    // Launches the application and serves frames until the driver says stop; then the
    // application is terminated. Answers the exit status.
    int Run(HostApplicationDelegate& delegate, PlayerFrameDriver& driver);

private:
    HostEGLBackend m_EGL;
    bool m_Open = false;
};
