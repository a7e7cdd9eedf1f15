/*
 * Holds the global screen manager and the base rules for deferred screen changes. Requests only
 * fill the m_Requested fields, where -1 means nothing is pending, and Update later turns them into
 * calls to the virtual SetResolutionImmediate. A platform's behaviour comes from overriding that
 * call and the cursor calls.
 */
#include "Runtime/Input/ScreenManager.h"

#include <atomic>

namespace
{
ScreenManager* g_ScreenManager = nullptr;
std::atomic<ScreenWindowRectReceiver> g_WindowRectReceiver{nullptr};
}

void SetScreenWindowRectReceiver(ScreenWindowRectReceiver receiver)
{
    g_WindowRectReceiver.store(receiver);
}

void ReportScreenWindowRect(const ScreenRect& window, const ScreenRect& usable)
{
    // One load into a local makes the null test and the call use the same pointer, even if another
    // thread swaps the receiver in between.
    if (ScreenWindowRectReceiver receiver = g_WindowRectReceiver.load())
        receiver(window, usable);
}

ScreenManager::ScreenManager() = default;
ScreenManager::~ScreenManager() = default;

void ScreenManager::Update()
{
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        SetResolutionImmediate(m_RequestedWidth, m_RequestedHeight, m_RequestedFullScreen, m_RequestedRefreshRate);
        m_RequestedWidth = -1;
        m_RequestedHeight = -1;
    }
    // Runs after the resolution step, so the toggle compares against and reuses the size and mode
    // that step left. A windowed 800 x 600 request plus a full-screen toggle in one frame gives
    // two calls, the second with full screen set.
    if (m_RequestedFullScreenToggle != -1)
    {
        SetIsFullScreenImmediate(m_RequestedFullScreenToggle != 0);
        m_RequestedFullScreenToggle = -1;
    }
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

std::vector<ScreenManager::Resolution> ScreenManager::GetResolutions() const
{
    return {};
}

ScreenManager::Resolution ScreenManager::GetCurrentResolution() const
{
    return Resolution{GetWidth(), GetHeight(), 0};
}

void ScreenManager::SetCurrentResolution(int width, int height)
{
    m_Width = width;
    m_Height = height;
}

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen;
    m_RequestedRefreshRate = refreshRate;
}

void ScreenManager::RequestSetFullscreen(bool fullScreen)
{
    m_RequestedFullScreenToggle = fullScreen ? 1 : 0;
}

void ScreenManager::SetIsFullScreenImmediate(bool fullScreen)
{
    if (fullScreen == IsFullScreen())
        return;
    SetResolutionImmediate(GetWidth(), GetHeight(), fullScreen, 0);
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInWindow = inside;
    // Sends the unchanged visibility again so an override can act on the new m_CursorInWindow,
    // which must therefore be set first.
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetCursorLockAllowed(bool allowed)
{
    m_AllowLockCursor = allowed;
    // Withdrawing permission also releases a lock in force; granting it again does not restore the
    // lock.
    if (!allowed)
        SetLockCursor(false);
}

void ScreenManager::SetAllowedAutorotation(int orientations, bool enabled)
{
    // Other bits stay as they were: clearing 4 from the full mask 15 leaves 11.
    if (enabled)
        m_AutorotationMask |= orientations;
    else
        m_AutorotationMask &= ~orientations;
}

ScreenManager& GetScreenManager()
{
    return *g_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return g_ScreenManager;
}

void SetScreenManager(ScreenManager* manager)
{
    // Without this test, passing the current manager again would delete it and then store the
    // dangling pointer.
    if (g_ScreenManager == manager)
        return;
    delete g_ScreenManager;
    g_ScreenManager = manager;
}

void ReleaseScreenManager()
{
    SetScreenManager(nullptr);
}
