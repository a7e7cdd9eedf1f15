/*
 * Plays the player binary headless through a shell command in a folder of its own, reads the level
 * reports back out of its output, and makes or varies the input scripts it plays. A script is text
 * with one event a line, led by its frame: parsing splits it into frame and event, and formatting
 * joins them again. MarginVariant works on such parsed lines, first grouping them into touches and
 * then rewriting whole touches. SoakWriter goes the other way, drawing gestures from a seeded
 * generator and collecting finished lines out of order, which it sorts by frame at the end. Both
 * rely on stable sorts, so that events of one frame keep the order they were written in.
 */
#include "GameRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace
{
// Two KeptGameRuns in one test need different suffixes, or they share a folder and the second
// constructor empties it under the first.
std::string RunFolderName(const std::string& suffix)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
    if (!suffix.empty())
        name += "." + suffix;
    // Names of parameterized tests contain slashes, which would nest folders: "Runs/Game.Plays/0"
    // becomes "Runs_Game.Plays_0". The destructor counts on the run's folder lying directly in
    // game-runs.
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

// Group 1 is the name and group 2 the frame. The regex is static because sregex_iterator keeps a
// pointer to it, so it has to outlive the loops that use it. The pattern includes the newline, so
// a last line cut short is not counted.
const std::regex& LevelLine()
{
    static const std::regex line("level -?[0-9]+ \"([^\"]*)\" at frame ([0-9]+)\n");
    return line;
}
} // namespace

KeptGameRun::KeptGameRun(const std::string& suffix)
    : m_Folder(TOLVU_BINARY_DIR "/game-runs/" + RunFolderName(suffix))
{
    // With an error code the calls report instead of throwing. Removing first gives the run an
    // empty home folder, whatever a failed run left here.
    std::error_code error;
    fs::remove_all(m_Folder, error);
    fs::create_directories(m_Folder + "/home", error);
}

KeptGameRun::~KeptGameRun()
{
    // HasFailure sees only failures recorded so far, so the object must live until the test's last
    // check on the run.
    if (::testing::Test::HasFailure())
        return;
    std::error_code error;
    fs::remove_all(m_Folder, error);
    // The parent goes too once no failed run is left in it.
    fs::remove(fs::path(m_Folder).parent_path(), error);
}

// A second Run on the same object overwrites the script, the log and the picture but keeps the
// home folder, so it starts with what the first run saved there.
CommandRun KeptGameRun::Run(const std::string& script, int frames, const std::string& extraArguments) const
{
    const std::string input = m_Folder + "/input.txt";
    WriteFileBytes(input, script);
    // The paths are quoted for the shell, while the extra arguments are not, so that one string
    // can hold several of them. Frames count from 0: a run of 10 frames captures frame 9.
    CommandRun run = RunCommand("TOLVU_HOME='" + m_Folder + "/home' '" TOLVU_BINARY_DIR "/bin/tolvu-player' --bundle '" TOLVU_DEFAULT_BUNDLE
                                "' --headless --report-levels --frames " + std::to_string(frames) + " --input '" + input +
                                "' --capture " + std::to_string(frames - 1) + ":'" + m_Folder + "/last.png' " + extraArguments);
    WriteFileBytes(m_Folder + "/log.txt", run.output);
    return run;
}

std::vector<std::string> ReportedLevels(const std::string& output)
{
    std::vector<std::string> names;
    for (std::sregex_iterator it(output.begin(), output.end(), LevelLine()), end; it != end; ++it)
        names.push_back((*it)[1].str());
    return names;
}

// Matches the same lines as ReportedLevels, so entry i of both lists belongs to the same level
// switch.
std::vector<int> ReportedLevelFrames(const std::string& output)
{
    std::vector<int> frames;
    for (std::sregex_iterator it(output.begin(), output.end(), LevelLine()), end; it != end; ++it)
        frames.push_back(std::stoi((*it)[2].str()));
    return frames;
}

