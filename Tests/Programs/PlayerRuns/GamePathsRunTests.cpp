// The game's other paths through the default bundle, played headless from its menu at 30
// frames per second with touches at the landscape screen's pixels (the window point of the
// pixel (x, y) is (y, x)): game over and retry, practice, the pause menu, the back button and
// button controls from the options.
// The player reports each level it switches to.
#include "GameRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Where the menus' items and the display's buttons are on the 480 x 320 screen: the menus'
// cameras stand 10 before their items with a vertical view of 60 degrees (27.71 pixels a unit).
struct ScreenPoint
{
    float x, y;
};
const float kUnit = 160.0f / 5.7735027f;
const ScreenPoint kPlay = {240, 160 + 1.2f * kUnit}, kPractice = {240, 160 - 0.4f * kUnit}, kOptions = {240, 160 - 2.0f * kUnit};
// The options' button-controls item, and the way back below it (also the level select's).
const ScreenPoint kButtonControls = {240, 160 + 0.8f * kUnit}, kBack = {240, 160 - 3.6f * kUnit};
ScreenPoint LevelItem(int level) { return {240 + (-5 + 2.5f * float((level - 1) % 5)) * kUnit, 160 + (level <= 5 ? 1.5f : -1.0f) * kUnit}; }
// Game over's retry, above its menu item; level done's next level stands there too.
const ScreenPoint kRetry = {240, 160 + 0.8f * kUnit}, kNext = kRetry;
// The display in touch mode: the start button (0.84, 0.03) of the screen, 64 pixels square; the
// pause button 56 in from the top right corner, 48 square.
const ScreenPoint kStart = {0.84f * 480 + 32, 0.03f * 320 + 32}, kPause = {480 - 56 + 24, 320 - 56 + 24};
// The pause menu's resume item, 2.25 right of and 1.4 above its middle, which stands 15 before
// the camera (here looking straight ahead in the follow view).
const ScreenPoint kResume = {240 + 2.25f * 160.0f / (15 * 0.57735027f), 160 + 1.4f * 160.0f / (15 * 0.57735027f)};

// The chapter's solutions tap their level's item at frame 30: the level loads after frame 70.
const int kSolutionLevelLoad = 70;

class Script
{
public:
    Script& Tap(int frame, ScreenPoint at)
    {
        Line(frame, "began", at);
        Line(frame + 1, "ended", at);
        return *this;
    }
    Script& Press(int frame, ScreenPoint at, int held)
    {
        Line(frame, "began", at);
        Line(frame + 1, "moved", at);
        Line(frame + held, "ended", at);
        return *this;
    }
    // The device tilted fully right (the tilt is the negated y of the accelerometer).
    Script& TiltRight(int first, int last)
    {
        for (int frame = first; frame < last; ++frame)
            m_Text << frame << " accelerate 0 -0.9 -0.9\n";
        return *this;
    }
    // The device laid flat again.
    Script& Level(int frame)
    {
        m_Text << frame << " accelerate 0 0 -0.9\n";
        return *this;
    }
    // A level's part of a solution (its lines from the frame the level loads in the solution
    // on), moved to a level loaded at the frame, and cut before the frame it ends at.
    Script& LevelPart(const std::string& solution, int loadedAt, int endAt)
    {
        for (const ScriptLine& line : ParseScriptLines(solution))
            if (line.frame >= kSolutionLevelLoad && line.frame - kSolutionLevelLoad + loadedAt < endAt)
                m_Text << line.frame - kSolutionLevelLoad + loadedAt << ' ' << line.event << '\n';
        return *this;
    }
    Script& Key(int frame, const char* key)
    {
        m_Text << frame << " key " << key << " down\n" << frame + 2 << " key " << key << " up\n";
        return *this;
    }
    std::string Text() const { return m_Text.str(); }

private:
    // One finger at a time: the taps never overlap.
    void Line(int frame, const char* phase, ScreenPoint at)
    {
        m_Text << frame << " touch 1 " << phase << ' ' << at.y << ' ' << at.x << '\n';
    }
    std::ostringstream m_Text;
};

