// Tweens run in the player: launched by a level's script, stepped each frame, looping, and
// reporting their progress by messages.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// One watcher line: an object's state after a frame.
struct Frame
{
    int frame = 0;
    float x = 0, y = 0, z = 0, scale = 0;
    int tweens = 0;
    std::string rest;
};

std::map<std::string, std::vector<Frame>> ReadFrames(const std::string& output)
{
    std::map<std::string, std::vector<Frame>> frames;
    const std::regex line(R"((\w+) frame (\d+) x (\S+) y (\S+) z (\S+) scale (\S+) tweens (\d+)(.*))");
    std::istringstream text(output);
    for (std::string row; std::getline(text, row);)
    {
        std::smatch m;
        if (!std::regex_search(row, m, line))
            continue;
        Frame f;
        f.frame = std::stoi(m[2]);
        f.x = std::stof(m[3]);
        f.y = std::stof(m[4]);
        f.z = std::stof(m[5]);
        f.scale = std::stof(m[6]);
        f.tweens = std::stoi(m[7]);
        f.rest = m[8];
        frames[m[1]].push_back(f);
    }
    return frames;
}

double ExpoOut(double start, double end, double t)
{
    return (end - start) * (1 - std::pow(2.0, -10 * t)) + start;
}

// How many times the object logged that message.
size_t CountMessages(const std::string& output, const std::string& object, const std::string& message)
{
    const std::regex line(object + " frame \\d+ " + message + "\n");
    return size_t(std::distance(std::sregex_iterator(output.begin(), output.end(), line), std::sregex_iterator()));
}

float ProgressOf(const Frame& f)
{
    std::smatch m;
    const std::regex progress(R"(progress (\S+))");
    return std::regex_search(f.rest, m, progress) ? std::stof(m[1]) : NAN;
}

class PlayerRunTweens : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Folder = new TemporaryFolder();
        PlayerBundle bundle(s_Folder->Path());
        s_Built = bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Tweens/Levels", {"Tweens.json"}, TOLVU_PLAYER_RUNS_SCRIPTS);
        if (s_Built.empty())
            s_Run = new CommandRun(bundle.Run(75));
    }

    static void TearDownTestSuite()
    {
        delete s_Run;
        delete s_Folder;
    }

    void SetUp() override
    {
        ASSERT_EQ(s_Built, "");
        ASSERT_EQ(s_Run->status, 0) << s_Run->output;
        m_Frames = ReadFrames(s_Run->output);
    }

    const std::string& Output() const { return s_Run->output; }

    static TemporaryFolder* s_Folder;
    static std::string s_Built;
    static CommandRun* s_Run;
    std::map<std::string, std::vector<Frame>> m_Frames;
};

TemporaryFolder* PlayerRunTweens::s_Folder = nullptr;
std::string PlayerRunTweens::s_Built;
CommandRun* PlayerRunTweens::s_Run = nullptr;
}

std::vector<std::string> TablesOf(const Frame& f)
{
    std::vector<std::string> tables;
    const std::regex table(R"(\[(\w+) (on|off) progress \S+ time \S+ table (-?\d+)\])");
    for (std::sregex_iterator it(f.rest.begin(), f.rest.end(), table), end; it != end; ++it)
        tables.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
    return tables;
}

