// The game's budgets on two cores, measured on the player itself: each run is the default
// bundle played headless from the menu by an input script, on two cores (the benchmark's own
// when it was started on at most two, else `taskset -c 0,1`) with llvmpipe on two threads (LP_NUM_THREADS=2), writing its frame statistics (--frame-stats:
// the frame's real time, the player loop's stage counters on the real clock, the managed
// objects it made and the lines it logged). From them:
//   Frames/Level01, Frames/Level10   the whole play-through of the level from the menu:
//       p95_ms (goal at most 33), max_ms of the frames outside a load (goal 50), and the
//       scripts' share: the behaviours', fixed behaviours', delayed calls' and GUI stages'
//       time per frame against the same frames without it (scripts_ms, allowed
//       max(10 % of the rest, 2 ms); x_allowed is their ratio, at most 1);
//       load_ms, the worst level switch from the frame its request was made in to the
//       frame the new scene's first Update ran in (goal 100 ms and one frame: load_x_goal
//       against 133 ms) and load_frames, the frames it spanned (at most 1).
//   Allocations/IdleSetUp, /HeldDrag, /FlightWithTilt   the managed objects made per frame
//       over 300 frames of level 1's set-up without input, of level 2's weight held in a
//       drag, and of level 1's actor steered by tilt (goal 0); frames that log a line are
//       left out, as the budget exempts them, and counted (logged_frames).
// Each is one run of the player: its time is the run's, its figures are the counters.
// stolen_ms is the time the host took from the run's cores meanwhile (steal in /proc/stat):
// a figure missed in a run with much of it says more about the machine than the engine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace
{
struct Frame
{
    int frame = 0;
    int level = 0;
    bool loading = false;
    double totalMs = 0, behavioursMs = 0, fixedMs = 0, delayedMs = 0, guiMs = 0, physicsMs = 0, renderMs = 0;
    long allocations = 0;
    long logLines = 0;

    double ScriptsMs() const { return behavioursMs + fixedMs + delayedMs + guiMs; }
};

const std::string kGameInputs = TOLVU_GAME_INPUTS;

std::string ReadText(const std::string& path)
{
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// The script with some of its lines left out and others added (each "<frame> ...").
std::string EditedScript(const std::string& file, const std::function<bool(const std::string&)>& keep,
                         const std::vector<std::string>& added)
{
    std::istringstream in(ReadText(kGameInputs + "/" + file));
    std::string text;
    for (std::string line; std::getline(in, line);)
        if (keep(line))
            text += line + "\n";
    for (const std::string& line : added)
        text += line + "\n";
    return text;
}

// The pinning of each run: none when this process already runs on at most two cores (the
// player inherits them), else cores 0 and 1.
std::string Pinning()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) <= 2)
        return "";
    return "taskset -c 0,1 ";
}

// The time the host took from the virtual machine's cores that the player runs on (the
// "steal" column of /proc/stat), in milliseconds: time in which the run's frames lost their
// cores, which no change of the engine gives back.
double StolenMs()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const bool pinned = sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) <= 2;
    std::ifstream stat("/proc/stat");
    double ticks = 0;
    for (std::string line; std::getline(stat, line);)
    {
        int cpu = -1;
        unsigned long long user, nice, system, idle, iowait, irq, softirq, steal;
        if (std::sscanf(line.c_str(), "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &user, &nice, &system, &idle,
                        &iowait, &irq, &softirq, &steal) != 9)
            continue;
        if (pinned ? CPU_ISSET(cpu, &set) : (cpu == 0 || cpu == 1))
            ticks += double(steal);
    }
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Runs the player over the script text for the frames; false with the reason.
bool RunPlayer(const std::string& script, int frames, std::vector<Frame>& out, std::string& error, double& stolenMs)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tolvu-playthrough-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "home");
    const std::string input = (folder / "input.txt").string(), stats = (folder / "stats.txt").string(),
                      log = (folder / "log.txt").string();
    std::ofstream(input) << script;
    const std::string command = "TOLVU_HOME='" + (folder / "home").string() +
                                "' LP_NUM_THREADS=2 " + Pinning() + "'" TOLVU_PLAYER "' --bundle '" TOLVU_GAME_BUNDLE
                                "' --headless --frames " + std::to_string(frames) + " --input '" + input +
                                "' --frame-stats '" + stats + "' > '" + log + "' 2>&1";
    const double stolenBefore = StolenMs();
    const int status = std::system(command.c_str());
    stolenMs = StolenMs() - stolenBefore;
    out.clear();
    std::istringstream lines(ReadText(stats));
    for (std::string line; std::getline(lines, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Frame f;
        int loading = 0;
        long us[7] = {};
        fields >> f.frame >> f.level >> loading >> us[0] >> us[1] >> us[2] >> us[3] >> us[4] >> us[5] >> us[6] >>
            f.allocations >> f.logLines;
        if (fields.fail())
            break;
        f.loading = loading != 0;
        double* ms[] = {&f.totalMs, &f.behavioursMs, &f.fixedMs, &f.delayedMs, &f.guiMs, &f.physicsMs, &f.renderMs};
        for (int i = 0; i < 7; ++i)
            *ms[i] = us[i] / 1000.0;
        out.push_back(f);
    }
    const std::string output = ReadText(log);
    std::filesystem::remove_all(folder);
    if (status != 0 || int(out.size()) != frames)
    {
        error = "the player run failed (status " + std::to_string(status) + ", " + std::to_string(out.size()) +
                " frames):\n" + output;
        return false;
    }
    return true;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return values[index];
}

