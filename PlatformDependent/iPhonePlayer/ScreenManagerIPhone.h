#pragma once
#include "Runtime/Input/ScreenManager.h"

// The device screen: a fixed pixel size whose width and height swap with the
// orientation. The requested numbers of a resolution only choose the orientation.
class ScreenManagerIPhone : public ScreenManager
{
public:
    ScreenManagerIPhone() = default;

    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
    Resolution GetCurrentResolution() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    void SetScreenOrientation(int orientation) override;

    // The drawing surface's size, in either orientation.
    void SetScreenSides(int a, int b);
    int GetLongSide() const { return m_LongSide; }
    int GetShortSide() const { return m_ShortSide; }

private:
    int m_LongSide = 480;
    int m_ShortSide = 320;
};

// The global screen manager as the device screen it always is in this player; null
// before set-up and after clean-up.
ScreenManagerIPhone* GetScreenManagerIPhonePtr();

// Preference keys of the applied resolution.
extern const char* const kScreenWidthPrefKey;
extern const char* const kScreenHeightPrefKey;
extern const char* const kScreenFullScreenPrefKey;