// A move from 0 to 10 with ExpoOut: each frame writes ExpoOut(0, 10, the progress the
// previous frame reached); the frame after the progress passes 1 writes exactly 10 and
// removes the tween. Answers the index of that frame (0 when it never came).
size_t ExpectExpoOutMoveToTen(const std::vector<Frame>& move)
{
    float previous = 0;
    size_t finished = 0;
    for (size_t i = 0; i < move.size() && !finished; ++i)
    {
        const Frame& f = move[i];
        EXPECT_EQ(f.tweens, 1) << "frame " << f.frame;
        EXPECT_NEAR(f.x, ExpoOut(0, 10, previous), 2e-5) << "frame " << f.frame;
        previous = ProgressOf(f);
        if (previous >= 1)
            finished = i + 1;
    }
    EXPECT_NE(finished, 0u) << "the progress never reached 1";
    if (!finished || finished >= move.size())
    {
        ADD_FAILURE() << "the move did not finish within the run";
        return 0;
    }
    EXPECT_EQ(move[finished].x, 10.0f) << "frame " << move[finished].frame;
    for (size_t i = finished; i < move.size(); ++i)
    {
        EXPECT_EQ(move[i].tweens, 0) << "frame " << move[i].frame;
        EXPECT_EQ(move[i].x, 10.0f) << "frame " << move[i].frame;
    }
    return finished;
}

// The milestone: a move to (10, 0, 0) over 1 s follows ExpoOut and lands exactly on 10; the
// start, update and complete messages come in order.
TEST_F(PlayerRunTweens, AMoveToTenOverOneSecondFollowsExpoOutAndEndsExactlyOnTen)
{
    const std::vector<Frame>& move = m_Frames["Move"];
    ASSERT_GT(move.size(), 40u) << Output();
    const size_t finished = ExpectExpoOutMoveToTen(move);
    ASSERT_NE(finished, 0u);
    EXPECT_EQ(CountOccurrences(Output(), "Move frame 1 start"), 1u);
    EXPECT_EQ(CountOccurrences(Output(), "Move frame " + std::to_string(move[finished].frame) + " complete"), 1u);
    EXPECT_EQ(CountMessages(Output(), "Move", "complete"), 1u);
    EXPECT_EQ(FindInOrder(Output(), {"Move frame 1 start", "Move frame 1 update", "Move frame 2 update",
                                     "Move frame " + std::to_string(move[finished - 1].frame) + " update",
                                     "Move frame " + std::to_string(move[finished].frame) + " complete"}),
              "");
}

// The public short form launches the same move: the same positions frame by frame.
TEST_F(PlayerRunTweens, PositionTweenToLaunchesTheSameMove)
{
    const std::vector<Frame>& launched = m_Frames["Launched"];
    ASSERT_GT(launched.size(), 40u) << Output();
    EXPECT_NE(ExpectExpoOutMoveToTen(launched), 0u);
    const std::vector<Frame>& move = m_Frames["Move"];
    ASSERT_EQ(launched.size(), move.size());
    for (size_t i = 0; i < move.size(); ++i)
        EXPECT_EQ(launched[i].x, move[i].x) << "frame " << move[i].frame;
}

// Duration 0 writes the start at the first step and the end at the next frame.
TEST_F(PlayerRunTweens, NoDurationEndsAtTheEndValueTheNextFrame)
{
    const std::vector<Frame>& instant = m_Frames["Instant"];
    ASSERT_GT(instant.size(), 3u);
    EXPECT_EQ(instant[0].x, 0.0f);
    EXPECT_EQ(instant[1].x, 4.0f);
    EXPECT_EQ(instant[1].tweens, 0);
}

// Two launches in one frame keep their own tables; an equal launch while one runs is dropped,
// a differing one of the same kind and mode replaces the running one.
TEST_F(PlayerRunTweens, LaunchesOnOneObjectKeepTheirTablesAndDuplicatesResolve)
{
    const std::vector<Frame>& pair = m_Frames["Pair"];
    ASSERT_GT(pair.size(), 8u);
    const std::vector<std::string> first = TablesOf(pair[0]);
    ASSERT_EQ(first.size(), 2u) << pair[0].rest;
    EXPECT_EQ(first[0].rfind("move on ", 0), 0u);
    EXPECT_EQ(first[1].rfind("scale on ", 0), 0u);
    EXPECT_NE(first[0].substr(first[0].rfind(' ')), first[1].substr(first[1].rfind(' ')));
    const Frame& after = pair[6];
    const std::vector<std::string> later = TablesOf(after);
    ASSERT_EQ(later.size(), 2u) << after.rest;
    EXPECT_EQ(later[0], first[0]) << "the running move stays, the equal new one is dropped";
    EXPECT_EQ(later[1].rfind("scale on ", 0), 0u);
    EXPECT_NE(later[1], first[1]) << "the differing scale replaced the running one";
}