// A load: from the first frame with a load queued to the frame the level changed in, whose
// Update is the new scene's first. Frames before the first level's first frame and the
// start-up frame are not loads of a level switch.
struct Load
{
    int request, loaded;
    double ms;
};

std::vector<Load> Loads(const std::vector<Frame>& frames)
{
    std::vector<Load> loads;
    int request = -1;
    for (size_t i = 1; i < frames.size(); ++i)
    {
        if (request < 0 && frames[i].loading)
            request = int(i);
        if (frames[i].level != frames[i - 1].level)
        {
            const int from = request < 0 ? int(i) : request;
            double ms = 0;
            for (int k = from; k <= int(i); ++k)
                ms += frames[size_t(k)].totalMs;
            loads.push_back({from, int(i), ms});
            request = -1;
        }
    }
    return loads;
}

void MeasurePlaythrough(benchmark::State& state, const std::string& file, int frames)
{
    std::vector<Frame> run;
    std::string error;
    double stolenMs = 0;
    for (auto _ : state)
        if (!RunPlayer(ReadText(kGameInputs + "/" + file), frames, run, error, stolenMs))
        {
            state.SkipWithError(error.c_str());
            return;
        }
    const std::vector<Load> loads = Loads(run);
    std::vector<bool> inLoad(run.size(), false);
    inLoad[0] = true; // the start-up: the GL device, the first level
    for (const Load& load : loads)
        for (int k = load.request; k <= load.loaded; ++k)
            inLoad[size_t(k)] = true;
    std::vector<double> totals, rest;
    double maxOutside = 0, scripts = 0, without = 0;
    for (size_t i = 0; i < run.size(); ++i)
    {
        totals.push_back(run[i].totalMs);
        rest.push_back(run[i].totalMs - run[i].ScriptsMs());
        if (!inLoad[i])
        {
            maxOutside = std::max(maxOutside, run[i].totalMs);
            scripts += run[i].ScriptsMs();
            without += run[i].totalMs - run[i].ScriptsMs();
        }
    }
    const double count = double(std::count(inLoad.begin(), inLoad.end(), false));
    const double scriptsPerFrame = scripts / count, withoutPerFrame = without / count;
    double worstLoad = 0;
    int worstFrames = 0;
    for (const Load& load : loads)
    {
        worstLoad = std::max(worstLoad, load.ms);
        worstFrames = std::max(worstFrames, load.loaded - load.request);
    }
    state.counters["p95_ms"] = Percentile(totals, 0.95);
    state.counters["p95_x_goal"] = Percentile(totals, 0.95) / 33.0;
    state.counters["max_ms"] = maxOutside;
    state.counters["max_x_goal"] = maxOutside / 50.0;
    state.counters["scripts_ms"] = scriptsPerFrame;
    state.counters["rest_ms"] = withoutPerFrame;
    state.counters["x_allowed"] = scriptsPerFrame / std::max(0.1 * withoutPerFrame, 2.0);
    state.counters["load_ms"] = worstLoad;
    state.counters["load_x_goal"] = worstLoad / (100.0 + 1000.0 / 30.0);
    state.counters["load_frames"] = worstFrames;
    state.counters["loads"] = double(loads.size());
    state.counters["stolen_ms"] = stolenMs;
}

