// The soak: the game played headless by random touches, checking that nothing crashes and that
// memory stays flat, so that objects, dots, rope copies or pause menus cannot build up unseen.
// In the suite it runs 6000 frames (200 s of game time) from a fixed seed; scripts/soak runs the
// long form (TOLVU_SOAK_MINUTES=10: ten minutes of wall time, at least 18000 frames, from a
// new seed). TOLVU_SOAK_SEED replays a seed.
#include "GameRun.h"
#include "Runtime/Utilities/AddressSanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
// Under the address sanitizer freed blocks wait in its quarantine (256 MB) before they are
// reused, so resident memory grows whatever the game does; its leak check covers native memory
// there, and the managed heap and the live objects are still checked.
#if defined(TOLVU_ADDRESS_SANITIZER)
constexpr bool kResidentMemoryIsTheGames = false;
#else
constexpr bool kResidentMemoryIsTheGames = true;
#endif

struct MemoryReport
{
    int frame;
    bool menuLoaded;
    long long residentKilobytes, managedBytes;
    int liveObjects;
};

std::vector<MemoryReport> MemoryReports(const std::string& output)
{
    std::vector<MemoryReport> reports;
    const std::regex line("memory after frame ([0-9]+)(, scene 0 loaded)?: resident ([0-9]+) kB, managed heap ([0-9]+) "
                          "bytes, ([0-9]+) live objects\n");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        reports.push_back({std::stoi((*it)[1].str()), (*it)[2].matched, std::stoll((*it)[3].str()), std::stoll((*it)[4].str()),
                           std::stoi((*it)[5].str())});
    return reports;
}

int EnvironmentNumber(const char* name, int otherwise)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : otherwise;
}
} // namespace

TEST(GameSoak, RandomTouchesRunToTheEndWithMemoryFlat)
{
    const int minutes = EnvironmentNumber("TOLVU_SOAK_MINUTES", 0);
    const uint32_t seed = uint32_t(EnvironmentNumber("TOLVU_SOAK_SEED", minutes > 0 ? int(std::random_device()() >> 1) : 20261218));
    std::printf("soak seed %u (TOLVU_SOAK_SEED=%u replays it)\n", seed, seed);
    const KeptGameRun kept;
    int frames = 6000;
    if (minutes > 0)
    {
        // A timed warm-up sets the frames for the wall time the run is to last.
        const int warmUp = 3000;
        const auto start = std::chrono::steady_clock::now();
        const CommandRun run = kept.Run(SoakScript(seed, warmUp), warmUp);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(run.status, 0) << run.output;
        frames = std::max(minutes * 60 * 30, int(warmUp / seconds * minutes * 60));
        frames += 299 - (frames + 299) % 300; // a whole number of reports
        std::printf("soak warm-up: %d frames in %.1f s, so %d frames\n", warmUp, seconds, frames);
    }
    const auto start = std::chrono::steady_clock::now();
    const CommandRun run = kept.Run(SoakScript(seed, frames), frames, "--report-memory 300");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("soak: %d frames in %.1f s (%.0f frames a second)\n", frames, seconds, frames / seconds);
    // The last frame ran (its capture was written) and the run quit cleanly.
    ExpectCleanRun(run);
    const std::vector<MemoryReport> reports = MemoryReports(run.output);
    ASSERT_FALSE(reports.empty()) << run.output;
    EXPECT_EQ(reports.back().frame, frames - 1);
    // From the first tenth on (the second minute of ten), resident memory grows by at most
    // 5 MB in the long form and the managed heap by at most 1 MB.
    const auto from = std::find_if(reports.begin(), reports.end(), [&](const MemoryReport& r) { return r.frame >= frames / 10; });
    ASSERT_NE(from, reports.end());
    long long residentGrowth = 0, managedGrowth = 0;
    for (auto it = from; it != reports.end(); ++it)
    {
        residentGrowth = std::max(residentGrowth, it->residentKilobytes - from->residentKilobytes);
        managedGrowth = std::max(managedGrowth, it->managedBytes - from->managedBytes);
    }
    std::printf("soak: from frame %d, resident memory grew by at most %lld kB, the managed heap by %lld bytes\n", from->frame,
                residentGrowth, managedGrowth);
    // The suite's short form still visits levels and code paths for the first time after its
    // first tenth (the driver compiles their shaders, the runtime their methods), which took
    // 8-13 MB on a fast machine; 24 MB over 5400 frames still catches any leak of 4 kB a frame.
    const long long residentBudget = minutes > 0 ? 5 * 1024 : 24 * 1024;
    if (kResidentMemoryIsTheGames)
        EXPECT_LE(residentGrowth, residentBudget);
    EXPECT_LE(managedGrowth, 1 << 20);
    // From the menu's second load on, the same objects are alive at every load of it.
    std::vector<int> menuObjects;
    for (const MemoryReport& report : reports)
        if (report.menuLoaded)
            menuObjects.push_back(report.liveObjects);
    ASSERT_GE(menuObjects.size(), 3u) << run.output;
    for (size_t i = 2; i < menuObjects.size(); ++i)
        EXPECT_EQ(menuObjects[i], menuObjects[1]) << "menu load " << i + 1;
}

