#pragma once
#include "Host/HostTouchView.h"

#include <memory>
#include <string>

struct HostColor
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

// The length of a movie in the phone's movie format (the ISO base media files: .mov,
// .mp4, .m4v, .3gp), from the movie header inside the movie box. False, with the reason
// in error, when the file cannot be read or holds no usable header. Every box size is
// checked against the file's length and the box that holds it.
bool HostReadMovieDuration(const std::string& path, double& seconds, std::string& error);

enum class HostMovieFinishReason
{
    kEnded,    // played to its end
    kError,    // could not be played
    kStopped   // stopped before its end
};

class HostMoviePlayer;

// What the player reports, always later on the run loop (HostRunLoop.h), never from
// inside the call that caused it.
class HostMovieObserver
{
public:
    virtual ~HostMovieObserver() {}
    // The movie was read (error empty) or could not be (the reason in error).
    virtual void MoviePreloadDidFinish(HostMoviePlayer& player, const std::string& error) {}
    virtual void MoviePlaybackDidFinish(HostMoviePlayer& player, HostMovieFinishReason reason,
                                        const std::string& error) {}
};

// A full-screen movie player standing in for the phone's. It shows no picture: it reads
// the movie's length from the file and plays for that long on the host clock, then
// reports the end; a stop ends it early. It plays only files ("file:" URLs): for other
// addresses it reports that it cannot, rather than pretending to play them. The
// settings are kept as given, for the window back-end and for tests to read.
class HostMoviePlayer
{
public:
    // Null when the address is not a URL. The movie is read at once and the end of the
    // reading reported on the run loop.
    static std::unique_ptr<HostMoviePlayer> Create(const std::string& url);
    ~HostMoviePlayer();
    HostMoviePlayer(const HostMoviePlayer&) = delete;
    HostMoviePlayer& operator=(const HostMoviePlayer&) = delete;

    // One observer; null stops the reports, also those already on their way.
    void SetObserver(HostMovieObserver* observer) { m_Observer = observer; }

    void SetBackgroundColor(const HostColor& color) { m_BackgroundColor = color; }
    const HostColor& GetBackgroundColor() const { return m_BackgroundColor; }
    // The older players' control mode and the newer ones' control style, as numbered by
    // the phone; kept, not acted on (this player has no controls to show).
    void SetControlMode(int mode) { m_ControlMode = mode; }
    int GetControlMode() const { return m_ControlMode; }
    void SetControlStyle(int style) { m_ControlStyle = style; }
    int GetControlStyle() const { return m_ControlStyle; }
    void SetScalingMode(int mode) { m_ScalingMode = mode; }
    int GetScalingMode() const { return m_ScalingMode; }

    const std::string& GetURL() const { return m_URL; }
    // The movie's length in seconds; negative when it could not be read.
    double GetDuration() const { return m_Duration; }
    const std::string& GetError() const { return m_Error; }

    // From the start, or from where Pause left it. A movie that could not be read
    // reports its error as the end of playback.
    void Play();
    void Pause();
    // Ends playback early and reports it (kStopped); nothing when not playing or paused.
    void Stop();
    bool IsPlaying() const { return m_State == kPlaying; }
    // Playing or paused, and not inside a view in the window: the phone's older players
    // took the whole screen while they played.
    bool IsShownFullScreen() const;

    // The newest player that exists (tests and headless drivers look at it); null when none.
    static HostMoviePlayer* Newest();

private:
    enum State
    {
        kIdle,
        kPlaying,
        kPaused,
        kFinished
    };

    HostMoviePlayer(std::string url, bool inWindow);
    void Post(void (*report)(HostMoviePlayer& player));
    void ReachedEnd();
    void Finish(HostMovieFinishReason reason);

    std::string m_URL;
    bool m_InWindow;
    HostMovieObserver* m_Observer = nullptr;
    HostColor m_BackgroundColor;
    int m_ControlMode = 0;
    int m_ControlStyle = 0;
    int m_ScalingMode = 0;
    double m_Duration = -1.0;
    std::string m_Error;
    State m_State = kIdle;
    double m_Position = 0.0;
    uint64_t m_PlayStarted = 0;
    uint64_t m_EndCall = 0;
    HostMovieFinishReason m_FinishReason = HostMovieFinishReason::kEnded;
    std::shared_ptr<int> m_Alive;  // reports on their way hold it weakly

    friend class HostMovieViewController;
};

// The newer systems' movie view controller: a player with a view that the caller puts
// into the window. The player starts as soon as it exists. The view takes every touch
// that reaches it (the picture lies over the game).
class HostMovieViewController
{
public:
    // Null when the address is not a URL.
    static std::unique_ptr<HostMovieViewController> Create(const std::string& url);
    HostMoviePlayer* GetMoviePlayer() { return m_Player.get(); }
    HostTouchView& GetView() { return m_View; }

private:
    HostMovieViewController() = default;
    std::unique_ptr<HostMoviePlayer> m_Player;
    HostTouchView m_View;
};

// Whether the host offers the movie view controller (the newer systems did); true
// unless a test says otherwise, to run the older systems' path.
bool HostMovieViewControllerAvailable();
void HostSetMovieViewControllerAvailable(bool available);

// True while any player is shown full screen (HostMoviePlayer::IsShownFullScreen).
bool HostMovieIsShownFullScreen();