// The managed objects per frame over frames [from, from + 300) of the run, leaving out the
// frames that log a line.
void MeasureAllocations(benchmark::State& state, const std::string& script, int from, int level)
{
    std::vector<Frame> run;
    std::string error;
    double stolenMs = 0;
    for (auto _ : state)
        if (!RunPlayer(script, from + 300, run, error, stolenMs))
        {
            state.SkipWithError(error.c_str());
            return;
        }
    long allocations = 0, logged = 0, counted = 0, elsewhere = 0;
    for (int k = from; k < from + 300; ++k)
    {
        const Frame& f = run[size_t(k)];
        if (f.level != level)
            ++elsewhere;
        if (f.logLines > 0)
        {
            ++logged;
            continue;
        }
        allocations += f.allocations;
        ++counted;
    }
    if (elsewhere > 0)
    {
        state.SkipWithError("the run left the level it measures");
        return;
    }
    state.counters["allocations_per_frame"] = counted ? double(allocations) / double(counted) : 0.0;
    state.counters["frames"] = double(counted);
    state.counters["logged_frames"] = double(logged);
}

bool NotAt(const std::string& line, std::initializer_list<int> frames)
{
    for (int frame : frames)
        if (line.rfind(std::to_string(frame) + " ", 0) == 0)
            return false;
    return true;
}
} // namespace

static void BM_FramesLevel01(benchmark::State& state)
{
    MeasurePlaythrough(state, "Level01.input", 240);
}
BENCHMARK(BM_FramesLevel01)->Name("Frames/Level01")->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_FramesLevel10(benchmark::State& state)
{
    MeasurePlaythrough(state, "Level10.input", 900);
}
BENCHMARK(BM_FramesLevel10)->Name("Frames/Level10")->Iterations(1)->Unit(benchmark::kMillisecond);

// Level 1 loaded at frame 70, its countdown over by frame 160: 300 frames of set-up with the
// start tap (frames 189 and 190) left out.
static void BM_AllocationsIdleSetUp(benchmark::State& state)
{
    const std::string script =
        EditedScript("Level01.input", [](const std::string& line) { return NotAt(line, {189, 190}); }, {});
    MeasureAllocations(state, script, 170, 1);
}
BENCHMARK(BM_AllocationsIdleSetUp)->Name("Allocations/IdleSetUp")->Iterations(1)->Unit(benchmark::kMillisecond);

// Level 2's weight taken at frame 199 and dragged up until 205, then held still (no events)
// for 300 frames before it is let go; the start tap and the tilt are left out.
static void BM_AllocationsHeldDrag(benchmark::State& state)
{
    const std::string script = EditedScript(
        "Level02.input",
        [](const std::string& line) {
            return line.find(" touch 2 ended") == std::string::npos && line.find("accelerate") == std::string::npos &&
                   NotAt(line, {229, 230});
        },
        {"600 touch 2 ended 314 257"});
    MeasureAllocations(state, script, 206, 2);
}
BENCHMARK(BM_AllocationsHeldDrag)->Name("Allocations/HeldDrag")->Iterations(1)->Unit(benchmark::kMillisecond);

// Level 1's start tap, then the device tilted nine tenths to the right, a sample every frame:
// the actor is steered past the exit above it and away over the ground's end, still in flight.
static void BM_AllocationsFlightWithTilt(benchmark::State& state)
{
    std::vector<std::string> tilt;
    for (int frame = 191; frame < 520; ++frame)
        tilt.push_back(std::to_string(frame) + " accelerate 0 -0.9 -0.43");
    const std::string script = EditedScript("Level01.input", [](const std::string&) { return true; }, tilt);
    MeasureAllocations(state, script, 200, 1);
}
BENCHMARK(BM_AllocationsFlightWithTilt)->Name("Allocations/FlightWithTilt")->Iterations(1)->Unit(benchmark::kMillisecond);
