#pragma once
// Runs of the game (the default bundle, scripts/play's) headless from its menu at 30 frames per
// second, and the input scripts they play: the chapter's solutions, their margin variants, the
// game's other paths and the soak.
#include "Common/PlayerRun.h"

#include <cstdint>
#include <string>
#include <vector>

// One run, kept beside the build while its test runs: its input script, its output and what
// its last frame drew (game-runs/<test>/). A test that passes removes the folder; a failing
// one leaves it for a replay in the window (tolvu-player --input <folder>/input.txt).
class KeptGameRun
{
public:
    // The folder is named after the running test and the suffix.
    explicit KeptGameRun(const std::string& suffix = std::string());
    ~KeptGameRun();
    KeptGameRun(const KeptGameRun&) = delete;
    KeptGameRun& operator=(const KeptGameRun&) = delete;

    // Plays the script for the frames, with extra player arguments appended verbatim.
    CommandRun Run(const std::string& script, int frames, const std::string& extraArguments = std::string()) const;

    const std::string& Folder() const { return m_Folder; }

private:
    std::string m_Folder;
};

// The names of the levels the run switched to, in order, and the frames after which each was
// loaded.
std::vector<std::string> ReportedLevels(const std::string& output);
std::vector<int> ReportedLevelFrames(const std::string& output);

// Exit status 0, no error and no exception line.
void ExpectCleanRun(const CommandRun& run);

// The lines of an input script without comments and blank lines: the frame and the rest.
struct ScriptLine
{
    int frame;
    std::string event;
};
std::vector<ScriptLine> ParseScriptLines(const std::string& text);
std::string FormatScriptLines(const std::vector<ScriptLine>& lines);
std::string ReadScriptFile(const std::string& path);

// The margins a solution must keep: its set-up drags 10 % shorter or longer (every point after
// a drag's first moved towards or away from that first point), or its button taps (touches
// that stay where they began, held or not) 3 frames earlier or later. Only touches that begin
// at or after the frame change; those before it (the menus' taps) stay.
enum class Margin
{
    kDragsShorter,
    kDragsLonger,
    kTapsEarlier,
    kTapsLater
};
std::string MarginVariant(const std::string& script, Margin margin, int fromFrame);
const char* MarginName(Margin margin);

// The soak's input script for the frames, made from the seed: taps, double taps, drags,
// two-finger pinches, held buttons (the start and action button, or anywhere) and
// accelerometer sweeps spread over the landscape screen, and now and then the way back to the
// menu: the back button, then the play item and 6 frames later the way back of the level
// select and the options. It opens with the play item, level 1's item and the back button, so
// that a level has made the keeper of the tries before the menu's second load. No touch falls
// on the pause menu's quit item, and none on the menu's but the way back, when the menu has
// become the level select.
std::string SoakScript(uint32_t seed, int frames);
