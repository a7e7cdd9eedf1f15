#pragma once
// Times a case and its floors side by side in one benchmark: each iteration runs all of
// them, the order rotating, so each sees the same machine load and the same warm caches.
// Reports nanoseconds per item of the case ("ns") and of each floor ("<floor>_ns"), and
// the case's time over each floor's ("x_<floor>"); repetitions give medians and spreads of
// them all. Timed on the thread's own CPU clock, which a shared machine's other work does
// not advance; a run should be a batch (a thousand calls, not one) so the clock's own cost
// stays small.
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

inline double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct SideFloor
{
    std::string name;
    std::function<void()> run;
};

inline void RunSideBySide(benchmark::State& state, double itemsPerRun, const std::function<void()>& runCase,
                          const std::vector<SideFloor>& floors)
{
    const size_t count = floors.size() + 1;
    std::vector<double> seconds(count, 0.0);
    size_t first = 0;
    for (auto _ : state)
    {
        for (size_t k = 0; k < count; ++k)
        {
            const size_t which = (first + k) % count;
            const double start = ThreadSeconds();
            if (which == 0)
                runCase();
            else
                floors[which - 1].run();
            seconds[which] += ThreadSeconds() - start;
        }
        first = (first + 1) % count;
    }
    const double items = double(state.iterations()) * itemsPerRun;
    state.counters["ns"] = seconds[0] * 1e9 / items;
    for (size_t f = 0; f < floors.size(); ++f)
    {
        state.counters[floors[f].name + "_ns"] = seconds[f + 1] * 1e9 / items;
        state.counters["x_" + floors[f].name] = seconds[f + 1] > 0.0 ? seconds[0] / seconds[f + 1] : 0.0;
    }
}