// A restart loop rests its delay at the start value between passes, with the start and
// complete messages at every pass; a ping-pong runs back and finishes at progress 0.
TEST_F(PlayerRunTweens, LoopsRestartAfterTheirDelayAndPingPongComesBack)
{
    const std::vector<Frame>& restart = m_Frames["Restart"];
    ASSERT_GT(restart.size(), 60u);
    // 75 frames of 1/30 s: two passes, each a delay of 0.5 s and a run of 0.5 s, the third
    // still resting.
    EXPECT_EQ(CountMessages(Output(), "Restart", "start"), 2u);
    EXPECT_EQ(CountMessages(Output(), "Restart", "complete"), 2u);
    // The first delay of 0.5 s: at 30 frames a second, at least 14 frames at rest.
    for (size_t i = 0; i < 14; ++i)
        EXPECT_EQ(restart[i].y, 0.0f) << "frame " << restart[i].frame;
    float highest = 0;
    for (const Frame& f : restart)
        highest = std::max(highest, f.y);
    // The pass's end is written and, the same frame, the start again for the next pass.
    EXPECT_NEAR(highest, 2.0f, 1e-5);

    // Between the passes the object rests at its start for the delay, about 15 frames.
    const std::regex complete(R"(Restart frame (\d+) complete)"), start(R"(Restart frame (\d+) start)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(Output(), m, complete));
    const int completed = std::stoi(m[1]);
    int restarted = 0;
    for (std::sregex_iterator it(Output().begin(), Output().end(), start), end; it != end; ++it)
        if (std::stoi((*it)[1]) > completed)
        {
            restarted = std::stoi((*it)[1]);
            break;
        }
    ASSERT_GT(restarted, completed);
    EXPECT_NEAR(restarted - completed, 15, 1);
    for (const Frame& f : restart)
        if (f.frame >= completed && f.frame < restarted)
            EXPECT_EQ(f.y, 0.0f) << "frame " << f.frame;

    const std::vector<Frame>& pingPong = m_Frames["PingPong"];
    ASSERT_GT(pingPong.size(), 40u);
    size_t out = 0;
    while (out < pingPong.size() && pingPong[out].z != 3.0f)
        ++out;
    ASSERT_LT(out, pingPong.size()) << "never reached the end";
    size_t back = out;
    while (back < pingPong.size() && !(pingPong[back].z == 0.0f && ProgressOf(pingPong[back]) == 0.0f))
        ++back;
    ASSERT_LT(back, pingPong.size()) << "never came back";
}

// A rigid body's tween runs in the fixed step and reaches its end; a kind in another letter
// case gets no step: the tween is reported with its kind and mode and removed.
TEST_F(PlayerRunTweens, ARigidBodyArrivesAndAnUnknownKindIsRemoved)
{
    const std::vector<Frame>& body = m_Frames["Body"];
    ASSERT_GT(body.size(), 20u);
    EXPECT_EQ(body.back().x, 5.0f);
    EXPECT_EQ(body.back().tweens, 0);
    EXPECT_EQ(CountOccurrences(Output(), "A tween of an unknown kind or mode, or whose set-up failed, is removed: "
                                         "kind \"Move\", mode \"to\""),
              1u);
    for (const Frame& f : m_Frames["Unknown"])
        EXPECT_EQ(f.tweens, 0) << "frame " << f.frame;
}

// At time scale 0 a real-time tween runs while a game-time one stands at its start, and a
// tween without duration (its progress not a number) ends at its start value.
TEST(PlayerRunTweensRealTime, RunsAtTimeScaleZeroWhereGameTimeStands)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Tweens/Levels", {"TweensRealTime.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const CommandRun run = bundle.Run(30);
    ASSERT_EQ(run.status, 0) << run.output;
    std::map<std::string, std::vector<Frame>> frames = ReadFrames(run.output);
    ASSERT_GT(frames["RealTime"].size(), 20u) << run.output;
    EXPECT_EQ(frames["RealTime"].back().x, 6.0f);
    EXPECT_EQ(frames["RealTime"].back().tweens, 0);
    // The launch frame's own time step was taken before the scale changed; from then on
    // the game-time tween stands.
    const std::vector<Frame>& gameTime = frames["GameTime"];
    ASSERT_GT(gameTime.size(), 20u);
    EXPECT_LT(gameTime[1].x, 0.5f);
    for (size_t i = 1; i < gameTime.size(); ++i)
    {
        EXPECT_EQ(gameTime[i].x, gameTime[1].x) << "frame " << gameTime[i].frame;
        EXPECT_EQ(gameTime[i].tweens, 1) << "frame " << gameTime[i].frame;
    }
    ASSERT_GT(frames["Stopped"].size(), 2u);
    for (const Frame& f : frames["Stopped"])
        EXPECT_EQ(f.x, 0.0f) << "frame " << f.frame;
    EXPECT_EQ(frames["Stopped"].back().tweens, 0);
}

