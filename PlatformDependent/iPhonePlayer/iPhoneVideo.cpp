/*
 * Plays one full-screen movie at a time over the paused player. PlayFullScreenMovie checks the
 * request, builds a URL, replaces the previous context and calls initAndPlay on the new one, which
 * pauses the player and starts the movie. The end of playback, a failed start or a cancelling
 * touch leads to finish, which stops the movie, resumes the player and clears g_Playing. Because
 * that flag is shared by both context classes, it must be cleared on each way out, or later movies
 * would be refused.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "Host/HostBundle.h"
#include "Host/HostMoviePlayer.h"
#include "Host/HostRunLoop.h"
#include "Host/HostSystemSound.h"
#include "Host/HostURL.h"
#include "Host/HostWindow.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <memory>

namespace
{
MoviePauseHooks g_PauseHooks;
// True from initAndPlay until finish, including the time an older movie spends waiting for its
// delayed start, so a second request during that wait is refused.
bool g_Playing = false;
// Starts at zero, so an older-style movie asked for within the first 0.75 seconds after startup is
// delayed as if another had just ended.
double g_LastMovieEnd = 0.0;

void PausePlayer()
{
    if (g_PauseHooks.pausePlayer)
        g_PauseHooks.pausePlayer();
}

void ResumePlayer()
{
    if (g_PauseHooks.resumePlayer)
        g_PauseHooks.resumePlayer();
}

class MoviePlayerContext;

// A clear view over the whole window: a touch ending on it, once the movie has played
// for a moment, cancels the movie.
class CancelMovieView : public HostTouchView
{
public:
    // The start time is taken when the view is created, which both contexts do only after their
    // movie has been set up.
    CancelMovieView(MoviePlayerContext& context, HostWindow* window)
        : m_MoviePlayerContext(context), m_Window(window), m_MovieStartTime(float(GetTimeSinceStartup()))
    {
        if (m_Window)
            m_Window->AddSubview(this);
    }
    ~CancelMovieView() override { RemoveFromWindow(); }

    void RemoveFromWindow()
    {
        // Clearing the window makes a second call do nothing, so the touch handler, finish and the
        // destructor may each call this.
        if (m_Window)
            m_Window->RemoveSubview(this);
        m_Window = nullptr;
    }

    void HandleTouches(HostTouchPhase phase) override;

private:
    MoviePlayerContext& m_MoviePlayerContext;
    HostWindow* m_Window;
    float m_MovieStartTime;
};

// The older systems' movie: a full-screen player, started no sooner than a moment after
// the previous movie ended, that reports when its movie is loaded and when it ends.
class MoviePlayerContext : protected HostMovieObserver
{
public:
    static bool isPlaying() { return g_Playing; }

    virtual ~MoviePlayerContext()
    {
        // The pending call holds a pointer to this context and must not run after it is gone.
        if (m_DelayedStart)
            HostRunLoopCancel(m_DelayedStart);
        if (m_MoviePlayer)
            MoviePlayerContext::finish();
    }

    virtual void initAndPlay(const std::string& url, const HostColor& backgroundColor, int movieControlMode,
                             int scalingMode, bool cancelOnTouch)
    {
        // Set before anything can fail, because the failure path goes through finish, which clears
        // the flag and resumes the player.
        g_Playing = true;
        PausePlayer();
        m_BackgroundColor = backgroundColor;
        m_MovieControlMode = movieControlMode;
        m_ScalingMode = scalingMode;
        m_CancelOnTouch = cancelOnTouch;
        const float sinceLastEnd = float(double(float(GetTimeSinceStartup())) - g_LastMovieEnd);
        // A movie asked for 0.25 seconds after the last one ended waits 0.75 - 0.25 + 0.1 = 0.6
        // seconds. The URL is captured by value because the caller's string is gone by then.
        if (sinceLastEnd < kMovieRestartDelay)
        {
            m_DelayedStart = HostRunLoopPerform(kMovieRestartDelay - sinceLastEnd + kMovieRestartMargin, [this, url] {
                // Cleared first, so that a finish caused by a failed start does not cancel the
                // call that is now running.
                m_DelayedStart = 0;
                actuallyStartTheMovie(url);
            });
        }
        else
        {
            actuallyStartTheMovie(url);
        }
    }

    // Only stops the player; the clean-up and the resume follow when MoviePlaybackDidFinish calls
    // finish. Before the delayed start there is no player, and nothing happens.
    virtual void stop()
    {
        if (m_MoviePlayer)
            m_MoviePlayer->Stop();
    }

    virtual void finish()
    {
        if (m_DelayedStart)
            HostRunLoopCancel(m_DelayedStart);
        m_DelayedStart = 0;
        if (m_MoviePlayer)
        {
            // The observer is removed before Stop, so a report of that stop cannot enter finish a
            // second time.
            m_MoviePlayer->SetObserver(nullptr);
            m_MoviePlayer->Stop();
        }
        // Kept until the context goes: finish may run inside the player's own report.
        m_FinishedPlayer = std::move(m_OwnedPlayer);
        m_MoviePlayer = nullptr;
        // On the phone the cancel view went with the movie's own window; here it lies in
        // the game's window and must leave with the movie.
        if (m_CancelView)
            m_CancelView->RemoveFromWindow();
        ResumePlayer();
        g_LastMovieEnd = GetTimeSinceStartup();
        g_Playing = false;
    }

protected:
    // Only prepares the player. Playback begins in MoviePreloadDidFinish, once the movie has
    // loaded.
    virtual void actuallyStartTheMovie(const std::string& url)
    {
        m_OwnedPlayer = HostMoviePlayer::Create(url);
        m_MoviePlayer = m_OwnedPlayer.get();
        if (!m_MoviePlayer)
        {
            CannotStart(url);
            return;
        }
        m_MoviePlayer->SetObserver(this);
        m_MoviePlayer->SetBackgroundColor(m_BackgroundColor);
        m_MoviePlayer->SetControlMode(m_MovieControlMode);
        m_MoviePlayer->SetScalingMode(m_ScalingMode);
    }

    // A movie that cannot start must not leave the player paused for good.
    void CannotStart(const std::string& url)
    {
        ErrorString(Format("The movie '%s' cannot be played: it is not a valid URL",
                           HostURLWithoutPassword(url).c_str()));
        // A virtual call: the newer context's own finish runs here, which also brings the keyboard
        // view back.
        finish();
    }

    void AddCancelView() { m_CancelView = std::make_unique<CancelMovieView>(*this, GetMainWindow()); }

    void MoviePreloadDidFinish(HostMoviePlayer& player, const std::string& error) override
    {
        PlatformPrintf("-> moviePreloadDidFinish()\n");
        if (!error.empty())
        {
            ErrorString(error);
            finish();
            return;
        }
        player.Play();
        // Added only now, so the delay before a touch can cancel counts from the start of playback
        // and not from loading.
        if (m_CancelOnTouch)
            AddCancelView();
    }

    void MoviePlaybackDidFinish(HostMoviePlayer& player, HostMovieFinishReason reason,
                                const std::string& error) override
    {
        PlatformPrintf("-> moviePlayBackDidFinish()\n");
        finish();
    }

    // Not owning: it points at m_OwnedPlayer here, and at the controller's player in the derived
    // class. Null means there is no movie to stop.
    HostMoviePlayer* m_MoviePlayer = nullptr;
    int m_MovieControlMode = 0;
    HostColor m_BackgroundColor;
    int m_ScalingMode = 0;
    bool m_CancelOnTouch = false;
    std::unique_ptr<CancelMovieView> m_CancelView;
    HostRunLoopCall m_DelayedStart = 0;

private:
    std::unique_ptr<HostMoviePlayer> m_OwnedPlayer;
    std::unique_ptr<HostMoviePlayer> m_FinishedPlayer;
};

// The newer systems' movie: a movie view controller whose view goes into the window.
class MoviePlayerContext_OS_3_2 : public MoviePlayerContext
{
public:
    ~MoviePlayerContext_OS_3_2() override
    {
        // This must happen here, since the base destructor can no longer reach the derived finish.
        // It leaves m_MoviePlayer null, so the base does not finish again.
        if (m_MovieController)
            finish();
    }

    void initAndPlay(const std::string& url, const HostColor& backgroundColor, int movieControlMode,
                     int scalingMode, bool cancelOnTouch) override
    {
        // Paired with RestoreKeyboardView in finish, which a failed start also reaches through
        // CannotStart.
        RemoveKeyboardView();
        g_Playing = true;
        PausePlayer();
        m_MovieController.reset();
        m_MoviePlayer = nullptr;
        m_CancelView.reset();
        m_BackgroundColor = backgroundColor;
        m_MovieControlMode = movieControlMode;
        m_ScalingMode = scalingMode;
        m_CancelOnTouch = cancelOnTouch;
        actuallyStartTheMovie(url);
    }

    // Unlike the base class, this cleans up at once and does not wait for a playback report.
    void stop() override { finish(); }

    void finish() override
    {
        // A cancelling touch gets here from inside the view's own HandleTouches, so the view is
        // moved aside and not destroyed while its method is still running.
        if (m_CancelView)
        {
            m_CancelView->RemoveFromWindow();
            m_FinishedCancelView = std::move(m_CancelView);
        }
        if (m_MoviePlayer)
        {
            m_MoviePlayer->Pause();
            m_MoviePlayer->Stop();
            m_MoviePlayer->SetObserver(nullptr);
        }
        m_MoviePlayer = nullptr;
        if (m_MovieController)
        {
            // The view belongs to the controller, so it leaves the window while the controller is
            // still held.
            if (m_Window)
                m_Window->RemoveSubview(&m_MovieController->GetView());
            // Kept until the context goes: finish may run inside the player's report or
            // the cancel view's touch.
            m_FinishedController = std::move(m_MovieController);
        }
        m_Window = nullptr;
        ResumePlayer();
        g_LastMovieEnd = GetTimeSinceStartup();
        g_Playing = false;
        RestoreKeyboardView();
    }

protected:
    void actuallyStartTheMovie(const std::string& url) override
    {
        // Remembered so that finish removes the view from the same window it was added to.
        m_Window = GetMainWindow();
        m_MovieController = HostMovieViewController::Create(url);
        // A controller without a player counts as a failed start; finish then sets that controller
        // aside as well.
        if (!m_MovieController || !m_MovieController->GetMoviePlayer())
        {
            CannotStart(url);
            return;
        }
        m_MoviePlayer = m_MovieController->GetMoviePlayer();
        m_MoviePlayer->SetBackgroundColor(m_BackgroundColor);
        m_MoviePlayer->SetControlStyle(1);
        m_MoviePlayer->SetControlStyle(m_MovieControlMode);
        m_MoviePlayer->SetScalingMode(m_ScalingMode);
        m_MoviePlayer->SetObserver(this);
        if (m_Window)
            m_Window->AddSubview(&m_MovieController->GetView());
        // Added after the movie's view, so that the clear view lies above it and receives the
        // touches.
        if (m_CancelOnTouch)
            AddCancelView();
    }

    void MoviePlaybackDidFinish(HostMoviePlayer& player, HostMovieFinishReason reason,
                                const std::string& error) override
    {
        // Only an error is logged; whatever the reason, the movie is finished the same way.
        if (reason == HostMovieFinishReason::kError)
            ErrorString(error);
        finish();
    }

private:
    std::unique_ptr<HostMovieViewController> m_MovieController;
    std::unique_ptr<HostMovieViewController> m_FinishedController;
    std::unique_ptr<CancelMovieView> m_FinishedCancelView;
    HostWindow* m_Window = nullptr;
};

void CancelMovieView::HandleTouches(HostTouchPhase phase)
{
    // With the view created at 10.0 seconds, a touch ending at 10.3 is ignored and one ending at
    // 10.5 cancels. An ignored touch leaves the view in place for the next one.
    if (phase != HostTouchPhase::kEnded)
        return;
    if (float(GetTimeSinceStartup()) - m_MovieStartTime < kMovieCancelTouchDelay)
        return;
    PlatformPrintf("-> moviePlayBackCancelled()\n");
    // Taken out before stop, so no second touch can cancel again while the older player is still
    // ending.
    RemoveFromWindow();
    m_MoviePlayerContext.stop();
}

// Never destroyed at exit: ending a movie then would resume a player already gone.
MoviePlayerContext* g_Context = nullptr;
}

bool GetMovieControlMapping(int controlMode, int& olderControlMode, int& newerControlStyle, bool& cancelOnTouch)
{
    // The index is the script's control mode: 2 gives older mode 2, newer style 0 and cancelling
    // by touch, while 3 gives the same pair without cancelling. The range check below must match
    // the number of rows.
    static const struct
    {
        int older;
        int newer;
        bool cancel;
    } kModes[] = {{0, 2, false}, {1, 1, false}, {2, 0, true}, {2, 0, false}};
    if (controlMode < 0 || controlMode > 3)
        return false;
    olderControlMode = kModes[controlMode].older;
    newerControlStyle = kModes[controlMode].newer;
    cancelOnTouch = kModes[controlMode].cancel;
    return true;
}

void SetMoviePauseHooks(const MoviePauseHooks& hooks)
{
    g_PauseHooks = hooks;
}

void Vibrate()
{
    HostPlaySystemSound(kHostSystemSoundVibrate);
}

bool MakeBundleRelativePath(const std::string& path, std::string& relative)
{
    std::vector<std::string> parts;
    for (const std::string& part : Split(path, '/'))
    {
        if (part == ".")
            continue;
        if (part == "..")
        {
            // Depth is checked at each step and not just at the end: "Data/../../x" fails at its
            // second "..", when no part is left to take back. The output is left untouched on
            // failure.
            if (parts.empty())
                return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    relative.clear();
    // "Data/Raw/a/../b.mov" comes out as "Data/Raw/b.mov", with no slash at either end.
    for (const std::string& part : parts)
    {
        if (!relative.empty())
            relative += '/';
        relative += part;
    }
    return true;
}

void PlayFullScreenMovie(const std::string& path, const uint8_t color[4], int controlMode, int scalingMode, bool isURL)
{
    // Also what allows the old context to be deleted below: once no movie is playing, finish has
    // already run for it.
    if (MoviePlayerContext::isPlaying() || path.empty())
        return;
    int olderControlMode, newerControlStyle;
    bool cancelOnTouch;
    if (!GetMovieControlMapping(controlMode, olderControlMode, newerControlStyle, cancelOnTouch))
    {
        ErrorString(Format("Movie control mode %d is not one of 0 to 3; the movie is not played", controlMode));
        return;
    }

    std::string url = path;
    if (!isURL)
    {
        // Every file path, also one that begins with '/', lies inside the bundle.
        const std::string fileName = path[0] == '/' ? path : "Data/Raw/" + path;
        std::string relative;
        if (!MakeBundleRelativePath(fileName, relative))
        {
            ErrorString(Format("The movie path '%s' leads out of the application bundle; the movie is not played",
                               path.c_str()));
            return;
        }
        url = HostFileURLForPath(JoinPath(HostMainBundlePath(), relative));
    }

    HostColor backgroundColor;
    // Maps 0..255 onto 0..1, so 255 becomes exactly 1.
    backgroundColor.r = color[0] / 255.0f;
    backgroundColor.g = color[1] / 255.0f;
    backgroundColor.b = color[2] / 255.0f;
    backgroundColor.a = color[3] / 255.0f;

    const bool newer = HostMovieViewControllerAvailable();
    // Also frees the player, controller and cancel view that finish had set aside. They could not
    // go earlier, as their own calls might still have been running.
    delete g_Context;
    g_Context = newer ? new MoviePlayerContext_OS_3_2() : new MoviePlayerContext();
    // The two players number their controls differently, so the value passed must match the class
    // chosen above.
    g_Context->initAndPlay(url, backgroundColor, newer ? newerControlStyle : olderControlMode, scalingMode,
                           cancelOnTouch);
}

bool IsMoviePlaying()
{
    return MoviePlayerContext::isPlaying();
}
