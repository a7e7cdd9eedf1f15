// The rope's milestone: in a level of its own (chapter 1's rope level, loaded first, with a probe
// that logs the rope and the actor) the thrown actor grabs the rope, swings with tilt, lets go at
// a scripted frame and lands in the exit, which loads LevelDone. Touches at the landscape screen's pixels (the
// window point of the pixel (x, y) is (y, x)); tilt is the negated y of the accelerometer.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace
{
using nlohmann::json;

json ReadRopeSource(const std::string& path)
{
    return json::parse(std::ifstream(path), nullptr, true, true);
}

// Level 9's objects with the probe, and the assets the menu and level 1 hold for the levels
// after them (the scripts, the display's art, the tiles' materials), as the first scene.
std::string WriteRopeLevel(const std::string& folder)
{
    const std::string scenes = TOLVU_GAME_SCENES "/";
    json level = ReadRopeSource(scenes + "Level09.json");
    level["objects"].push_back({{"id", "Probe"}, {"class", "GameObject"},
                                {"fields", {{"m_Name", "Probe"}, {"m_IsActive", 1},
                                            {"m_Component", {{4, {{"ref", "Probe/Transform"}}}, {114, {{"ref", "Probe/RopeProbe"}}}}}}}});
    level["objects"].push_back({{"id", "Probe/Transform"}, {"class", "Transform"}, {"fields", {{"m_GameObject", {{"ref", "Probe"}}}}}});
    level["objects"].push_back({{"id", "Probe/RopeProbe"}, {"class", "MonoBehaviour"},
                                {"fields", {{"m_GameObject", {{"ref", "Probe"}}}, {"m_Script", {{"ref", "RopeProbe Script"}}}}}});
    json assets = json::array();
    for (const char* scene : {"Menu.json", "Level01.json"})
    {
        const json source = ReadRopeSource(scenes + scene);
        for (const json& asset : source["assets"])
            assets.push_back(asset);
    }
    assets.push_back({{"id", "RopeProbe Script"}, {"class", "MonoScript"},
                      {"fields", {{"m_Name", "RopeProbe"}, {"m_ClassName", "RopeProbe"}, {"m_Namespace", ""},
                                  {"m_AssemblyName", "Assembly-CSharp.dll"}}}});
    level["assets"] = assets;
    const std::string path = folder + "/Rope.json";
    std::ofstream(path) << level.dump();
    return path;
}

struct RopeState
{
    bool attached = false, kinematic = false, copy = false;
    int link = -1;
    double linkX = 0, linkY = 0, linkSpeedX = 0, actorX = 0, actorY = 0;
};

std::map<int, RopeState> RopeStates(const std::string& output)
{
    std::map<int, RopeState> states;
    const std::regex line("RopeProbe ([0-9]+): attached (True|False) link (-?[0-9]+) at (\\S+) (\\S+) moving (\\S+) actor (\\S+) "
                          "(\\S+) kinematic (True|False) copy (True|False)\n");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
    {
        const std::smatch& m = *it;
        RopeState& s = states[std::stoi(m[1].str())];
        s.attached = m[2] == "True";
        s.link = std::stoi(m[3].str());
        s.linkX = std::stod(m[4].str());
        s.linkY = std::stod(m[5].str());
        s.linkSpeedX = std::stod(m[6].str());
        s.actorX = std::stod(m[7].str());
        s.actorY = std::stod(m[8].str());
        s.kinematic = m[9] == "True";
        s.copy = m[10] == "True";
    }
    return states;
}

// The start button and the action button are one: (0.84, 0.03) of the screen, 64 pixels.
const char* const kButton = "42 435";
const int kStart = 129, kGrab = 220, kLetGo = 245;

// Start, tilt 0.3 right in flight, hold the button as the hand passes the rope; while hanging
// tilt right by swingTilt; let go, then tilt 0.5 right onto the exit ledge.
std::string RopeScript(double swingTilt)
{
    std::ostringstream script;
    script << kStart << " touch 1 began " << kButton << '\n' << kStart + 1 << " touch 1 ended " << kButton << '\n';
    for (int frame = 165; frame < kGrab; ++frame)
        script << frame << " accelerate 0 -0.3 -0.9\n";
    script << kGrab << " touch 3 began " << kButton << '\n';
    for (int frame = kGrab; frame < kLetGo; ++frame)
        script << frame << " accelerate 0 " << -swingTilt << " -0.9\n";
    script << kLetGo << " touch 3 ended " << kButton << '\n';
    for (int frame = kLetGo; frame < kLetGo + 84; ++frame)
        script << frame << " accelerate 0 -0.5 -0.9\n";
    return script.str();
}
} // namespace

TEST(GameRopeRun, TheThrownActorGrabsTheRopeSwingsWithTiltLetsGoAndLandsInTheExit)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder / "run");
    ASSERT_EQ(bundle.BuildGame(TOLVU_GAME_SCENES, {{WriteRopeLevel(folder.Path()), "Rope"}, {TOLVU_GAME_SCENES "/LevelDone.json", "LevelDone"}},
                               TOLVU_GAME_RUNS_SCRIPTS),
              "");
    CommandRun runs[2];
    const double swingTilts[2] = {0.9, 0.3};
    for (int i = 0; i < 2; ++i)
    {
        const std::string input = folder / ("input" + std::to_string(i) + ".txt");
        WriteFileBytes(input, RopeScript(swingTilts[i]));
        runs[i] = bundle.Run(420, "--report-levels --input '" + input + "'");
        EXPECT_EQ(runs[i].status, 0) << runs[i].output;
        EXPECT_EQ(runs[i].output.find("Exception"), std::string::npos) << runs[i].output;
    }
    const CommandRun& run = runs[0];
    const std::map<int, RopeState> states = RopeStates(run.output);
    // The press grabs: the rope holds the actor, beside its hanging copy, from the grab's frame
    // to the frame before the let-go's; from the frame after the grab (the rope's next step) the
    // actor is kinematic, 3 below the held link (the grip).
    for (int frame = kGrab - 5; frame <= kLetGo + 1; ++frame)
    {
        SCOPED_TRACE(frame);
        ASSERT_EQ(states.count(frame), 1u) << run.output;
        const RopeState& s = states.at(frame);
        const bool holding = frame >= kGrab && frame < kLetGo;
        EXPECT_EQ(s.attached, holding);
        EXPECT_EQ(s.copy, holding);
        EXPECT_EQ(s.kinematic, holding && frame > kGrab);
        if (holding && frame > kGrab)
        {
            EXPECT_NEAR(s.actorX, s.linkX, 0.01);
            EXPECT_NEAR(s.actorY, s.linkY - 3, 0.01);
        }
    }
    // The tilt swings the rope: the held link moves right faster under the full tilt than under
    // the flight's 0.3, and lets the actor go at the let-go's frame.
    const std::map<int, RopeState> gentle = RopeStates(runs[1].output);
    ASSERT_EQ(gentle.count(kLetGo - 1), 1u) << runs[1].output;
    EXPECT_GT(states.at(kLetGo - 1).linkSpeedX, gentle.at(kLetGo - 1).linkSpeedX + 1) << run.output << runs[1].output;
    // Flying off with the swing, the actor lands in the exit, which loads LevelDone.
    EXPECT_EQ(FindInOrder(run.output, {"level 0 \"Rope\" at frame 0", "LevelController: the exit is reached",
                                       "\"LevelDone\" at frame"}),
              "")
        << run.output;
}