// The frame of the first line "<object> frame N <message>", or -1.
int MessageFrame(const std::string& output, const std::string& object, const std::string& message)
{
    std::smatch m;
    const std::regex line(object + " frame (\\d+) " + message + "\n");
    return std::regex_search(output, m, line) ? std::stoi(m[1]) : -1;
}

// PauseTweens () at one frame holds every running move where it stands and stops a delay's
// wait; ResumeTweens () later lets the moves finish with their whole duration and the delay
// wait out its rest. CountTweens () counts the paused tweens.
TEST(PlayerRunTweensRegistry, PausedTweensStandStillAndFinishWithTheirWholeDurationAfterResuming)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Tweens/Levels", {"TweensRegistry.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const CommandRun run = bundle.Run(120);
    ASSERT_EQ(run.status, 0) << run.output;
    std::map<std::string, std::vector<Frame>> frames = ReadFrames(run.output);

    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.output, m, std::regex(R"(paused at frame (\d+) count (\d+) late delay (\S+))")))
        << run.output;
    const int paused = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), 6) << "the paused tweens are counted";
    const float delayLeft = std::stof(m[3]);
    ASSERT_TRUE(std::regex_search(run.output, m, std::regex(R"(resuming at frame (\d+) count (\d+))")));
    const int resumed = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), 6);

    // The control move runs 1 s from its launch at the resume: its start and complete
    // messages 30 or 31 frames apart.
    const int controlRun = MessageFrame(run.output, "Control", "complete") - MessageFrame(run.output, "Control", "start");
    EXPECT_NEAR(controlRun, 31, 1) << run.output;

    for (const char* name : {"A", "B", "C"})
    {
        const std::vector<Frame>& moved = frames[name];
        ASSERT_GT(moved.size(), size_t(resumed)) << name;
        const Frame* held = nullptr;
        for (const Frame& f : moved)
        {
            if (f.frame == paused)
                held = &f;
            if (held && f.frame > paused && f.frame < resumed)
                EXPECT_EQ(f.x, held->x) << name << " frame " << f.frame << " moved while paused";
        }
        ASSERT_NE(held, nullptr) << name;
        EXPECT_GT(held->x, 0.0f) << name;
        EXPECT_LT(held->x, 10.0f) << name;
        EXPECT_EQ(moved.back().x, 10.0f) << name;
        EXPECT_EQ(moved.back().tweens, 0) << name;
        // The whole duration ran: as long as the control's, plus the pause.
        const int ran = MessageFrame(run.output, name, "complete") - MessageFrame(run.output, name, "start");
        EXPECT_NEAR(ran, controlRun + (resumed - paused), 1) << name;
    }

    // 1 s of delay, paused part way: the rest is waited out after the resume.
    EXPECT_GT(delayLeft, 0.5f);
    EXPECT_LT(delayLeft, 1.0f);
    const int lateStart = MessageFrame(run.output, "Late", "start");
    ASSERT_GT(lateStart, resumed) << "the delayed move began while paused";
    EXPECT_NEAR(lateStart - resumed, delayLeft * 30.0f, 1.5f);
    EXPECT_EQ(frames["Late"].back().z, 4.0f);
}