// The seed makes the script: the same seed the same events, another seed others; no touch falls
// on a quit item, and the events keep to the frames.
TEST(GameSoak, TheSeedMakesTheScript)
{
    EXPECT_EQ(SoakScript(7, 3000), SoakScript(7, 3000));
    EXPECT_NE(SoakScript(7, 3000), SoakScript(8, 3000));
    const std::vector<ScriptLine> lines = ParseScriptLines(SoakScript(7, 3000));
    ASSERT_GT(lines.size(), 100u);
    EXPECT_LT(lines.back().frame, 3000);
    size_t touches = 0, pinchFrames = 0, doubleTaps = 0, tilts = 0, keys = 0;
    std::map<int, int> beganAt;
    std::set<int> playTapAt;
    size_t waysBack = 0;
    for (const ScriptLine& line : lines)
    {
        double x = 0, y = 0;
        int finger = 0;
        char phase[16] = {};
        if (std::sscanf(line.event.c_str(), "touch %d %15s %lf %lf", &finger, phase, &x, &y) == 4)
        {
            ++touches;
            // Window points (y, x) of the screen pixels: the menu's quit item, 4 x 1 units at
            // (0, -3.6) from 10 units, and the pause menu's, 4 x 1 at (0, -1.8) from 15.
            const double px = y, py = x;
            if (std::string(phase) == "began" && std::abs(px - 240) < 1 && std::abs(py - (160 + 1.2 * 27.71)) < 1)
                playTapAt.insert(line.frame);
            if (px >= 240 - 55.5 && px <= 240 + 55.5 && py >= 160 - 99.8 - 14 && py <= 160 - 99.8 + 14)
            {
                // Only the way back, 6 frames after the play item.
                const int began = std::string(phase) == "began" ? line.frame : line.frame - 1;
                EXPECT_EQ(playTapAt.count(began - 6), 1u) << line.event;
                ++waysBack;
            }
            EXPECT_FALSE(px >= 240 - 37 && px <= 240 + 37 && py >= 160 - 33.3 - 9.3 && py <= 160 - 33.3 + 9.3) << line.event;
            if (std::string(phase) == "began")
                ++beganAt[line.frame];
            doubleTaps += line.event.size() > 2 && line.event.compare(line.event.size() - 2, 2, " 2") == 0;
        }
        tilts += line.event.rfind("accelerate ", 0) == 0;
        keys += line.event == "key escape down";
    }
    for (const auto& [frame, count] : beganAt)
        pinchFrames += count == 2;
    EXPECT_GT(touches, 100u);
    EXPECT_GT(pinchFrames, 0u);
    EXPECT_GT(doubleTaps, 0u);
    EXPECT_GT(tilts, 0u);
    EXPECT_GT(keys, 1u);
    EXPECT_GT(waysBack, 1u);
}

TEST(GameSoak, AMemoryReportEveryNoFramesIsRefused)
{
    const KeptGameRun kept;
    const CommandRun run = kept.Run("", 10, "--report-memory 0");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("--report-memory needs a whole number of frames above 0, not '0'"), std::string::npos) << run.output;
}
