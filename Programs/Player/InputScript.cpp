/*
 * Reads and writes the text form of scripted input. Parse cuts each line into words, ParseLine
 * turns the words into one event, and the events are sorted by frame so that EventsAt can find a
 * frame's share by binary search. FormatInputScriptLine goes the other way and uses the same name
 * tables, so a line it writes for a recording can be parsed again. The first bad line empties the
 * script and ends the parse with its line number and reason.
 */
#include "Programs/Player/InputScript.h"
#include "Runtime/Input/InputManager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
// Takes the word only when strtoll used it to the end: "12x" stops at the x and fails. errno is
// cleared first because strtoll sets it on overflow but does not reset it on success. value may be
// changed even when the answer is false.
bool ParseInteger(const std::string& word, long long minimum, long long maximum, long long& value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(word.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value >= minimum && value <= maximum;
}

bool ParseReal(const std::string& word, double& value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    // strtod accepts "inf" and "nan" and turns an overflow such as 1e999 into infinity; the finite
    // test refuses them.
    return *end == '\0' && std::isfinite(value);
}

struct LifeCycleName
{
    const char* name;
    InputScriptEvent::Kind kind;
};

// Read in both directions: ParseLine looks up the kind by name, FormatInputScriptLine the name by
// kind. A life-cycle event added here is parsed and written without further code.
const LifeCycleName kLifeCycle[] = {
    {"resign-active", InputScriptEvent::kResignActive},
    {"become-active", InputScriptEvent::kBecomeActive},
    {"enter-background", InputScriptEvent::kEnterBackground},
    {"enter-foreground", InputScriptEvent::kEnterForeground},
    {"memory-warning", InputScriptEvent::kMemoryWarning},
    {"terminate", InputScriptEvent::kTerminate},
};

struct PhaseName
{
    const char* name;
    int32_t phase;
};

// Also read both ways, so each phase needs one name and each name one phase.
const PhaseName kPhases[] = {
    {"began", kHostTouchBegan}, {"moved", kHostTouchMoved}, {"ended", kHostTouchEnded}, {"cancelled", kHostTouchCancelled}};

// One line's event; false with the reason.
bool ParseLine(const std::vector<std::string>& words, InputScriptEvent& event, std::string& reason)
{
    long long number = 0;
    // Parse passes no empty word list, so the first word is there to read.
    if (!ParseInteger(words[0], 0, INT_MAX, number))
    {
        reason = "'" + words[0] + "' is not a frame number";
        return false;
    }
    event.frame = int(number);
    if (words.size() < 2)
    {
        reason = "an event is missing after the frame";
        return false;
    }
    const std::string& command = words[1];
    for (const LifeCycleName& entry : kLifeCycle)
    {
        if (command != entry.name)
            continue;
        // The frame and the name are the whole line for these events.
        if (words.size() != 2)
        {
            reason = command + " takes nothing more";
            return false;
        }
        event.kind = entry.kind;
        return true;
    }
    if (command == "accelerate")
    {
        event.kind = InputScriptEvent::kAccelerate;
        // The count is tested first, so words 2 to 4 are read only when they exist.
        if (words.size() != 5 || !ParseReal(words[2], event.acceleration[0]) ||
            !ParseReal(words[3], event.acceleration[1]) || !ParseReal(words[4], event.acceleration[2]))
        {
            reason = "accelerate needs three numbers: x y z";
            return false;
        }
        return true;
    }
    if (command == "key")
    {
        // A key's name may have spaces ("left shift"): the words between "key" and the last.
        event.kind = InputScriptEvent::kKey;
        // Four words at least: frame, "key", one word of the name, and the direction.
        if (words.size() < 4 || (words.back() != "down" && words.back() != "up"))
        {
            reason = "key needs: name down|up";
            return false;
        }
        // "5 key left shift down" joins words 2 and 3 to "left shift"; the condition i + 1 < size
        // leaves out the last word.
        for (size_t i = 2; i + 1 < words.size(); ++i)
            event.key += (i > 2 ? " " : "") + words[i];
        if (StringToKey(event.key) == kNoKey)
        {
            reason = "'" + event.key + "' is not a key name (such as escape, r, space, left shift)";
            return false;
        }
        event.down = words.back() == "down";
        return true;
    }
    if (command == "type")
    {
        event.kind = InputScriptEvent::kType;
        if (words.size() < 3)
        {
            reason = "type needs the text to type";
            return false;
        }
        // The line was split at white space, so a run of blanks between two words comes back as
        // one.
        for (size_t i = 2; i < words.size(); ++i)
            event.text += (i > 2 ? " " : "") + words[i];
        return true;
    }
    if (command == "return")
    {
        event.kind = InputScriptEvent::kReturn;
        if (words.size() != 2)
        {
            reason = "return takes nothing more";
            return false;
        }
        return true;
    }
    if (command == "touch")
    {
        event.kind = InputScriptEvent::kTouch;
        if (words.size() != 6 && words.size() != 7)
        {
            reason = "touch needs: id phase x y [tap count]";
            return false;
        }
        if (!ParseInteger(words[2], 1, LLONG_MAX, number))
        {
            reason = "a touch id is a whole number above 0, not '" + words[2] + "'";
            return false;
        }
        // number is used again for the tap count below, so the id is stored before that.
        event.touch = uint64_t(number);
        const PhaseName* phase = std::find_if(std::begin(kPhases), std::end(kPhases),
                                              [&](const PhaseName& p) { return words[3] == p.name; });
        if (phase == std::end(kPhases))
        {
            reason = "a touch phase is began, moved, ended or cancelled, not '" + words[3] + "'";
            return false;
        }
        event.phase = phase->phase;
        double x = 0.0, y = 0.0;
        if (!ParseReal(words[4], x) || !ParseReal(words[5], y))
        {
            reason = "a touch location is two numbers";
            return false;
        }
        event.location[0] = float(x);
        event.location[1] = float(y);
        // Without the seventh word the event keeps its default of one tap.
        if (words.size() == 7)
        {
            if (!ParseInteger(words[6], 1, INT_MAX, number))
            {
                reason = "a tap count is a whole number above 0, not '" + words[6] + "'";
                return false;
            }
            event.tapCount = int32_t(number);
        }
        return true;
    }
    reason = "unknown event '" + command + "'";
    return false;
}
}

