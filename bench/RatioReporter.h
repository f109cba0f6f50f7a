// The console reporter of every benchmark program: it prints Google
// Benchmark's usual table and keeps each benchmark's real and CPU time per
// iteration, so that the program can give its figures as ratios against a
// baseline measured in the same run. Both times are kept because on a loaded
// machine the real time also carries the waits for other work.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Per iteration, in the benchmark's time unit; for a ratio, the quotients.
    struct Times {
        double real = 0;
        double cpu = 0;
    };

    // Which of the two ratios a labelled line gives first.
    enum class First { Real, Cpu };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Of repetitions the fastest counts: on a shared machine the others
        // carry the load of whatever else ran meanwhile. Failed runs and the
        // aggregates (mean, median, ...) are left out.
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const Times t{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            auto [it, added] = times_.try_emplace(NameOf(run), t);
            if (!added) {
                it->second.real = std::min(it->second.real, t.real);
                it->second.cpu = std::min(it->second.cpu, t.cpu);
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        finished_ = true;
    }

    // True once the selected benchmarks have run; false after
    // --benchmark_list_tests or a filter that matched none.
    bool finished() const { return finished_; }

    // The times of benchmark `name`: its function's name, followed by "/" and
    // its arguments where it has any ("BM_Upload/1"), without the run's
    // settings such as "iterations:3" or "real_time".
    std::optional<Times> find(const std::string& name) const {
        const auto it = times_.find(name);
        if (it == times_.end())
            return std::nullopt;
        return it->second;
    }

    // The times of `a` divided by those of `b`; none unless both ran.
    std::optional<Times> ratio(const std::string& a, const std::string& b) const {
        const std::optional<Times> ta = find(a), tb = find(b);
        if (!ta || !tb || tb->real <= 0 || tb->cpu <= 0)
            return std::nullopt;
        return Times{ta->real / tb->real, ta->cpu / tb->cpu};
    }

    // Prints "label: R (cpu C)", or with First::Cpu "label: C (real time R)",
    // with `decimals` digits after the point; nothing unless both ran.
    void print(const char* label, const std::string& a, const std::string& b,
               First first = First::Real, int decimals = 2) const {
        const std::optional<Times> r = ratio(a, b);
        if (!r)
            return;
        if (first == First::Real)
            std::printf("%s: %.*f (cpu %.*f)\n", label, decimals, r->real, decimals, r->cpu);
        else
            std::printf("%s: %.*f (real time %.*f)\n", label, decimals, r->cpu, decimals, r->real);
    }

private:
    static std::string NameOf(const Run& run) {
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty())
            name.append("/").append(run.run_name.args);
        return name;
    }

    std::map<std::string, Times> times_;
    bool finished_ = false;
};

// The main of a benchmark program: parses the benchmark flags in argv, runs
// `prepare` (set-up that is not measured, such as a shared fixture), the
// benchmarks the flags select, and then `report`, which prints the figures
// from their times. Returns the program's exit status.
inline int RunBenchmarks(int argc, char** argv, const std::function<void()>& prepare,
                         const std::function<void(const RatioReporter&)>& report) {
    benchmark::Initialize(&argc, argv);
    if (prepare)
        prepare();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}

inline int RunBenchmarks(int argc, char** argv,
                         const std::function<void(const RatioReporter&)>& report) {
    return RunBenchmarks(argc, argv, nullptr, report);
}
