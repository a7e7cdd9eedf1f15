/*
 * Plays full-screen movies on the simulated host. A request enters through PlayFullScreenMovie,
 * the host run loop and a virtual clock carry it forward, and the outcome is read from the newest
 * host player, the window's subviews, the log and the recorded pause calls. The fixture's tests
 * run once for each movie implementation, picked by whether the host offers the view controller.
 * The bundle path, main window and hooks are global state, so set-up installs them and tear-down
 * takes them away again. The tests outside the fixture cover the restart delay, the control mode
 * table, path clean-up and vibration.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "Host/HostBundle.h"
#include "Host/HostFolders.h"
#include "Host/HostMoviePlayer.h"
#include "Host/HostRunLoop.h"
#include "Host/HostSystemSound.h"
#include "Host/HostURL.h"
#include "Host/HostWindow.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Common/HostTestSupport.h"
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The player's pause state, as the movie sees it through its hooks.
std::vector<std::string> g_PauseCalls;
// Free functions have no fixture to write to, so the calls go into a global that SetUp clears
// before each movie test.
void RecordPause() { g_PauseCalls.push_back("pause"); }
void RecordResume() { g_PauseCalls.push_back("resume"); }
const std::vector<std::string> kPaused = {"pause"};
// Whole sequences are compared, so a second pause or a missing resume fails as surely as a wrong
// order.
const std::vector<std::string> kPausedAndResumed = {"pause", "resume"};

// Starts the virtual clock well after the player's start-up: an older system delays a
// movie asked for within moments of the start (of the last movie's end, at 0).
void StartMovieClock()
{
    // The result is dropped: the call is made for its effect and has to come before the clock
    // turns virtual.
    GetTimeSinceStartup();
    StartVirtualHostTime();
}

// Parameter: the host offers the newer systems' movie view controller.
class MovieTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        StartMovieClock();
        HostSetMovieViewControllerAvailable(GetParam());
        HostSetMainBundlePath(bundle.Path());
        ASSERT_TRUE(HostCreateFolder(bundle / "Data/Raw"));
        // The arguments are units per second and then the length in units: 1200 / 600 gives 2 s,
        // and 3000 / 1000 below gives 3 s.
        ASSERT_TRUE(WriteFileBytes(bundle / "Data/Raw/intro.mp4", MovieFileBytes(600, 1200)));  // 2 s
        ASSERT_TRUE(WriteFileBytes(bundle / "top.mp4", MovieFileBytes(1000, 3000)));            // 3 s
        // The game view and the keyboard's view are the two subviews that the later counts of 2
        // stand for.
        window.AddSubview(&game);
        SetMainWindow(&window);
        CreateKeyboardViewController();
        g_PauseCalls.clear();
        MoviePauseHooks hooks;
        hooks.pausePlayer = &RecordPause;
        hooks.resumePlayer = &RecordResume;
        SetMoviePauseHooks(hooks);
    }
    void TearDown() override
    {
        // Longer than the longest movie here (3 s), so one that a test left running ends by itself
        // while the hooks and the window are still in place.
        AdvanceVirtualHostTime(100.0);
        EXPECT_FALSE(IsMoviePlaying());
        SetMoviePauseHooks(MoviePauseHooks());
        SetMainWindow(nullptr);
        ReleaseKeyboardLayer();
        // Host settings outlive the fixture; without this the older-system parameter would carry
        // over into later tests.
        HostSetMovieViewControllerAvailable(true);
        HostSetMainBundlePath("");
        HostRunLoopReset();
    }
    void Play(const std::string& path, int controlMode = kMovieControlFull, bool isURL = false, int scalingMode = 1)
    {
        // The red of 128 is neither 0 nor full, so a wrong conversion to the player's float colour
        // shows up.
        const uint8_t darkRed[4] = {128, 0, 0, 255};
        PlayFullScreenMovie(path, darkRed, controlMode, scalingMode, isURL);
    }
    bool KeyboardViewInWindow() const
    {
        for (const HostView* view : window.GetSubviews())
            if (view == GetKeyboardLayer().GetView())
                return true;
        return false;
    }
    // True when no view took the touch. The movie's view and the cancel view both take touches, so
    // false means that something lies over the game.
    bool TouchReachesTheGame(HostTouchPhase phase = HostTouchPhase::kBegan)
    {
        return !HostDispatchTouchesToViews(window, phase);
    }
    bool Newer() const { return GetParam(); }
    // Older systems hold back a movie asked for right after the last one ended.
    void WaitOutTheRestartDelay() { AdvanceVirtualHostTime(1.0); }

    // These outlive TearDown, which unsets the main window before the window is destroyed.
    TemporaryFolder bundle;
    HostWindow window;
    HostView game{HostLayerKind::kGLSurface};
};

// Gives the two runs readable suffixes in the test names in place of 0 and 1.
std::string ImplementationName(const testing::TestParamInfo<bool>& info)
{
    return info.param ? "ViewController" : "OlderPlayer";
}
}

INSTANTIATE_TEST_SUITE_P(Both, MovieTest, testing::Bool(), ImplementationName);

TEST_P(MovieTest, ThePlayerIsPausedWhileAMoviePlaysAndResumedAtItsEnd)
{
    LogCapture log(true);
    Play("intro.mp4");
    // The pause happens inside the request itself, before the run loop has turned; the player is
    // looked up only after the loop has run.
    EXPECT_EQ(g_PauseCalls, kPaused);
    EXPECT_TRUE(IsMoviePlaying());
    RunHostLoop();
    HostMoviePlayer* player = HostMoviePlayer::Newest();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetURL(), HostFileURLForPath(bundle / "Data/Raw/intro.mp4"));
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_FALSE(TouchReachesTheGame());  // the movie lies over the game
    // The newer implementation takes the keyboard's view out of the window for the length of the
    // movie, the older one leaves it there. After the end both have it in the window.
    EXPECT_EQ(KeyboardViewInWindow(), !Newer());

    // The movie lasts 2 s: at 1.99 s it still plays, and the next step to 2.01 s passes its end.
    AdvanceVirtualHostTime(1.99);
    EXPECT_TRUE(IsMoviePlaying());
    EXPECT_EQ(g_PauseCalls, kPaused);
    AdvanceVirtualHostTime(0.02);
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ(g_PauseCalls, kPausedAndResumed);
    EXPECT_TRUE(TouchReachesTheGame());
    EXPECT_TRUE(KeyboardViewInWindow());
    EXPECT_EQ(window.GetSubviews().size(), 2u);

    const std::string console = log.Console();
    const bool reports = console.find("-> moviePreloadDidFinish()\n") != std::string::npos &&
                         console.find("-> moviePlayBackDidFinish()\n") != std::string::npos;
    // The older implementation has to print both lines. They are console output only, so the log
    // count below stays 0 either way.
    EXPECT_EQ(reports, !Newer()) << console;
    EXPECT_EQ(log.Count(), 0u);
}

TEST_P(MovieTest, ColourControlAndScalingModesReachThePlayer)
{
    // Both tables are indexed by control mode. Modes 2 and 3 give the player the same value and
    // differ only in the cancel view.
    const int olderModes[] = {0, 1, 2, 2};
    const int newerStyles[] = {2, 1, 0, 0};
    for (int mode = 0; mode <= 3; ++mode)
    {
        WaitOutTheRestartDelay();
        // Scaling mode 2 differs from the default of 1 in Play, so the check below proves that the
        // argument was passed on.
        Play("intro.mp4", mode, false, 2);
        RunHostLoop();
        HostMoviePlayer* player = HostMoviePlayer::Newest();
        ASSERT_NE(player, nullptr);
        EXPECT_FLOAT_EQ(player->GetBackgroundColor().r, 128.0f / 255.0f);
        EXPECT_EQ(player->GetBackgroundColor().g, 0.0f);
        EXPECT_EQ(player->GetBackgroundColor().b, 0.0f);
        EXPECT_EQ(player->GetBackgroundColor().a, 1.0f);
        EXPECT_EQ(player->GetScalingMode(), 2);
        if (Newer())
            EXPECT_EQ(player->GetControlStyle(), newerStyles[mode]) << mode;
        else
            EXPECT_EQ(player->GetControlMode(), olderModes[mode]) << mode;
        // Only the cancel-on-touch mode lays the cancel view over the window.
        EXPECT_EQ(window.GetSubviews().size(), mode == kMovieControlCancelOnTouch ? 3u : 2u) << mode;
        // Outlasts the 2 s movie, so the next mode does not meet one still playing, whose presence
        // would make its request ignored.
        AdvanceVirtualHostTime(2.5);
        EXPECT_FALSE(IsMoviePlaying());
        EXPECT_EQ(window.GetSubviews().size(), 2u);
    }
}

TEST_P(MovieTest, ATouchCancelsOnlyWhenItEndsHalfASecondIntoTheMovie)
{
    LogCapture log(true);
    Play("intro.mp4", kMovieControlCancelOnTouch);
    RunHostLoop();
    AdvanceVirtualHostTime(0.4);
    // At 0.4 s the touch is too early to cancel, yet it is still taken and does not fall through
    // to the game.
    EXPECT_FALSE(TouchReachesTheGame(HostTouchPhase::kEnded));
    RunHostLoop();
    EXPECT_TRUE(IsMoviePlaying());
    // Now 0.6 s in, past the half second, so from here on only the phase of the touch decides.
    AdvanceVirtualHostTime(0.2);
    for (HostTouchPhase phase : {HostTouchPhase::kBegan, HostTouchPhase::kMoved, HostTouchPhase::kCancelled})
        EXPECT_FALSE(TouchReachesTheGame(phase));
    RunHostLoop();
    EXPECT_TRUE(IsMoviePlaying());
    EXPECT_EQ(log.Console().find("-> moviePlayBackCancelled()"), std::string::npos);

    EXPECT_FALSE(TouchReachesTheGame(HostTouchPhase::kEnded));
    // The report is printed while the touch is being dispatched, before the run loop turns.
    EXPECT_NE(log.Console().find("-> moviePlayBackCancelled()\n"), std::string::npos);
    RunHostLoop();  // the older player reports its stop on the run loop
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ(g_PauseCalls, kPausedAndResumed);
    EXPECT_EQ(window.GetSubviews().size(), 2u);
    // The same touch that cancelled the movie now reaches the game, because the cancel view has
    // gone with it.
    EXPECT_TRUE(TouchReachesTheGame(HostTouchPhase::kEnded));
}

TEST_P(MovieTest, AMovieThatCannotStartDoesNotLeaveThePlayerPaused)
{
    struct Case
    {
        const char* path;
        bool isURL;
        const char* error;
    };
    // A null error marks the case that plays. Its path starts in Data/Raw, and two steps up lead
    // to the bundle's top, where top.mp4 lies.
    const Case cases[] = {
        {"not a url", true, "is not a valid URL"},
        {"https://example.com/movie.mp4", true, "only from files"},
        {"missing.mp4", false, "cannot be opened"},
        {"../../top.mp4", false, nullptr},  // stays inside the bundle: plays
    };
    for (const Case& c : cases)
    {
        WaitOutTheRestartDelay();
        LogCapture log;
        g_PauseCalls.clear();
        Play(c.path, kMovieControlFull, c.isURL);
        RunHostLoop();
        if (!c.error)
        {
            EXPECT_TRUE(IsMoviePlaying()) << c.path;
            // Exactly the length of top.mp4, so the movie has ended when the checks shared by all
            // cases run.
            AdvanceVirtualHostTime(3.0);
        }
        EXPECT_FALSE(IsMoviePlaying()) << c.path;
        // A failed start still pauses first and then resumes, so the calls are the same as for a
        // movie that played to its end.
        EXPECT_EQ(g_PauseCalls, kPausedAndResumed) << c.path;
        EXPECT_EQ(log.Count(), c.error ? 1u : 0u) << c.path;
        if (c.error)
        {
            EXPECT_TRUE(log.Contains(c.error)) << c.path;
        }
        EXPECT_TRUE(KeyboardViewInWindow());
    }
}

TEST_P(MovieTest, APathThatLeavesTheBundleIsRefused)
{
    const HostMoviePlayer* before = HostMoviePlayer::Newest();
    // Paths without a leading '/' start in Data/Raw, two levels down, so the third '..' of the
    // first path leaves the bundle. The second starts at the top and leaves at once. In the last,
    // the first '..' only undoes 'a' and the fourth one leaves.
    for (const char* path : {"../../../etc/passwd", "/../outside.mp4", "a/../../../../x.mp4"})
    {
        LogCapture log;
        g_PauseCalls.clear();
        Play(path);
        EXPECT_FALSE(IsMoviePlaying()) << path;
        // Unlike a file that fails to open, a refused path is turned away before the player is
        // paused, so there is nothing to resume.
        EXPECT_TRUE(g_PauseCalls.empty()) << path;
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_TRUE(log.Contains(std::string("The movie path '") + path + "' leads out of the application bundle"));
        EXPECT_EQ(HostMoviePlayer::Newest(), before);
    }
}

TEST_P(MovieTest, FilePathsAreLookedUpInsideTheBundle)
{
    struct Case
    {
        const char* path;
        const char* file;
    };
    const Case cases[] = {
        {"intro.mp4", "Data/Raw/intro.mp4"},
        {"/top.mp4", "top.mp4"},  // a leading '/' starts at the bundle's top
        {"./sub/../intro.mp4", "Data/Raw/intro.mp4"},
        {"/Data//Raw/intro.mp4", "Data/Raw/intro.mp4"},
    };
    for (const Case& c : cases)
    {
        WaitOutTheRestartDelay();
        Play(c.path);
        RunHostLoop();
        ASSERT_NE(HostMoviePlayer::Newest(), nullptr) << c.path;
        EXPECT_EQ(HostMoviePlayer::Newest()->GetURL(), HostFileURLForPath(bundle / c.file)) << c.path;
        EXPECT_TRUE(IsMoviePlaying()) << c.path;
        // Outlasts the longer of the two files (3 s), so each case starts with no movie playing.
        AdvanceVirtualHostTime(3.5);
    }
}

TEST_P(MovieTest, RequestsWhileAMoviePlaysOrWithoutAPathOrAModeAreIgnored)
{
    LogCapture log;
    Play("");
    EXPECT_TRUE(g_PauseCalls.empty());
    // The nearest values on either side of the valid range 0 to 3.
    for (int mode : {-1, 4})
    {
        Play("intro.mp4", mode);
        EXPECT_FALSE(IsMoviePlaying());
    }
    EXPECT_TRUE(g_PauseCalls.empty());
    EXPECT_EQ(log.CountContaining("is not one of 0 to 3"), 2u);

    Play("intro.mp4");
    RunHostLoop();
    HostMoviePlayer* first = HostMoviePlayer::Newest();
    Play("/top.mp4");
    RunHostLoop();
    // The second request neither replaces the running player nor pauses again. The first movie is
    // still playing here and ends in TearDown.
    EXPECT_EQ(HostMoviePlayer::Newest(), first);
    EXPECT_EQ(g_PauseCalls, kPaused);
}

TEST(MovieOlderPlayer, AMovieRightAfterAnotherStartsOnlyAfterTheRestartDelay)
{
    StartMovieClock();
    HostSetMovieViewControllerAvailable(false);
    TemporaryFolder bundle;
    HostSetMainBundlePath(bundle.Path());
    ASSERT_TRUE(WriteFileBytes(bundle / "a.mp4", MovieFileBytes(10, 10)));  // 1 s
    const uint8_t black[4] = {0, 0, 0, 255};

    PlayFullScreenMovie("/a.mp4", black, kMovieControlFull, 0, false);
    // Exactly the movie's length, so the time since its end is 0 when the next one is asked for.
    AdvanceVirtualHostTime(1.0);
    ASSERT_FALSE(IsMoviePlaying());
    PlayFullScreenMovie("/a.mp4", black, kMovieControlFull, 0, false);
    EXPECT_TRUE(IsMoviePlaying());
    EXPECT_EQ(HostMoviePlayer::Newest(), nullptr);  // waiting: 0.75 s less the time since, plus 0.1 s
    // The wait is 0.75 - 0 + 0.1 = 0.85 s: nothing at 0.84 s, a player at 0.86 s. Meanwhile the
    // movie already counts as playing.
    AdvanceVirtualHostTime(0.84);
    EXPECT_EQ(HostMoviePlayer::Newest(), nullptr);
    AdvanceVirtualHostTime(0.02);
    ASSERT_NE(HostMoviePlayer::Newest(), nullptr);
    EXPECT_TRUE(HostMoviePlayer::Newest()->IsPlaying());
    AdvanceVirtualHostTime(1.0);
    EXPECT_FALSE(IsMoviePlaying());

    // Long enough after the end, a movie starts at once.
    AdvanceVirtualHostTime(0.8);
    // The second movie ended 1 s after its start at 0.85 s, so about 0.81 s have passed since,
    // more than the 0.75 s, and one turn of the run loop is enough.
    PlayFullScreenMovie("/a.mp4", black, kMovieControlFull, 0, false);
    RunHostLoop();
    ASSERT_NE(HostMoviePlayer::Newest(), nullptr);
    AdvanceVirtualHostTime(1.0);
    EXPECT_FALSE(IsMoviePlaying());
    HostSetMovieViewControllerAvailable(true);
    HostSetMainBundlePath("");
}

TEST(Movie, ControlModesMapToEachImplementation)
{
    struct Case
    {
        int mode, older, newer;
        bool cancel;
    };
    const Case cases[] = {{0, 0, 2, false}, {1, 1, 1, false}, {2, 2, 0, true}, {3, 2, 0, false}};
    for (const Case& c : cases)
    {
        int older = -1, newer = -1;
        // Starts as the opposite of the expected value, and the two numbers at -1, so an output
        // that is never written fails the check.
        bool cancel = !c.cancel;
        ASSERT_TRUE(GetMovieControlMapping(c.mode, older, newer, cancel));
        EXPECT_EQ(older, c.older);
        EXPECT_EQ(newer, c.newer);
        EXPECT_EQ(cancel, c.cancel);
    }
    int older, newer;
    bool cancel;
    EXPECT_FALSE(GetMovieControlMapping(4, older, newer, cancel));
    EXPECT_FALSE(GetMovieControlMapping(-1, older, newer, cancel));
}

TEST(Movie, BundleRelativePaths)
{
    struct Case
    {
        const char* path;
        const char* relative;  // null: refused
    };
    // A '..' may undo an earlier part but not climb above the top: 'a/../..' goes down one, back
    // to the top and then out, so it is refused. 'a/..' ends at the top itself and gives an empty
    // path. Three dots are an ordinary name.
    const Case cases[] = {
        {"Data/Raw/a.mp4", "Data/Raw/a.mp4"}, {"/a.mp4", "a.mp4"},     {"a//./b", "a/b"},
        {"a/../b", "b"},                      {"a/..", ""},            {"..", nullptr},
        {"a/../..", nullptr},                 {"/../a", nullptr},      {"a/b/../../../c", nullptr},
        {"...", "..."},                       {"a/.../b", "a/.../b"},
    };
    for (const Case& c : cases)
    {
        std::string relative = "unchanged";
        ASSERT_EQ(MakeBundleRelativePath(c.path, relative), c.relative != nullptr) << c.path;
        if (c.relative)
        {
            EXPECT_EQ(relative, c.relative) << c.path;
        }
    }
}

TEST(Vibration, EachVibrationIsCountedAndPrinted)
{
    HostLineRecorder lines;
    // The count runs on for the whole process, so only the difference is checked.
    const uint64_t before = HostSystemSoundPlayCount(kHostSystemSoundVibrate);
    Vibrate();
    Vibrate();
    EXPECT_EQ(HostSystemSoundPlayCount(kHostSystemSoundVibrate), before + 2);
    ASSERT_EQ(lines.Lines().size(), 2u);
    EXPECT_NE(lines.Lines()[0].find("vibrate"), std::string::npos);
}