// The output from the report of the visit'th switch to the level on, up to the next switch.
std::string Visit(const std::string& output, const std::string& level, int visit)
{
    size_t at = 0;
    for (int i = 0; i < visit; ++i)
    {
        at = output.find("\"" + level + "\" at frame", at);
        if (at == std::string::npos)
            return "";
        ++at;
    }
    const size_t end = output.find("\" at frame", output.find('\n', at));
    return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Play, then a level's item: the level loads 1.25 s after the release in frame 31.
Script FromTheMenu(int level)
{
    Script script;
    script.Tap(10, kPlay).Tap(30, LevelItem(level));
    return script;
}
} // namespace

// Level 3's throw without its set-up, steered right, falls into the pit's hazard. Three falls
// end the game; retry brings the level back with three tries: two falls restart it and the
// third ends it again. Start is tapped every 2 s (ignored in flight and while an attempt
// ends), and retry's place 1 s after each (nothing there in the level).
TEST(GamePathsRun, ThreeFallsEndTheGameAndRetryBringsTheLevelBackWithThreeTries)
{
    Script script = FromTheMenu(3);
    for (int frame = 189; frame < 1500; frame += 60)
        script.Tap(frame, kStart).Tap(frame + 30, kRetry);
    script.TiltRight(160, 1500);
    const KeptGameRun kept;
    const CommandRun run = kept.Run(script.Text(), 1500);
    ExpectCleanRun(run);
    const std::vector<std::string> levels = ReportedLevels(run.output);
    ASSERT_GE(levels.size(), 6u) << run.output;
    EXPECT_EQ(std::vector<std::string>(levels.begin(), levels.begin() + 6),
              (std::vector<std::string>{"Menu", "LevelSelect", "Level03", "GameOver", "Level03", "GameOver"}))
        << run.output;
    for (int visit : {1, 2})
        EXPECT_EQ(CountOccurrences(Visit(run.output, "Level03", visit), "LevelController: the attempt failed"), 2u)
            << visit << run.output;
}

// Level 8 with a fall into its gap first (a try lost), then its solution; level done's next
// level twice, with the solutions of levels 9 and 10: the tries go on from level to level, and
// level 10's exit loads the menu with them reset, so level 1 chosen from there starts with three.
// Each solution is moved to a load frame 3k frames after its own, which keeps its frames in
// step with the 50 Hz physics; before each level the device is laid flat.
TEST(GamePathsRun, TheLastLevelsExitLoadsTheMenuWithTheTriesReset)
{
    const std::string chapter = TOLVU_PLAYER_RUNS_CONTENT "/Game/";
    // The fall: start, then fully right over the gap; the attempt ends 2 s after the hazard.
    Script script = FromTheMenu(8);
    script.Tap(199, kStart).TiltRight(235, 331).Level(331);
    // Each level gets about 600 frames (its solution exits within them); next level's release
    // loads the next level in the frame after it.
    const int level8 = kSolutionLevelLoad + 240, level9 = level8 + 531, level10 = level9 + 603;
    script.LevelPart(ReadScriptFile(chapter + "Level08.input"), level8, level9 - 2);
    script.Level(level9 - 2).Tap(level9 - 2, kNext).LevelPart(ReadScriptFile(chapter + "Level09.input"), level9, level10 - 2);
    script.Level(level10 - 2).Tap(level10 - 2, kNext).LevelPart(ReadScriptFile(chapter + "Level10.input"), level10, level10 + 600);
    script.Tap(level10 + 600, kPlay).Tap(level10 + 620, LevelItem(1));
    const KeptGameRun kept;
    const CommandRun run = kept.Run(script.Text(), level10 + 700);
    ExpectCleanRun(run);
    EXPECT_EQ(ReportedLevels(run.output),
              (std::vector<std::string>{"Menu", "LevelSelect", "Level08", "LevelDone", "Level09", "LevelDone", "Level10", "Menu",
                                        "LevelSelect", "Level01"}))
        << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "LevelController: the attempt failed"), 1u) << run.output;
    // A level's start logs its tries before the report of its switch.
    EXPECT_EQ(FindInOrder(run.output, {"LevelController: 3 tries left", "\"Level08\" at frame", "LevelController: the attempt failed",
                                       "LevelController: the exit is reached with 2 tries left", "\"LevelDone\" at frame",
                                       "LevelController: 2 tries left", "\"Level09\" at frame",
                                       "LevelController: the exit is reached with 2 tries left", "\"LevelDone\" at frame",
                                       "LevelController: 2 tries left", "\"Level10\" at frame",
                                       "LevelController: the exit is reached with 2 tries left", "\"Menu\" at frame",
                                       "LevelController: 3 tries left", "\"Level01\" at frame"}),
              "")
        << run.output;
}