void ExpectCleanRun(const CommandRun& run)
{
    EXPECT_EQ(run.status, 0) << run.output;
    // The word boundary binds only to the first alternative: "error" must begin a word, while
    // "Exception" also counts inside a longer name such as NullReferenceException.
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
}

std::vector<ScriptLine> ParseScriptLines(const std::string& text)
{
    std::vector<ScriptLine> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        std::istringstream words(line);
        ScriptLine parsed;
        // A line that doesn't begin with a number is dropped without a failure, which is also how
        // blank lines and whole-line comments go.
        if (!(words >> parsed.frame))
            continue;
        std::getline(words >> std::ws, parsed.event);
        lines.push_back(parsed);
    }
    return lines;
}

std::string FormatScriptLines(const std::vector<ScriptLine>& lines)
{
    std::string text;
    for (const ScriptLine& line : lines)
        text += std::to_string(line.frame) + ' ' + line.event + '\n';
    return text;
}

// An unreadable file fails the test but does not stop it; the caller goes on with the text as it
// stands.
std::string ReadScriptFile(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(ReadFileBytes(path, text)) << path;
    return text;
}

const char* MarginName(Margin margin)
{
    switch (margin)
    {
    case Margin::kDragsShorter:
        return "DragsShorter";
    case Margin::kDragsLonger:
        return "DragsLonger";
    case Margin::kTapsEarlier:
        return "TapsEarlier";
    case Margin::kTapsLater:
        return "TapsLater";
    }
    return "?";
}

// Takes two passes, since whether a touch is a drag or a tap is known only once all its events are
// gathered.
std::string MarginVariant(const std::string& script, Margin margin, int fromFrame)
{
    struct TouchEvent
    {
        // An index into the parsed lines, valid only while they keep their order; hence the sort
        // comes last.
        size_t line;
        std::string id, phase;
        double x, y;
        std::string rest; // a tap count
    };
    std::vector<ScriptLine> lines = ParseScriptLines(script);
    // Each finger's events from began to ended (or cancelled).
    std::vector<std::vector<TouchEvent>> touches;
    // The open touch of each finger, as an index into touches. Entries are erased at the end of a
    // touch because scripts use finger ids again.
    std::map<std::string, size_t> open;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::istringstream words(lines[i].event);
        std::string command;
        TouchEvent event{i, "", "", 0, 0, ""};
        if (!(words >> command) || command != "touch" || !(words >> event.id >> event.phase >> event.x >> event.y))
            continue;
        // The rest keeps its leading space, so it can be appended to the rewritten point as it is.
        std::getline(words, event.rest);
        auto found = open.find(event.id);
        // A "began" starts a new touch even if the finger's last one never ended, and so does an
        // event of a finger that has none open.
        if (event.phase == "began" || found == open.end())
        {
            open[event.id] = touches.size();
            touches.push_back({event});
        }
        else
            touches[found->second].push_back(event);
        if (event.phase == "ended" || event.phase == "cancelled")
            open.erase(event.id);
    }
    const bool dragMargin = margin == Margin::kDragsShorter || margin == Margin::kDragsLonger;
    const double scale = margin == Margin::kDragsShorter ? 0.9 : 1.1;
    const int shift = margin == Margin::kTapsEarlier ? -3 : 3;
    for (const std::vector<TouchEvent>& touch : touches)
    {
        const TouchEvent& first = touch.front();
        // The first event decides for the whole touch: one that begins before the frame stays
        // unchanged even where it runs past it.
        if (lines[first.line].frame < fromFrame)
            continue;
        // Any point off the first one makes it a drag, even if the finger comes back. Exact
        // comparison works because equal text parses to equal numbers.
        bool moves = false;
        for (const TouchEvent& event : touch)
            moves = moves || event.x != first.x || event.y != first.y;
        if (moves && dragMargin)
        {
            for (const TouchEvent& event : touch)
            {
                std::ostringstream moved;
                moved.precision(9);
                moved << "touch " << event.id << ' ' << event.phase << ' ' << first.x + (event.x - first.x) * scale << ' '
                      << first.y + (event.y - first.y) * scale << event.rest;
                lines[event.line].event = moved.str();
            }
        }
        else if (!moves && !dragMargin)
        {
            // All events of the touch shift alike, so a button is held as long as before: 80 to 90
            // becomes 77 to 87.
            for (const TouchEvent& event : touch)
                lines[event.line].frame += shift;
        }
    }
    // Shifted taps can pass events that did not move, such as a tilt at 70 and a tap moved from 72
    // to 69.
    std::stable_sort(lines.begin(), lines.end(), [](const ScriptLine& a, const ScriptLine& b) { return a.frame < b.frame; });
    return FormatScriptLines(lines);
}