// The frames of every "<object> frame N <message>" line, in order.
std::vector<int> MessageFrames(const std::string& output, const std::string& object, const std::string& message)
{
    std::vector<int> found;
    const std::regex line(object + " frame (\\d+) " + message + "\n");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        found.push_back(std::stoi((*it)[1]));
    return found;
}

// A pause shortens only the wait it interrupts: a restart loop paused during its rest waits
// out the rest of it after resuming, and one paused while it runs goes on; both then rest
// their whole delay between later passes (0.5 s and 0.2 s, at 30 frames a second).
TEST(PlayerRunTweensRegistry, LoopsPausedWhileRestingOrRunningKeepTheirDelayBetweenLaterPasses)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Tweens/Levels", {"TweensRegistry.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const CommandRun run = bundle.Run(120);
    ASSERT_EQ(run.status, 0) << run.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.output, m, std::regex(R"(paused at frame (\d+))")));
    const int paused = std::stoi(m[1]);
    ASSERT_TRUE(std::regex_search(run.output, m, std::regex(R"(resuming at frame (\d+))")));
    const int resumed = std::stoi(m[1]);

    const struct
    {
        const char* name;
        float rest;
    } loops[] = {{"Looper", 0.5f}, {"Runner", 0.2f}};
    for (const auto& loop : loops)
    {
        const std::vector<int> starts = MessageFrames(run.output, loop.name, "start");
        const std::vector<int> completes = MessageFrames(run.output, loop.name, "complete");
        ASSERT_GE(completes.size(), 2u) << loop.name << run.output;
        for (int start : starts)
            EXPECT_FALSE(start > paused && start < resumed) << loop.name << " began a pass while paused";
        // Every rest after the resume is the whole delay.
        for (size_t i = 0; i + 1 < starts.size(); ++i)
        {
            if (completes[i] <= resumed)
                continue;
            EXPECT_NEAR(starts[i + 1] - completes[i], loop.rest * 30.0f, 1.5f) << loop.name << " pass " << i + 1;
        }
    }
    // Paused 9 frames into its first rest of 15, the looper begins its first pass some 6
    // frames after the resume.
    const std::vector<int> looperStarts = MessageFrames(run.output, "Looper", "start");
    ASSERT_FALSE(looperStarts.empty());
    EXPECT_NEAR(looperStarts[0] - resumed, 15 - (paused - 1), 2) << run.output;
    // The runner was in its first pass: it ends it after the resume, the pause added to its
    // 0.5 s.
    const std::vector<int> runnerStarts = MessageFrames(run.output, "Runner", "start");
    const std::vector<int> runnerCompletes = MessageFrames(run.output, "Runner", "complete");
    ASSERT_FALSE(runnerStarts.empty());
    ASSERT_FALSE(runnerCompletes.empty());
    EXPECT_LT(runnerStarts[0], paused);
    EXPECT_NEAR(runnerCompletes[0] - runnerStarts[0], 16 + (resumed - paused), 2);
}

