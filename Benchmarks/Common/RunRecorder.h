#pragma once

// The reporter and main every benchmark program shares: the usual console table, plus each
// run's figures kept by name so that a program can print its ratios against a baseline at
// the end.

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RunRecorder : public benchmark::ConsoleReporter
{
public:
    enum class Clock
    {
        kReal,
        kCpu
    };
    enum class Keep
    {
        kLast,     // the latest repetition's figures
        kFastest   // the smallest figure over the repetitions, the steadiest on a shared machine
    };
    struct Options
    {
        Clock clock = Clock::kReal;
        Keep keep = Keep::kLast;
        // Also take the "median" aggregate of repeated runs (the only figure left when
        // repetitions report aggregates only). With Keep::kLast it stands for the run over
        // its repetitions.
        bool medians = true;
    };

    RunRecorder() = default;
    explicit RunRecorder(const Options& options) : m_Options(options) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred && run.run_type == Run::RT_Iteration)
                m_Failures.emplace_back(run.benchmark_name(), run.error_message);
            Record(run);
        }
    }

    // Printed once every benchmark has run.
    virtual void PrintSummary() const {}

    bool Has(const std::string& name) const { return m_Figures.count(name) != 0; }
    // The adjusted time in the run's own unit; 0 for a run that was not recorded.
    double Time(const std::string& name) const
    {
        auto it = m_Figures.find(name);
        return it == m_Figures.end() ? 0.0 : it->second.time;
    }
    double Seconds(const std::string& name) const
    {
        auto it = m_Figures.find(name);
        return it == m_Figures.end() ? 0.0 : it->second.time / benchmark::GetTimeUnitMultiplier(it->second.unit);
    }
    bool HasCounter(const std::string& name, const std::string& counter) const
    {
        auto it = m_Figures.find(name);
        return it != m_Figures.end() && it->second.counters.count(counter) != 0;
    }
    double Counter(const std::string& name, const std::string& counter) const
    {
        auto it = m_Figures.find(name);
        if (it == m_Figures.end())
            return 0.0;
        auto value = it->second.counters.find(counter);
        return value == it->second.counters.end() ? 0.0 : value->second;
    }
    // Recorded runs in the order they first finished.
    const std::vector<std::string>& Order() const { return m_Order; }
    // The runs that skipped themselves with an error, with the error.
    const std::vector<std::pair<std::string, std::string>>& Failures() const { return m_Failures; }

private:
    struct Figures
    {
        double time = 0.0;
        benchmark::TimeUnit unit = benchmark::kNanosecond;
        bool fromMedian = false;
        std::map<std::string, double> counters;
    };

    void Record(const Run& run)
    {
        const bool median = m_Options.medians && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred)
            return;
        // Iterations and aggregates of one run share its name without the aggregate suffix.
        const std::string name = run.run_name.str();
        const double time = m_Options.clock == Clock::kCpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
        auto it = m_Figures.find(name);
        if (it == m_Figures.end())
        {
            m_Order.push_back(name);
            it = m_Figures.emplace(name, Figures()).first;
            Store(it->second, run, time, median);
            return;
        }
        Figures& figures = it->second;
        if (m_Options.keep == Keep::kFastest)
        {
            figures.time = std::min(figures.time, time);
            for (const auto& counter : run.counters)
            {
                auto kept = figures.counters.find(counter.first);
                if (kept == figures.counters.end())
                    figures.counters[counter.first] = counter.second;
                else
                    kept->second = std::min(kept->second, double(counter.second));
            }
        }
        else if (median || !figures.fromMedian)
            Store(figures, run, time, median);
    }
    static void Store(Figures& figures, const Run& run, double time, bool median)
    {
        figures.time = time;
        figures.unit = run.time_unit;
        figures.fromMedian = median;
        for (const auto& counter : run.counters)
            figures.counters[counter.first] = counter.second;
    }

    Options m_Options;
    std::map<std::string, Figures> m_Figures;
    std::vector<std::string> m_Order;
    std::vector<std::pair<std::string, std::string>> m_Failures;
};

// The shared main: runs the benchmarks the command line selects through the recorder, prints
// its summary, then runs the program's own clean-up (if any) once the library is shut down.
// A benchmark that skipped itself with an error fails the run: its figure is missing, so
// whatever the summary compares it with means nothing.
template <typename CleanUp>
int RunBenchmarks(int argc, char** argv, RunRecorder& recorder, CleanUp cleanUp)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    recorder.PrintSummary();
    benchmark::Shutdown();
    cleanUp();
    for (const auto& failure : recorder.Failures())
        fprintf(stderr, "benchmark %s failed: %s\n", failure.first.c_str(), failure.second.c_str());
    return recorder.Failures().empty() ? 0 : 1;
}

inline int RunBenchmarks(int argc, char** argv, RunRecorder& recorder)
{
    return RunBenchmarks(argc, argv, recorder, [] {});
}
