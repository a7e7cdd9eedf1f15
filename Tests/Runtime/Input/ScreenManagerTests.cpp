/*
 * Exercises the platform-neutral screen logic, first on the plain base class and then through a
 * subclass that logs platform calls as text. Requests are held by the manager until Update, which
 * turns them into calls on the overridden virtuals, so the tests can compare the logged strings in
 * order.
 */
#include "Runtime/Input/ScreenManager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Records what the platform-neutral logic asks of a platform.
class RecordingScreen : public ScreenManager
{
public:
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override
    {
        calls.push_back("resolution " + std::to_string(width) + "x" + std::to_string(height) +
                        (fullScreen ? " full " : " window ") + std::to_string(refreshRate));
        // Recording the new state matters to the update test: a later request for full screen is
        // dropped only because the manager already reads as full screen.
        m_FullScreen = fullScreen;
        return true;
    }
    void SetShowCursor(bool show) override { calls.push_back(show ? "show cursor" : "hide cursor"); }
    void SetLockCursor(bool lock) override { calls.push_back(lock ? "lock cursor" : "unlock cursor"); }

    std::vector<std::string> calls;
};
}

TEST(ScreenManager, BaseAnswersAndChangesNothingByItself)
{
    ScreenManager screen;
    EXPECT_FALSE(screen.SetResolutionImmediate(800, 600, true, 60));
    EXPECT_TRUE(screen.GetResolutions().empty());
    EXPECT_TRUE(screen.GetShowCursor());
    EXPECT_FALSE(screen.GetLockCursor());
    EXPECT_EQ(screen.GetScreenOrientation(), kPortrait);
    // All four orientation bits are set at the start: 1 + 2 + 4 + 8.
    EXPECT_EQ(screen.GetAutorotationMask(), 15);
    screen.SetCurrentResolution(800, 600);
    ScreenManager::Resolution current = screen.GetCurrentResolution();
    EXPECT_EQ(current.width, 800);
    EXPECT_EQ(current.height, 600);
    EXPECT_EQ(current.refreshRate, 0);
}

TEST(ScreenManager, UpdateAppliesTheResolutionThenTheFullScreenToggle)
{
    RecordingScreen screen;
    screen.SetCurrentResolution(640, 480);
    screen.RequestResolution(1024, 768, false, 75);
    screen.RequestSetFullscreen(true);
    EXPECT_TRUE(screen.calls.empty());
    screen.Update();
    // The toggle reuses the current resolution, still 640x480 because the recorder never stores
    // the 1024x768 it was given, and it passes refresh rate 0.
    const std::vector<std::string> expected = {"resolution 1024x768 window 75", "resolution 640x480 full 0"};
    EXPECT_EQ(screen.calls, expected);

    // Both requests are consumed; a toggle to the current state does nothing.
    screen.calls.clear();
    screen.Update();
    screen.RequestSetFullscreen(true);
    screen.Update();
    EXPECT_TRUE(screen.calls.empty());
}

TEST(ScreenManager, CursorAndAutorotationSettings)
{
    RecordingScreen screen;
    screen.SetCursorInsideWindow(true);
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    screen.SetCursorLockAllowed(true);
    screen.SetCursorLockAllowed(false);
    EXPECT_FALSE(screen.GetCursorLockAllowed());
    // Three setter calls leave just these two entries, with the cursor shown before it is
    // unlocked.
    const std::vector<std::string> expected = {"show cursor", "unlock cursor"};
    EXPECT_EQ(screen.calls, expected);

    // Clearing bit 1 turns 15 into 14, clearing both landscape bits (4 and 8) leaves 2, and
    // setting bit 1 again gives 3.
    screen.SetAllowedAutorotation(kAutorotateToPortrait, false);
    EXPECT_EQ(screen.GetAutorotationMask(), 14);
    screen.SetAllowedAutorotation(kAutorotateToLandscapeLeft | kAutorotateToLandscapeRight, false);
    EXPECT_EQ(screen.GetAutorotationMask(), 2);
    screen.SetAllowedAutorotation(kAutorotateToPortrait, true);
    EXPECT_EQ(screen.GetAutorotationMask(), 3);
}
