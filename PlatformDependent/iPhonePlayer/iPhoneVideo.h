#pragma once
#include <cstdint>
#include <string>

// Full-screen movies and vibration. A movie plays from the application bundle's
// "Data/Raw/" folder, or from a URL, over the game; the player is paused until the
// movie ends or is cancelled. Two implementations live side by side, chosen when a
// movie starts by what the host offers: the movie view controller of newer systems,
// or the full-screen player of older ones. Main thread only.

// The scripts' control modes.
enum MovieControlMode
{
    kMovieControlFull = 0,
    kMovieControlMinimal = 1,
    kMovieControlCancelOnTouch = 2,  // no controls; a touch ends the movie
    kMovieControlHidden = 3          // no controls
};

// A script's control mode as the older player's control mode, the newer player's
// control style and whether a touch cancels; false for a mode outside 0..3.
bool GetMovieControlMapping(int controlMode, int& olderControlMode, int& newerControlStyle, bool& cancelOnTouch);

// How a movie pauses the player and lets it run again; the player's pause state fills
// these in (pause state 2, then 0). A null entry does nothing.
struct MoviePauseHooks
{
    void (*pausePlayer)() = nullptr;
    void (*resumePlayer)() = nullptr;
};
void SetMoviePauseHooks(const MoviePauseHooks& hooks);

void Vibrate();

// path: a file under the bundle's "Data/Raw/" folder (with a leading '/': under the
// bundle itself), or a URL when isURL. color: red, green, blue, alpha, 0..255.
// Nothing happens while a movie plays or for an empty path; a control mode outside
// 0..3 and a file path that leaves the bundle are refused with an error.
void PlayFullScreenMovie(const std::string& path, const uint8_t color[4], int controlMode, int scalingMode, bool isURL);
bool IsMoviePlaying();

// A path made relative to the bundle: empty and "." parts dropped, each ".." taking the
// part before it back. False when a ".." would climb out of the bundle.
bool MakeBundleRelativePath(const std::string& path, std::string& relative);

// A touch that ends sooner than this after the movie started does not cancel it.
const float kMovieCancelTouchDelay = 0.5f;
// Older systems start a movie no sooner than this after the previous one ended, plus
// the margin.
const float kMovieRestartDelay = 0.75f;
const float kMovieRestartMargin = 0.1f;
