/*
 * Tests how the phone's screen manager turns orientation, resolution and full-screen requests into
 * a size. An orientation set directly applies at once, while resolution and full-screen requests
 * wait for Update. When a change is applied, the size goes to the preferences and the window
 * rectangles go to a receiver, and the fixture checks both. The fixture gives each test its own
 * folder, preferences and manager; the last test works on the global manager instead.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Host/HostUserDefaults.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
struct WindowRects
{
    int calls = 0;
    ScreenRect window{};
    ScreenRect usable{};
};
// At file level because the receiver lambda captures nothing.
WindowRects g_Rects;

class ScreenManagerIPhoneTest : public ::testing::Test
{
protected:
    // The record is cleared before the receiver is installed, so a test starts from zero calls.
    ScreenManagerIPhoneTest() : m_Home("TOLVU_HOME", m_Folder.Path().c_str())
    {
        HostResetStandardUserDefaults();
        g_Rects = WindowRects();
        SetScreenWindowRectReceiver([](const ScreenRect& window, const ScreenRect& usable) {
            ++g_Rects.calls;
            g_Rects.window = window;
            g_Rects.usable = usable;
        });
    }
    ~ScreenManagerIPhoneTest() override
    {
        SetScreenWindowRectReceiver(nullptr);
        HostResetStandardUserDefaults();
    }

    // Puts the screen in an orientation without leaving traces of it.
    void StartIn(int orientation)
    {
        // This call may itself store a size and report rectangles. Both are wiped right after, so
        // later checks see the effects of the tested request alone.
        m_Screen.SetScreenOrientation(orientation);
        PlayerPrefs::DeleteAll();
        g_Rects = WindowRects();
    }

    // The default of -1 tells a missing key from a stored 0. The window follows the orientation,
    // but the usable area is expected to stay 320 by 480 even in landscape.
    void ExpectStoredSize(int width, int height)
    {
        EXPECT_EQ(PlayerPrefs::GetInt(kScreenWidthPrefKey, -1), width);
        EXPECT_EQ(PlayerPrefs::GetInt(kScreenHeightPrefKey, -1), height);
        EXPECT_EQ(PlayerPrefs::GetInt(kScreenFullScreenPrefKey, -1), 0);
        EXPECT_EQ(g_Rects.window.width, float(width));
        EXPECT_EQ(g_Rects.window.height, float(height));
        EXPECT_EQ(g_Rects.usable.width, 320.0f);
        EXPECT_EQ(g_Rects.usable.height, 480.0f);
    }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Home;
    ScreenManagerIPhone m_Screen;
};
}

TEST_F(ScreenManagerIPhoneTest, SizeSwapsWithTheOrientation)
{
    struct Case
    {
        int orientation, width, height;
    };
    // Orientation 0 comes after 4 and expects the same landscape size.
    const Case cases[] = {{1, 320, 480}, {2, 320, 480}, {3, 480, 320}, {4, 480, 320}, {0, 480, 320}};
    for (const Case& c : cases)
    {
        m_Screen.SetScreenOrientation(c.orientation);
        EXPECT_EQ(m_Screen.GetScreenOrientation(), c.orientation);
        EXPECT_EQ(m_Screen.GetWidth(), c.width) << c.orientation;
        EXPECT_EQ(m_Screen.GetHeight(), c.height) << c.orientation;
        EXPECT_FALSE(m_Screen.IsFullScreen());
    }
    // The current resolution is given upright, 320 by 480, although the last row left the width at
    // 480.
    ScreenManager::Resolution current = m_Screen.GetCurrentResolution();
    EXPECT_EQ(current.width, 320);
    EXPECT_EQ(current.height, 480);
    EXPECT_EQ(current.refreshRate, 60);
}

TEST_F(ScreenManagerIPhoneTest, OrientationChangesApplyAtOnceAndAreStored)
{
    StartIn(kPortrait);
    m_Screen.SetScreenOrientation(kLandscapeRight);
    EXPECT_EQ(m_Screen.GetScreenOrientation(), kLandscapeRight);
    EXPECT_EQ(g_Rects.calls, 1);
    ExpectStoredSize(480, 320);

    // Out of range, or no change: nothing happens, nothing is written.
    StartIn(kLandscapeRight);
    // 5 and -1 lie outside the accepted values, and the third call repeats the present
    // orientation.
    m_Screen.SetScreenOrientation(5);
    m_Screen.SetScreenOrientation(-1);
    m_Screen.SetScreenOrientation(kLandscapeRight);
    EXPECT_EQ(m_Screen.GetScreenOrientation(), kLandscapeRight);
    EXPECT_EQ(g_Rects.calls, 0);
    EXPECT_FALSE(PlayerPrefs::HasKey(kScreenWidthPrefKey));
}

TEST_F(ScreenManagerIPhoneTest, ResolutionRequestsChooseTheOrientationAtTheEndOfTheFrame)
{
    struct Case
    {
        int start, width, height, result;
    };
    // The present size keeps the orientation, even an upside-down one. The same size with its
    // sides swapped turns the screen to kPortrait or kLandscapeLeft. A foreign size is not obeyed
    // but resets to the basic form of the present direction: 1024x768 from kLandscapeRight gives
    // kLandscapeLeft, and from kPortrait it stays kPortrait although it is wide.
    const Case cases[] = {
        {kPortrait, 480, 320, kLandscapeLeft},
        {kLandscapeLeft, 320, 480, kPortrait},
        {kLandscapeRight, 320, 480, kPortrait},
        {kLandscapeRight, 480, 320, kLandscapeRight},
        {kPortraitUpsideDown, 320, 480, kPortraitUpsideDown},
        {kLandscapeRight, 1024, 768, kLandscapeLeft},
        {kPortrait, 1024, 768, kPortrait},
        {kPortraitUpsideDown, 768, 1024, kPortrait},
        {kLandscapeLeft, 768, 1024, kLandscapeLeft},
    };
    for (const Case& c : cases)
    {
        StartIn(c.start);
        m_Screen.RequestResolution(c.width, c.height, true, 60);
        // The request is merely pending at this point; nothing has turned or been reported.
        EXPECT_EQ(m_Screen.GetScreenOrientation(), c.start);
        EXPECT_EQ(g_Rects.calls, 0);
        m_Screen.Update();
        EXPECT_EQ(m_Screen.GetScreenOrientation(), c.result) << c.width << "x" << c.height << " from " << c.start;
        // One report per request, also in the rows where the orientation stays the same.
        EXPECT_EQ(g_Rects.calls, 1);
        ExpectStoredSize(m_Screen.GetWidth(), m_Screen.GetHeight());
        EXPECT_FALSE(m_Screen.HasPendingResolution());
    }
}

TEST_F(ScreenManagerIPhoneTest, FullScreenRequestsApplyOnlyWhenTheyDiffer)
{
    StartIn(kPortrait);
    // The screen is not full-screen already, so this asks for no change and Update neither reports
    // nor stores anything.
    m_Screen.RequestSetFullscreen(false);
    m_Screen.Update();
    EXPECT_EQ(g_Rects.calls, 0);
    EXPECT_FALSE(PlayerPrefs::HasKey(kScreenWidthPrefKey));

    // This differs from the present state, so the size is stored and reported again, though the
    // mode itself stays as it was.
    m_Screen.RequestSetFullscreen(true);
    m_Screen.Update();
    EXPECT_EQ(g_Rects.calls, 1);
    EXPECT_FALSE(m_Screen.IsFullScreen());  // the device has no windowed mode to leave
    EXPECT_EQ(m_Screen.GetScreenOrientation(), kPortrait);
    ExpectStoredSize(320, 480);
    EXPECT_FALSE(m_Screen.HasPendingFullscreenToggle());
}

TEST_F(ScreenManagerIPhoneTest, SurfaceSizeSetsTheSidesInEitherOrientation)
{
    ScreenManagerIPhone* global = GetScreenManagerIPhonePtr();
    ASSERT_NE(global, nullptr);  // made by the platform set-up at load
    // SetScreenSize acts on the global manager, which outlives this test, so the sides are saved
    // here and put back at the end.
    const int oldLong = global->GetLongSide(), oldShort = global->GetShortSide();
    // Both orders must give the same sides: the larger number is the long one.
    for (auto [w, h] : {std::pair{320, 480}, std::pair{480, 320}})
    {
        SetScreenSize(w, h);
        EXPECT_EQ(global->GetLongSide(), 480);
        EXPECT_EQ(global->GetShortSide(), 320);
    }
    SetScreenSize(640, 960);
    EXPECT_EQ(global->GetCurrentResolution().width, 640);
    EXPECT_EQ(global->GetCurrentResolution().height, 960);
    global->SetScreenSides(oldLong, oldShort);
}
