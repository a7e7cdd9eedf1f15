// What a script is handed at a trigger's first contact exists before it: the collider's
// wrapper, its game object's wrapper and name, and the type object the runtime needs to call a
// message with an argument. So that frame makes no managed object, and each wrapper is the one
// scripts get later.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct FrameRecord
{
    long frame = 0, allocations = 0, logLines = 0;
};

// The frame, managed allocations and log lines of each line of a --frame-stats file.
std::vector<FrameRecord> ReadFrameStats(const std::string& path)
{
    std::vector<FrameRecord> frames;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        long values[12] = {};
        for (long& value : values)
            fields >> value;
        if (fields.fail())
            break;
        frames.push_back({values[0], values[10], values[11]});
    }
    return frames;
}

// How the trigger's level is reached: as the run's first level, by a level load from a first
// level, or by an additive load beside it.
struct Arrival
{
    const char* name;
    std::vector<std::string> levels;
    const char* hostKept;
};

void PrintTo(const Arrival& arrival, std::ostream* out)
{
    *out << arrival.name;
}

class PlayerRunFirstContact : public testing::TestWithParam<Arrival>
{
};
} // namespace

// A ball falls through a trigger that carries no script. Its handler keeps the collider, reads
// its game object, name, and a script of the level no object carries, and logs nothing; ten
// frames later it logs what it kept. The contact's frame makes no managed object, the kept
// collider and game object are those GameObject.Find gives, a rename reads at once, and the
// destroyed trigger compares null.
TEST_P(PlayerRunFirstContact, ATriggersFirstContactMakesNoManagedObjectAndHandsTheWrappersScriptsGetLater)
{
    const Arrival& arrival = GetParam();
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/FirstContact/Levels", arrival.levels, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const std::string stats = folder.Path() + "/stats.txt";
    const CommandRun run = bundle.Run(90, "--frame-stats '" + stats + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;

    std::smatch match;
    const std::regex kept("FirstContact started at frame [0-9]+ touched at frame ([0-9]+) logged at frame ([0-9]+) "
                          "name Gate same collider True same object True found unused False touches 1 host kept " +
                          std::string(arrival.hostKept));
    ASSERT_TRUE(std::regex_search(run.output, match, kept)) << run.output;
    const long contact = std::stol(match[1].str()), logged = std::stol(match[2].str());
    EXPECT_EQ(logged, contact + 10);
    EXPECT_NE(run.output.find("FirstContact renamed Renamed Renamed"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("FirstContact destroyed True True"), std::string::npos) << run.output;

    // The script's frame count and the statistics' frame index differ by a constant: the
    // first frame that logs after the contact is the one that logged the line above.
    const std::vector<FrameRecord> frames = ReadFrameStats(stats);
    ASSERT_EQ(frames.size(), 90u);
    long loggedIndex = -1;
    for (const FrameRecord& f : frames)
        if (f.logLines > 0 && f.frame > 1)
        {
            loggedIndex = f.frame;
            break;
        }
    ASSERT_GE(loggedIndex, 10) << "no frame logged the kept values";
    const long contactIndex = loggedIndex - (logged - contact);
    const FrameRecord& first = frames[size_t(contactIndex)];
    EXPECT_EQ(first.logLines, 0) << "the contact's frame " << contactIndex << " logs nothing";
    EXPECT_EQ(first.allocations, 0) << "managed objects made in the contact's frame " << contactIndex;
    // The frames between the contact and the log make nothing either.
    for (long k = contactIndex; k < loggedIndex; ++k)
        EXPECT_EQ(frames[size_t(k)].allocations, 0) << "frame " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, PlayerRunFirstContact,
    testing::Values(Arrival{"FirstLevel", {"FirstContact.json"}, "False"},
                    Arrival{"LevelLoad", {"FirstContactLoads.json", "FirstContact.json"}, "False"},
                    Arrival{"AdditiveLoad", {"FirstContactAdds.json", "FirstContact.json"}, "True"}),
    [](const testing::TestParamInfo<Arrival>& info) { return std::string(info.param.name); });
