// The GUI's events and the mouse-event dispatcher in player runs: taps of the input script
// become GUI events that a behaviour's OnGUI sees after a layout pass, and mouse messages on
// the objects under the pointer, found by each camera's physics ray.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
// The level: a camera at the origin looking along z (field of view 60 over 320 x 480) with
// the GUI logger and the blocker; "Left" and "Right" boxes fill the halves of the view at
// z = 10, "Doomed" sits in front of Right under window point (280, 440), and "Shield" on
// layer 2 covers the left half in front of Left at z = 5. Window point (100, 120) is over Left
// (and Shield), (220, 120) over Right.
class GUIEventsRun : public ::testing::Test
{
protected:
    CommandRun Run(const std::string& script, int frames)
    {
        PlayerBundle bundle(m_Folder.Path());
        EXPECT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/GUIEvents/Levels", {"Taps.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
                  "");
        const std::filesystem::path input = bundle.Root() / "input.txt";
        std::ofstream(input) << script;
        CommandRun run = bundle.Run(frames, "--input '" + input.string() + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
        return run;
    }

    // The mouse messages by frame: "<object> <message>" in the order they came.
    static std::map<int, std::vector<std::string>> MouseMessages(const std::string& output)
    {
        std::map<int, std::vector<std::string>> frames;
        const std::regex line("GUIEventsMouseTarget frame ([0-9]+) (\\w+) (\\w+)");
        for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
            frames[std::stoi((*it)[1])].push_back((*it)[2].str() + " " + (*it)[3].str());
        return frames;
    }

    TemporaryFolder m_Folder;
};

using Messages = std::vector<std::string>;
} // namespace

// A tap at window point (100, 120) on frames 10 and 11: the OnGUI sees a layout pass before
// each event, the press and the release at (100, 120) with y from the top, then a repaint;
// the box under the tap hears the dispatcher's press and release.
TEST_F(GUIEventsRun, ATapReachesOnGUIAfterALayoutPassAndTheObjectUnderIt)
{
    const CommandRun run = Run("10 touch 1 began 100 120\n11 touch 1 ended 100 120\n", 16);
    std::vector<std::string> events;
    const std::regex line("GUIEventsLogger frame [0-9]+ (\\w+) at ([-0-9.]+) ([-0-9.]+)");
    for (std::sregex_iterator it(run.output.begin(), run.output.end(), line), end; it != end; ++it)
    {
        const std::string type = (*it)[1];
        events.push_back(type == "Layout" || type == "Repaint" ? type : type + " " + (*it)[2].str() + " " + (*it)[3].str());
    }
    // Every event but the repaint follows its own layout pass.
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i] != "Layout" && events[i] != "Repaint")
        {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(events[i - 1], "Layout") << events[i];
        }
    std::vector<std::string> interesting;
    for (const std::string& e : events)
        if (e.rfind("MouseDown", 0) == 0 || e.rfind("MouseUp", 0) == 0 || e == "Repaint")
            interesting.push_back(e);
    EXPECT_EQ(interesting, (std::vector<std::string>{"Repaint", "MouseDown 100 120", "Repaint", "MouseUp 100 120",
                                                     "Repaint"}))
        << run.output;

    std::vector<std::string> presses;
    for (const auto& [frame, messages] : MouseMessages(run.output))
        for (const std::string& m : messages)
            if (m.find("OnMouseDown") != std::string::npos || m.find("OnMouseUp") != std::string::npos)
                presses.push_back(m);
    EXPECT_EQ(presses, (std::vector<std::string>{"Left OnMouseDown", "Left OnMouseUp"})) << run.output;
}

// Pressed on Left and released over Right: Left hears the press, a drag every frame while held
// wherever the pointer is, and the release; hovering moves from Left to Right. While the GUI
// claims the mouse nothing is under the pointer: the held drag goes on, the hover ends and no
// new hover begins. Layer 2 is never hit, and a target destroyed while held hears nothing more.
TEST_F(GUIEventsRun, TheDispatcherFollowsPressesDragsAndHovers)
{
    const CommandRun run = Run("10 touch 1 began 100 120\n"
                               "11 touch 1 moved 220 120\n"
                               "12 touch 1 ended 220 120\n"
                               "20 touch 2 began 100 120\n"
                               "21 accelerate 1 0 0\n"
                               "23 touch 2 moved 220 120\n"
                               "24 accelerate 0 0 -1\n"
                               "26 touch 2 ended 220 120\n"
                               "30 touch 3 began 280 440\n"
                               "33 touch 3 ended 280 440\n",
                               36);
    std::map<int, Messages> frames = MouseMessages(run.output);
    // The frame of the first press is input frame 10.
    int first = -1;
    for (const auto& [frame, messages] : frames)
        if (first < 0 && !messages.empty() && messages[0] == "Left OnMouseDown")
            first = frame;
    ASSERT_GE(first, 0) << run.output;
    auto at = [&](int inputFrame) { return frames[first + inputFrame - 10]; };

    // Before any touch the pointer rests at the bottom left corner, over Left.
    EXPECT_EQ(frames.begin()->second, (Messages{"Left OnMouseEnter", "Left OnMouseOver"}));
    EXPECT_EQ(at(10), (Messages{"Left OnMouseDown", "Left OnMouseDrag", "Left OnMouseOver"}));
    EXPECT_EQ(at(11), (Messages{"Left OnMouseDrag", "Left OnMouseExit", "Right OnMouseEnter", "Right OnMouseOver"}));
    EXPECT_EQ(at(12), (Messages{"Left OnMouseUp", "Right OnMouseOver"}));
    EXPECT_EQ(at(13), (Messages{"Right OnMouseOver"}));

    EXPECT_EQ(at(20), (Messages{"Left OnMouseDown", "Left OnMouseDrag", "Right OnMouseExit", "Left OnMouseEnter",
                                "Left OnMouseOver"}));
    EXPECT_EQ(at(21), (Messages{"Left OnMouseDrag", "Left OnMouseOver"})) << "claimed by this frame's repaint";
    EXPECT_EQ(at(22), (Messages{"Left OnMouseDrag", "Left OnMouseExit"}));
    EXPECT_EQ(at(23), (Messages{"Left OnMouseDrag"}));
    EXPECT_EQ(at(24), (Messages{"Left OnMouseDrag"}));
    EXPECT_EQ(at(25), (Messages{"Left OnMouseDrag", "Right OnMouseEnter", "Right OnMouseOver"}));
    EXPECT_EQ(at(26), (Messages{"Left OnMouseUp", "Right OnMouseOver"}));

    EXPECT_EQ(at(30), (Messages{"Doomed OnMouseDown", "Doomed OnMouseDrag", "Right OnMouseExit", "Doomed OnMouseEnter",
                                "Doomed OnMouseOver", "Doomed destroyed"}));
    // The pointer now finds Right behind the destroyed box; the held button stays with Doomed.
    EXPECT_EQ(at(31), (Messages{"Right OnMouseEnter", "Right OnMouseOver"}));
    EXPECT_EQ(at(33), (Messages{"Right OnMouseOver"}));

    for (const auto& [frame, messages] : frames)
        for (const std::string& m : messages)
        {
            EXPECT_EQ(m.find("Shield"), std::string::npos) << frame;
            EXPECT_NE(m, "Right OnMouseDown");
            EXPECT_NE(m, "Right OnMouseUp");
        }
}