namespace
{
struct ColourFrame
{
    int frame = 0;
    std::vector<std::array<double, 4>> textures, materials, lights;
    double progress = NAN;  // NAN once the tween is gone
};

std::array<double, 4> ParseColour(const std::string& text)
{
    std::array<double, 4> c{};
    std::istringstream in(text);
    for (double& channel : c)
    {
        std::string part;
        std::getline(in, part, ',');
        channel = std::stod(part);
    }
    return c;
}

std::map<std::string, std::vector<ColourFrame>> ReadColourFrames(const std::string& output)
{
    std::map<std::string, std::vector<ColourFrame>> frames;
    const std::regex line(R"((Painted|Lamp|Both) frame (\d+) (.*))");
    std::istringstream text(output);
    for (std::string row; std::getline(text, row);)
    {
        std::smatch m;
        if (!std::regex_search(row, m, line))
            continue;
        ColourFrame f;
        f.frame = std::stoi(m[2]);
        std::istringstream words(m[3].str());
        for (std::string word, value; words >> word;)
        {
            if (word == "done")
                continue;
            words >> value;
            if (word == "texture")
                f.textures.push_back(ParseColour(value));
            else if (word == "material")
                f.materials.push_back(ParseColour(value));
            else if (word == "light")
                f.lights.push_back(ParseColour(value));
            else if (word == "progress")
                f.progress = std::stod(value);
        }
        frames[m[1]].push_back(f);
    }
    return frames;
}

using Colour = std::array<double, 4>;
using Shown = std::vector<Colour> ColourFrame::*;

// Each frame shows ExpoOut(start, end, the progress of the previous frame) per channel; the
// frame after the progress reaches 1 shows the end exactly, and so do the frames after it.
void ExpectExpoOutColours(const std::vector<ColourFrame>& frames, Shown shown, const std::vector<Colour>& start,
                          const std::vector<Colour>& end)
{
    double previous = 0;
    size_t finished = 0;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const ColourFrame& f = frames[i];
        const bool atEnd = previous >= 1;
        if (atEnd && !finished)
            finished = i;
        ASSERT_EQ((f.*shown).size(), start.size()) << "frame " << f.frame;
        for (size_t row = 0; row < start.size(); ++row)
            for (int channel = 0; channel < 4; ++channel)
                if (atEnd)
                    EXPECT_EQ(float((f.*shown)[row][channel]), float(end[row][channel]))
                        << "frame " << f.frame << " row " << row << " channel " << channel;
                else
                    EXPECT_NEAR((f.*shown)[row][channel], ExpoOut(start[row][channel], end[row][channel], previous), 5e-6)
                        << "frame " << f.frame << " row " << row << " channel " << channel;
        if (!atEnd)
            previous = f.progress;
    }
    EXPECT_NE(finished, 0u) << "the tween never finished";
}
}

// Colour tweens with ExpoOut: each material of a renderer eases from its own colour to the
// end (every alpha from AmountKey, not AlphaKey), a light's colour likewise, and an object
// with a GUI texture and a renderer changes only the texture; each lands exactly on its end.
TEST(PlayerRunTweenColours, RenderersMaterialsLightsAndGUITexturesEaseToTheirEnds)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Tweens/Levels", {"TweenColours.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const CommandRun run = bundle.Run(45);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::map<std::string, std::vector<ColourFrame>> frames = ReadColourFrames(run.output);
    ASSERT_EQ(frames.count("Painted"), 1u) << run.output;
    ASSERT_GE(frames.at("Painted").size(), 40u);
    const Colour blue = {0, 0, 1, 0.5};
    ExpectExpoOutColours(frames.at("Painted"), &ColourFrame::materials, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0.5, 0.5, 0.5, 1}},
                         {blue, blue, blue});
    ExpectExpoOutColours(frames.at("Lamp"), &ColourFrame::lights, {{1, 0.5, 0.25, 1}}, {{0, 1, 0.5, 1}});
    ExpectExpoOutColours(frames.at("Both"), &ColourFrame::textures, {{0.5, 0.5, 0.5, 0.5}}, {{0, 0, 0, 1}});
    for (const ColourFrame& f : frames.at("Both"))
    {
        ASSERT_EQ(f.materials.size(), 1u);
        EXPECT_EQ(f.materials[0], (Colour{0.5, 0.5, 0.5, 1})) << "frame " << f.frame;
    }
}