std::string FormatInputScriptLine(const InputScriptEvent& event)
{
    // One buffer serves each number of the line. The lambda returns a string of its own, so
    // several calls in one expression do not overwrite each other. Its format starts with the
    // blank that separates the words.
    char number[64];
    auto real = [&number](double value, int digits) {
        snprintf(number, sizeof(number), " %.*g", digits, value);
        return std::string(number);
    };
    std::string line = std::to_string(event.frame);
    switch (event.kind)
    {
    case InputScriptEvent::kTouch:
    {
        const PhaseName* phase = std::find_if(std::begin(kPhases), std::end(kPhases),
                                              [&](const PhaseName& p) { return p.phase == event.phase; });
        // A phase that is not in the table is written as "moved", which is also how SetPhase in
        // the player delivers it.
        line += " touch " + std::to_string(event.touch) + " " + (phase != std::end(kPhases) ? phase->name : "moved");
        // Nine significant digits give a float back exactly, seventeen a double.
        line += real(event.location[0], 9) + real(event.location[1], 9) + " " + std::to_string(event.tapCount);
        return line;
    }
    case InputScriptEvent::kAccelerate:
        return line + " accelerate" + real(event.acceleration[0], 17) + real(event.acceleration[1], 17) +
               real(event.acceleration[2], 17);
    case InputScriptEvent::kKey:
        return line + " key " + event.key + (event.down ? " down" : " up");
    case InputScriptEvent::kType:
        return line + " type " + event.text;
    case InputScriptEvent::kReturn:
        return line + " return";
    default:
        break;
    }
    // What is left after the switch are the kinds without arguments, written by their table name.
    for (const LifeCycleName& entry : kLifeCycle)
        if (entry.kind == event.kind)
            return line + " " + entry.name;
    return line;
}

bool InputScript::Parse(const std::string& text, std::string& error)
{
    // Parsing replaces the earlier events; spans that EventsAt gave out before no longer hold.
    m_Events.clear();
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line))
    {
        ++lineNumber;
        // The comment is cut before the line is split, so a '#' also ends the text of a type
        // event.
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        std::istringstream wordStream(line);
        std::vector<std::string> words;
        for (std::string word; wordStream >> word;)
            words.push_back(word);
        if (words.empty())
            continue;
        // A new event for each line: fields the line does not name keep their defaults, and key
        // and text, which ParseLine appends to, start empty.
        InputScriptEvent event;
        event.line = lineNumber;
        std::string reason;
        if (!ParseLine(words, event, reason))
        {
            error = "line " + std::to_string(lineNumber) + ": " + reason;
            m_Events.clear();
            return false;
        }
        m_Events.push_back(event);
    }
    // EventsAt depends on this order. The sort must be stable, because a touch that begins and
    // ends in one frame has to keep its line order: lines for frames 5, 2, 5 become 2, then the
    // first 5, then the second.
    std::stable_sort(m_Events.begin(), m_Events.end(),
                     [](const InputScriptEvent& a, const InputScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

bool InputScript::Load(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read '" + path + "'";
        m_Events.clear();
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!Parse(text.str(), error))
    {
        error = path + ", " + error;
        return false;
    }
    return true;
}

std::span<const InputScriptEvent> InputScript::EventsAt(int frame) const
{
    // With events at frames 2, 5, 5 and 9, asking for 5 gives offset 1 and length 2; asking for 6
    // finds both bounds at the 9 and gives an empty span. The span points into m_Events and copies
    // nothing.
    auto first = std::lower_bound(m_Events.begin(), m_Events.end(), frame,
                                  [](const InputScriptEvent& e, int f) { return e.frame < f; });
    auto last = std::upper_bound(first, m_Events.end(), frame,
                                 [](int f, const InputScriptEvent& e) { return f < e.frame; });
    return std::span<const InputScriptEvent>(m_Events.data() + (first - m_Events.begin()), size_t(last - first));
}

// A terminate event counts wherever it stands among the frame's events; the others are still
// delivered.
bool InputScript::TerminatesAfter(int frame) const
{
    for (const InputScriptEvent& event : EventsAt(frame))
        if (event.kind == InputScriptEvent::kTerminate)
            return true;
    return false;
}
