/*
 * Holds the main screen behind a mutex, since its three floats must be read as one set, and the
 * installed back-end in an atomic pointer, which is never deleted here.
 */
#include "Host/HostGL.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace
{
std::mutex g_ScreenMutex;
HostScreenDescription g_Screen{320.0f, 480.0f, 1.0f};
std::atomic<HostGLBackend*> g_Backend{nullptr};
}

HostScreenDescription HostGetMainScreen()
{
    std::lock_guard<std::mutex> lock(g_ScreenMutex);
    return g_Screen;
}

void HostSetMainScreen(const HostScreenDescription& screen)
{
    std::lock_guard<std::mutex> lock(g_ScreenMutex);
    g_Screen = screen;
}

int HostGLDrawable::GetPixelWidth() const
{
    // 100.5 points at scale 1 give 101, halves rounding away from zero.
    return int(std::lround(m_Width * m_ContentsScale));
}

int HostGLDrawable::GetPixelHeight() const
{
    return int(std::lround(m_Height * m_ContentsScale));
}

void HostSetGLBackend(HostGLBackend* backend)
{
    g_Backend.store(backend);
}

HostGLBackend* HostGetGLBackend()
{
    return g_Backend.load();
}
