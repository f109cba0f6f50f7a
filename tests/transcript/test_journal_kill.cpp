// The crash journal under kill -9: the typist (tools/journal-harness) types
// into a transcript editor and is killed at random moments, then started
// again on what it left. Every trial: the database passes integrity_check,
// the next start recovers exactly what was typed, nothing typed more than
// two seconds before the kill is lost, and no version chain breaks. A short
// run; journal_kill_bench runs hundreds of trials. JYX_KILL_SEED repeats a
// run, JYX_KILL_TRIALS sets its length.
#include "tools/journal-harness/KillHarness.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

TEST(JournalKill, NothingTypedTwoSecondsBeforeAKillIsLost) {
    QTemporaryDir dir;
    KillHarness harness(QStringLiteral(JYX_PROGRAM_DIR "/journal-typist"), dir.path());
    QString error;
    ASSERT_TRUE(harness.prepare(&error)) << error.toStdString();
    const char* seedText = std::getenv("JYX_KILL_SEED");
    const unsigned seed =
        seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    const char* trialsText = std::getenv("JYX_KILL_TRIALS");
    const int trials = trialsText ? std::atoi(trialsText) : 10;
    std::printf("seed %u, %d trials\n", seed, trials);
    std::mt19937 random(seed);
    int recovered = 0;
    for (int i = 0; i < trials; ++i) {
        const KillTrial t = harness.runTrial(random);
        std::printf("trial %d: killed after %d ms, typed %d, %d of them 2 s before, recovered %d\n",
                    i + 1, t.killAfterMs, t.typedAtKill, t.typedBeforeDeadline, t.recovered);
        EXPECT_TRUE(t.passed()) << "trial " << i + 1 << " (seed " << seed
                                << "): " << t.problem.toStdString();
        EXPECT_GE(t.recovered, recovered) << "a restart took up what was recovered";
        recovered = t.recovered;
    }
    EXPECT_GT(recovered, 0) << "the typing got somewhere";
}