// Practice's exit restarts the attempt in place: two throws into it, no level switch.
TEST(GamePathsRun, PracticesExitRestartsTheAttemptWithoutLeavingTheLevel)
{
    Script script;
    script.Tap(10, kPractice);
    for (int frame = 130; frame < 600; frame += 60)
        script.Tap(frame, kStart);
    const KeptGameRun kept;
    const CommandRun run = kept.Run(script.Text(), 600);
    ExpectCleanRun(run);
    EXPECT_EQ(ReportedLevels(run.output), (std::vector<std::string>{"Menu", "Practice"})) << run.output;
    EXPECT_GE(CountOccurrences(run.output, "LevelController: the attempt failed"), 2u) << run.output;
}

// The pause button halts level 1 under one pause menu; resume after its 2.5 s of deafness, and
// the level goes on: start throws the actor into the exit.
TEST(GamePathsRun, ThePauseMenuResumesTheLevelWhichGoesOnToItsExit)
{
    Script script = FromTheMenu(1);
    script.Press(250, kPause, 3).Tap(340, kResume).Tap(380, kStart);
    const KeptGameRun kept;
    const CommandRun run = kept.Run(script.Text(), 700);
    ExpectCleanRun(run);
    EXPECT_EQ(ReportedLevels(run.output), (std::vector<std::string>{"Menu", "LevelSelect", "Level01", "LevelDone"}))
        << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "PauseMenu: the level is paused"), 1u) << run.output;
}

TEST(GamePathsRun, TheBackButtonReturnsToTheMenu)
{
    Script script = FromTheMenu(1);
    script.Key(200, "escape");
    const KeptGameRun kept;
    const CommandRun run = kept.Run(script.Text(), 230);
    ExpectCleanRun(run);
    EXPECT_EQ(ReportedLevels(run.output), (std::vector<std::string>{"Menu", "LevelSelect", "Level01", "Menu"}))
        << run.output;
}

// The options switch the display to its six buttons for every later level: level 1 is then
// solved from its start button, which stands where it does in touch mode.
TEST(GamePathsRun, ButtonControlsSetInTheOptionsHoldForTheLevelThatFollows)
{
    Script script;
    script.Tap(10, kOptions).Tap(20, kButtonControls).Tap(40, kBack).Tap(60, kPlay).Tap(80, LevelItem(1)).Tap(260, kStart);
    const KeptGameRun kept;
    const CommandRun run = kept.Run(script.Text(), 400);
    ExpectCleanRun(run);
    EXPECT_EQ(ReportedLevels(run.output),
              (std::vector<std::string>{"Menu", "Options", "Menu", "LevelSelect", "Level01", "LevelDone"}))
        << run.output;
    EXPECT_NE(run.output.find("HudOverlay: button controls"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("HudOverlay: touch controls"), std::string::npos) << run.output;
}
