#pragma once
#include <vector>

enum ScreenOrientation
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4
};

// Bits of the autorotation mask.
enum
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8
};

// A rectangle handed to the render manager, in pixels.
struct ScreenRect
{
    float x, y, width, height;
};

// The render manager's window rectangles (window, usable), filled by the render side;
// every applied resolution is reported through it.
typedef void (*ScreenWindowRectReceiver)(const ScreenRect& window, const ScreenRect& usable);
void SetScreenWindowRectReceiver(ScreenWindowRectReceiver receiver);
void ReportScreenWindowRect(const ScreenRect& window, const ScreenRect& usable);

// What the screen looks like, and its changes. Requests from scripts are stored and
// applied at the end of the frame by Update; the base is platform-neutral and changes
// nothing by itself.
class ScreenManager
{
public:
    struct Resolution
    {
        int width;
        int height;
        int refreshRate;
    };

    ScreenManager();
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // End of frame: applies a pending resolution, then a pending full-screen toggle.
    virtual void Update();
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    virtual std::vector<Resolution> GetResolutions() const;
    virtual Resolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool) {}
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual bool IsFullScreen() const { return m_FullScreen; }
    virtual int GetScreenOrientation() const { return m_Orientation; }
    virtual void SetScreenOrientation(int orientation) { m_Orientation = orientation; }
    virtual void SetCurrentResolution(int width, int height);

    void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    void RequestSetFullscreen(bool fullScreen);
    void SetIsFullScreenImmediate(bool fullScreen);

    // Called every frame with whether the pointer is over the window; re-applies the
    // cursor's visibility.
    void SetCursorInsideWindow(bool inside);
    bool GetCursorInsideWindow() const { return m_CursorInWindow; }
    void SetCursorLockAllowed(bool allowed);
    bool GetCursorLockAllowed() const { return m_AllowLockCursor; }

    // Sets (enabled) or clears the given autorotation bits.
    void SetAllowedAutorotation(int orientations, bool enabled);
    int GetAutorotationMask() const { return m_AutorotationMask; }

    bool HasPendingResolution() const { return m_RequestedWidth != -1 && m_RequestedHeight != -1; }
    bool HasPendingFullscreenToggle() const { return m_RequestedFullScreenToggle != -1; }

protected:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    bool m_RequestedFullScreen = false;
    int m_RequestedFullScreenToggle = -1;
    int m_RequestedRefreshRate = -1;
    bool m_AllowLockCursor = true;
    bool m_CursorInWindow = false;
    bool m_FullScreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_AutorotationMask = kAutorotateToPortrait | kAutorotateToPortraitUpsideDown | kAutorotateToLandscapeLeft |
                             kAutorotateToLandscapeRight;
    int m_Orientation = kPortrait;
};

// The one instance, made by the platform set-up at program load.
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();
// Makes the platform's screen manager the global one (replacing an earlier one).
void InitScreenManager();
void ReleaseScreenManager();
// Makes the given manager the global one (taking ownership); for the platform's
// InitScreenManager and for tests.
void SetScreenManager(ScreenManager* manager);