namespace
{
// Screen pixels of the 480 x 320 landscape screen, from its bottom left; a window point is
// (y, x).
struct ScreenPoint
{
    double x, y;
};

struct ScreenRect
{
    double left, bottom, right, top;
    bool Contains(ScreenPoint p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
};

// The quit items with half their size again around them: the menu's, 4 x 1 units at
// (0, -3.6) seen from 10 units (27.71 pixels a unit); the pause menu's, 4 x 1 at (0, -1.8)
// from 15 units (18.48 pixels a unit).
const ScreenRect kQuitItems[] = {{240 - 83.1, 160 - 99.8 - 20.8, 240 + 83.1, 160 - 99.8 + 20.8},
                                 {240 - 55.4, 160 - 33.3 - 13.9, 240 + 55.4, 160 - 33.3 + 13.9}};

// Asked whatever the game may be showing, since the writer can't know. The boxes span x 156.9 to
// 323.1, y 39.4 to 81.0 for the menu and x 184.6 to 295.4, y 112.8 to 140.6 for the pause menu.
bool Allowed(ScreenPoint p)
{
    for (const ScreenRect& quit : kQuitItems)
        if (quit.Contains(p))
            return false;
    return true;
}

// The heads-up display's start and action button, (0.84, 0.03) of the screen, 64 pixels.
const ScreenPoint kStartButton = {0.84 * 480 + 32, 0.03 * 320 + 32};
// Offsets in units from the screen's middle at 27.71 pixels a unit: the play item comes to (240,
// 193.3), level 1's to (101.5, 201.6).
const ScreenPoint kPlayItem = {240, 160 + 1.2 * 27.71}, kLevelOneItem = {240 - 5 * 27.71, 160 + 1.5 * 27.71};
// The level select's and the options' way back to the menu, where the menu has its quit item.
const ScreenPoint kBackItem = {240, 160 - 3.6 * 27.71};

// The order of the random draws is part of the result: adding, removing or swapping one changes
// everything a seed makes after it. Finger ids only count up, so no two touches share one.
class SoakWriter
{
public:
    SoakWriter(uint32_t seed, int frames) : m_Random(seed), m_Frames(frames) {}

    // Scales the raw 32-bit draw by 2^32, so high itself is not reached: a draw of 2147483648 in 0
    // to 480 gives 240. The standard fixes mt19937's sequence but not its distributions' results,
    // so this arithmetic keeps a seed's script the same across standard libraries.
    double Uniform(double low, double high) { return low + (high - low) * (double(m_Random()) / 4294967296.0); }
    // Both ends are included; high must not be below low, as a span of 0 would divide by zero.
    int Whole(int low, int high) { return low + int(m_Random() % uint32_t(high - low + 1)); }

    ScreenPoint Anywhere()
    {
        for (;;)
        {
            // Braces evaluate left to right, so x is always drawn before y.
            const ScreenPoint p = {Uniform(0, 480), Uniform(0, 320)};
            if (Allowed(p))
                return p;
        }
    }

