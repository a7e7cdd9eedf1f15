/*
 * Derives the screen's width and height from two side lengths and the current orientation. An
 * orientation change and a resolution request both end in SetResolutionImmediate, which settles
 * the orientation, reports the window rectangle and stores the size in the preferences.
 * SetScreenSides only replaces the sides, so a new size is reported and stored by the next such
 * call.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include <algorithm>

const char* const kScreenWidthPrefKey = "Screenmanager Resolution Width";
const char* const kScreenHeightPrefKey = "Screenmanager Resolution Height";
const char* const kScreenFullScreenPrefKey = "Screenmanager Is Fullscreen mode";

namespace
{
bool IsPortrait(int orientation)
{
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}
}

int ScreenManagerIPhone::GetWidth() const
{
    return IsPortrait(m_Orientation) ? m_ShortSide : m_LongSide;
}

int ScreenManagerIPhone::GetHeight() const
{
    return IsPortrait(m_Orientation) ? m_LongSide : m_ShortSide;
}

ScreenManager::Resolution ScreenManagerIPhone::GetCurrentResolution() const
{
    // The short side comes first in every orientation, unlike GetWidth().
    return Resolution{m_ShortSide, m_LongSide, 60};
}

void ScreenManagerIPhone::SetScreenOrientation(int orientation)
{
    // The unsigned comparison also turns away negative values, since -1 becomes 4294967295.
    if (orientation == m_Orientation || unsigned(orientation) > unsigned(kLandscapeRight))
        return;
    m_Orientation = orientation;
    // These numbers already fit the new orientation, so the call leaves it alone and just reports
    // and stores the size.
    SetResolutionImmediate(GetWidth(), GetHeight(), true, 60);
}

bool ScreenManagerIPhone::SetResolutionImmediate(int width, int height, bool, int)
{
    const bool widthNative = width == m_LongSide || width == m_ShortSide;
    const bool heightNative = height == m_LongSide || height == m_ShortSide;
    if (widthNative && heightNative)
    {
        // With sides 480 and 320 in portrait, a request for 480 by 320 turns the screen to
        // landscape left; GetWidth() is then 480, so the next test does not turn it back.
        if (width > GetWidth())
            m_Orientation = kLandscapeLeft;
        if (width < GetWidth())
            m_Orientation = kPortrait;
    }
    else
    {
        // Turn the upside-down forms into the upright ones; other orientations stay.
        if (width > height && m_Orientation == kLandscapeRight)
            m_Orientation = kLandscapeLeft;
        if (width < height && m_Orientation == kPortraitUpsideDown)
            m_Orientation = kPortrait;
    }

    const ScreenRect window{0.0f, 0.0f, float(GetWidth()), float(GetHeight())};
    const ScreenRect usable{0.0f, 0.0f, float(m_ShortSide), float(m_LongSide)};
    ReportScreenWindowRect(window, usable);

    PlayerPrefs::SetInt(kScreenWidthPrefKey, GetWidth());
    PlayerPrefs::SetInt(kScreenHeightPrefKey, GetHeight());
    PlayerPrefs::SetInt(kScreenFullScreenPrefKey, IsFullScreen() ? 1 : 0);
    return true;
}

void ScreenManagerIPhone::SetScreenSides(int a, int b)
{
    m_LongSide = std::max(a, b);
    m_ShortSide = std::min(a, b);
}

ScreenManagerIPhone* GetScreenManagerIPhonePtr()
{
    // Tests may install another kind of screen manager.
    return dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
}

void InitScreenManager()
{
    SetScreenManager(new ScreenManagerIPhone());
}
