#pragma once
#include "Host/HostTouches.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A script of what the host delivers before given frames: touches, accelerometer
// samples and life-cycle events. One event a line (see the README for the format):
//   <frame> touch <id> began|moved|ended|cancelled <x> <y> [<tap count>]
//   <frame> accelerate <x> <y> <z>
//   <frame> key <name> down|up
//   <frame> type <text>   (into the focused text input)
//   <frame> return        (presses return in it)
//   <frame> resign-active | become-active | enter-background | enter-foreground
//   <frame> memory-warning | terminate
// '#' starts a comment; blank lines are skipped.
struct InputScriptEvent
{
    enum Kind
    {
        kTouch,
        kAccelerate,
        kKey,
        kType,
        kReturn,
        kResignActive,
        kBecomeActive,
        kEnterBackground,
        kEnterForeground,
        kMemoryWarning,
        kTerminate
    };

    int frame = 0;
    Kind kind = kTouch;
    int line = 0;
    // kTouch
    uint64_t touch = 0;
    int32_t phase = kHostTouchBegan;  // HostTouchRecordPhase: began, moved, ended or cancelled
    float location[2] = {0.0f, 0.0f};
    int32_t tapCount = 1;
    // kAccelerate
    double acceleration[3] = {0.0, 0.0, 0.0};
    // kKey: the engine's name of the key ("escape", "left shift"), and whether it goes down
    std::string key;
    bool down = false;
    // kType: the text, its words joined by single blanks
    std::string text;
};

// The event as one script line ("<frame> touch 1 began 10 20 1", without the line's end),
// its numbers written so that they read back exactly.
std::string FormatInputScriptLine(const InputScriptEvent& event);

class InputScript
{
public:
    // False, with the line and the reason in error, at the first bad line; the script is
    // then empty.
    bool Parse(const std::string& text, std::string& error);
    bool Load(const std::string& path, std::string& error);

    // The events of one frame, in the order of the script.
    std::span<const InputScriptEvent> EventsAt(int frame) const;
    bool TerminatesAfter(int frame) const;
    size_t Count() const { return m_Events.size(); }

private:
    std::vector<InputScriptEvent> m_Events;  // by frame, then by line
};