    // Writes for the current m_Finger; the caller moves it on once the touch is complete.
    void Touch(int frame, const char* phase, ScreenPoint p, int tapCount = 1)
    {
        // A touch that runs past the end is cut off, so the script can close with a finger still
        // down.
        if (frame >= m_Frames)
            return;
        std::ostringstream line;
        line.precision(6);
        // The window point is (y, x), so y is written first.
        line << frame << " touch " << m_Finger << ' ' << phase << ' ' << p.y << ' ' << p.x;
        if (tapCount > 1)
            line << ' ' << tapCount;
        m_Lines.emplace_back(frame, line.str());
    }

    void Tap(int frame, ScreenPoint p, int tapCount = 1)
    {
        Touch(frame, "began", p, tapCount);
        Touch(frame + 1, "ended", p, tapCount);
        ++m_Finger;
    }

    void Key(int frame, const char* key)
    {
        m_Lines.emplace_back(frame, std::to_string(frame) + " key " + key + " down");
        m_Lines.emplace_back(frame + 2, std::to_string(frame + 2) + " key " + key + " up");
    }

    // One gesture from the frame; answers the frame after it.
    int Gesture(int frame)
    {
        switch (Whole(0, 5))
        {
        case 0:
            Tap(frame, Anywhere());
            return frame + 2;
        case 1:
        {
            const ScreenPoint p = Anywhere();
            Tap(frame, p);
            // The second tap is a new finger at the same point, 4 frames after the first began,
            // and carries the tap count 2.
            Tap(frame + 4, p, 2);
            return frame + 6;
        }
        case 2:
            return Drag(frame, Whole(3, 20));
        case 3:
            return Pinch(frame, Whole(4, 20));
        case 4:
        {
            const ScreenPoint p = Whole(0, 1) == 0 ? kStartButton : Anywhere();
            // At least 5 frames, which keeps the "moved" of the next frame ahead of the "ended".
            const int held = Whole(5, 60);
            Touch(frame, "began", p);
            Touch(frame + 1, "moved", p);
            Touch(frame + held, "ended", p);
            ++m_Finger;
            return frame + held + 1;
        }
        default:
            return Sweep(frame, Whole(20, 90));
        }
    }

