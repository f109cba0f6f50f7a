// The crash journal's long kill-and-restart run (tools/journal-harness):
// hundreds of trials in which the typist is killed with SIGKILL at a random
// moment and started again on what it left. Reports the failed trials
// (lost text, integrity_check, version chains) and how much typing time the
// kills cost, against the two seconds allowed. JYX_KILL_TRIALS sets the
// number of trials (300), JYX_KILL_SEED repeats a run.
#include "tools/journal-harness/KillHarness.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace {

struct Totals {
    int trials = 0, failed = 0, integrity = 0, lossy = 0, worstLostMs = 0;
    long long lostMs = 0;
} totals;

void BM_KillAndRestart(benchmark::State& state) {
    QTemporaryDir dir;
    KillHarness harness(QCoreApplication::applicationDirPath() + "/journal-typist", dir.path());
    QString error;
    if (!harness.prepare(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    const char* seedText = std::getenv("JYX_KILL_SEED");
    const unsigned seed =
        seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    for (auto _ : state) {
        const KillTrial t = harness.runTrial(random);
        ++totals.trials;
        totals.lostMs += t.lostMs;
        totals.worstLostMs = std::max(totals.worstLostMs, t.lostMs);
        if (!t.passed()) {
            ++totals.failed;
            totals.integrity += t.integrityOk ? 0 : 1;
            totals.lossy += t.recovered < t.typedBeforeDeadline ? 1 : 0;
            std::printf("trial %d failed: %s\n", totals.trials, t.problem.toUtf8().constData());
        }
    }
    state.counters["failed"] = totals.failed;
    state.counters["worst_lost_ms"] = totals.worstLostMs;
}

int Trials() {
    const char* text = std::getenv("JYX_KILL_TRIALS");
    return text ? std::max(1, std::atoi(text)) : 300;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_KillAndRestart", BM_KillAndRestart)
        ->Iterations(Trials())
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("kill and restart: %d trials, %d failed (%d lost text typed over 2 s before the "
                "kill, %d failed integrity_check); typing lost per kill: mean %.0f ms, worst %d ms "
                "(allowed 2000 ms)\n",
                totals.trials, totals.failed, totals.lossy, totals.integrity,
                totals.trials ? double(totals.lostMs) / totals.trials : 0.0, totals.worstLostMs);
    benchmark::Shutdown();
    return totals.failed == 0 ? 0 : 1;
}