    std::string Script()
    {
        // The opening: level 1 from the menu, then back to the menu.
        Tap(10, kPlayItem);
        Tap(30, kLevelOneItem);
        Key(150, "escape");
        int frame = 180;
        // Gestures and pauses overshoot this by at most 90 frames, so a script of 6000 frames
        // holds at least three ways back, the third by frame 5890.
        int nextBack = frame + Whole(600, 1800);
        while (frame < m_Frames)
        {
            frame = Gesture(frame) + Whole(1, 30);
            if (frame >= nextBack)
            {
                // Back to the menu from a level; then from the level select or the options,
                // whose way back is where the menu's quit item is: the play item first, so
                // that the menu has become the level select when the second tap comes.
                Key(frame, "escape");
                Tap(frame + 10, kPlayItem);
                // This point lies inside the menu's quit box, where Anywhere never lands, so it is
                // tapped directly.
                Tap(frame + 16, kBackItem);
                frame += 20;
                nextBack = frame + Whole(600, 1800);
            }
        }
        std::stable_sort(m_Lines.begin(), m_Lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string text;
        // Key and Sweep add their lines without looking at the length; what they wrote past the
        // end is dropped here.
        for (const auto& [frame, line] : m_Lines)
            if (frame < m_Frames)
                text += line + '\n';
        return text;
    }

private:
    // A straight drag over the frames between two points; a drag that would cross a quit item
    // is a tap at its start instead.
    int Drag(int frame, int frames)
    {
        const ScreenPoint from = Anywhere(), to = Anywhere();
        std::vector<ScreenPoint> points;
        // Both ends are included, so 4 frames give 5 points, at 0, 0.25, 0.5, 0.75 and 1 of the
        // way, and the next gesture starts at frame + 5.
        for (int i = 0; i <= frames; ++i)
        {
            const double t = double(i) / frames;
            points.push_back({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            if (!Allowed(points.back()))
            {
                Tap(frame, from);
                return frame + 2;
            }
        }
        for (int i = 0; i <= frames; ++i)
            Touch(frame + i, i == 0 ? "began" : i == frames ? "ended" : "moved", points[size_t(i)]);
        ++m_Finger;
        return frame + frames + 1;
    }

    // Two fingers about a middle, moving apart or together; kept off the quit items and on the
    // screen.
    int Pinch(int frame, int frames)
    {
        const ScreenPoint middle = Anywhere();
        // Half a turn covers all directions, because the fingers lie on opposite sides of the
        // middle.
        const double from = Uniform(10, 120), to = Uniform(10, 120), angle = Uniform(0, 3.14159265);
        const double dx = std::cos(angle), dy = std::sin(angle);
        auto finger = [&](int side, double spread) {
            return ScreenPoint{middle.x + side * dx * spread, middle.y + side * dy * spread};
        };
        // The whole path is checked before anything is written, so falling back to a drag leaves
        // no half pinch behind. The loop below must use the same spreads, or the check no longer
        // covers what is played.
        for (int i = 0; i <= frames; ++i)
        {
            const double spread = from + (to - from) * i / frames;
            for (int side : {-1, 1})
            {
                const ScreenPoint p = finger(side, spread);
                if (!Allowed(p) || p.x < 0 || p.x > 480 || p.y < 0 || p.y > 320)
                    return Drag(frame, frames);
            }
        }
        const int first = m_Finger, second = m_Finger + 1;
        for (int i = 0; i <= frames; ++i)
        {
            const double spread = from + (to - from) * i / frames;
            const char* phase = i == 0 ? "began" : i == frames ? "ended" : "moved";
            // Touch reads m_Finger, so it is switched between the two for every event and left
            // past both afterwards.
            m_Finger = first;
            Touch(frame + i, phase, finger(-1, spread));
            m_Finger = second;
            Touch(frame + i, phase, finger(1, spread));
        }
        m_Finger = second + 1;
        return frame + frames + 1;
    }

    // The device tilted from one way to another over the frames, while the next gestures go on
    // (after the sweep before, if it has not ended).
    int Sweep(int frame, int frames)
    {
        // Keeps sweeps from overlapping, so a frame gets at most one tilt: one of 50 frames from
        // 200 fills 200 to 250, and another drawn at 210 starts at 251.
        const int start = std::max(frame, m_SweepEnd);
        m_SweepEnd = start + frames + 1;
        const double fromX = Uniform(-1, 1), fromY = Uniform(-1, 1), toX = Uniform(-1, 1), toY = Uniform(-1, 1);
        for (int i = 0; i <= frames; ++i)
        {
            const double t = double(i) / frames;
            std::ostringstream line;
            line.precision(4);
            line << start + i << " accelerate " << fromX + (toX - fromX) * t << ' ' << fromY + (toY - fromY) * t << " -0.9";
            m_Lines.emplace_back(start + i, line.str());
        }
        // Counts from the gesture's frame, not from the sweep's start or end, so touches fall
        // while the device tilts.
        return frame + 1;
    }

    std::mt19937 m_Random;
    int m_Frames;
    int m_Finger = 1;
    int m_SweepEnd = 0;
    std::vector<std::pair<int, std::string>> m_Lines; // the frame and the whole line
};
} // namespace

std::string SoakScript(uint32_t seed, int frames)
{
    // A fresh writer for each call makes the text depend on the arguments alone. The length
    // affects no draw, so a longer script of the same seed begins with all the events of a shorter
    // one.
    return SoakWriter(seed, frames).Script();
}
