// `jyx-admin verify` at scale: every transcript's version chain checked
// against its stored row, against one plain read of the same columns of
// every row in the same run. Reports transcripts per second.
//   records_generate /tmp/records.db 100000
//   JYX_RECORDS_DB=/tmp/records.db verify_bench
// The first run gives every generated transcript a chain (one saved
// version; every third also sealed), in the database itself.
#include "app/TranscriptVersions.h"
#include "records/RecordListModel.h"
#include "records/RecordMarks.h"
#include "records_data.h"
#include "tools/jyx-admin/VerifyDb.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr int kSmallCount = 2000;

struct Bench {
    QTemporaryDir dir;
    std::string path;
    long long rows = 0;
};

// One save version for every row without a chain, and a seal for every third.
bool AddChains(CDBConnection& conn) {
    Database db(conn);
    TranscriptVersions versions(db);
    if (!versions.ensureTable() || !db.exec("begin"))
        return false;
    std::vector<QString> ids;
    for (CDBRecordSet set = db.query("select jyx_id from jyx_content where jyx_id not in "
                                     "(select jyx_id from jyx_version)");
         !set.IsEof(); set.MoveNext())
        ids.push_back(QString::fromStdString(ReadText(set, 0, ColumnEncoding::Gbk)));
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 0));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const QString& id = ids[i];
        if (!versions.recordSave(versions.before(id), id, QStringLiteral("李明"), now) ||
            (i % 3 == 0 && !versions.recordSeal(versions.before(id), id, "李明", now)))
            return false;
    }
    std::printf("chains added to %zu transcripts\n", ids.size());
    return db.exec("commit");
}

Bench& Shared() {
    static Bench* b = [] {
        auto* b = new Bench;
        const char* given = std::getenv("JYX_RECORDS_DB");
        b->path = given && *given ? given : (b->dir.path() + "/records.db").toStdString();
        CDBConnection conn;
        if (conn.Open(b->path.c_str()) != 0) {
            std::fprintf(stderr, "cannot open %s\n", b->path.c_str());
            std::exit(1);
        }
        Database db(conn);
        const auto start = std::chrono::steady_clock::now();
        if ((!(given && *given) && !records_bench::GenerateTranscripts(db, kSmallCount)) ||
            !AddChains(conn)) {
            std::fprintf(stderr, "cannot prepare: %s\n", db.lastError().c_str());
            std::exit(1);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        b->rows = conn.GetExecScalarRows("select count(*) from jyx_content");
        std::printf("database %s: %lld transcripts (ready after %.1f s)\n", b->path.c_str(),
                    b->rows, took.count());
        return b;
    }();
    return *b;
}

void BM_Verify(benchmark::State& state) {
    Bench& b = Shared();
    for (auto _ : state) {
        VerifyCounts counts;
        std::string error;
        if (!VerifyDb(b.path, counts, {}, error) || counts.failed() != 0)
            state.SkipWithError(error.empty() ? "failures found" : error.c_str());
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(state.iterations() * b.rows);
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same columns of every row and every version read once.
void BM_RawRead(benchmark::State& state) {
    Bench& b = Shared();
    for (auto _ : state) {
        CDBConnection conn;
        conn.Open(b.path.c_str());
        long long bytes = 0;
        for (const std::string& sql :
             {"select jyx_id," + CanonicalColumnList() + " from jyx_content",
              std::string("select * from jyx_version")}) {
            for (CDBRecordSet set = conn.ExecuteQuery(sql.c_str()); !set.IsEof(); set.MoveNext())
                for (int i = 0, n = set.GetFieldNums(); i < n; ++i) {
                    int size = 0;
                    set.GetBlobValue(i, size);
                    bytes += size;
                }
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * b.rows);
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// The records browser: its first rows, and the same with the 核验 marks of
// one screen of rows (each row's content hashed and its chain read).
void BrowserFirstRows(benchmark::State& state, bool marks) {
    Bench& b = Shared();
    CDBConnection conn;
    conn.Open(b.path.c_str());
    Database db(conn);
    for (auto _ : state) {
        records::RecordListModel model(db);
        model.fillAll();
        for (int row = 0; marks && row < 30; ++row)
            benchmark::DoNotOptimize(model.index(row, records::kMarkColumn).data());
    }
}
void BM_BrowserFirstRows(benchmark::State& state) {
    BrowserFirstRows(state, false);
}
BENCHMARK(BM_BrowserFirstRows)->Unit(benchmark::kMillisecond);
void BM_BrowserFirstRowsMarked(benchmark::State& state) {
    BrowserFirstRows(state, true);
}
BENCHMARK(BM_BrowserFirstRowsMarked)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
    std::map<std::string, std::pair<double, double>> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Bench& b = Shared();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.times;
    const std::string verify = "BM_Verify/iterations:3", raw = "BM_RawRead/iterations:3";
    if (t.count(verify) && t.count(raw)) {
        // Times are per iteration in milliseconds.
        std::printf("verify: %.0f transcripts per second (cpu %.0f)\n",
                    double(b.rows) / (t.at(verify).first / 1000),
                    double(b.rows) / (t.at(verify).second / 1000));
        std::printf("verify / plain read of the same rows: %.2f (cpu %.2f)\n",
                    t.at(verify).first / t.at(raw).first, t.at(verify).second / t.at(raw).second);
    }
    const std::string first = "BM_BrowserFirstRows", marked = "BM_BrowserFirstRowsMarked";
    if (t.count(first) && t.count(marked))
        std::printf("browser's first rows with the marks of 30 rows / without: %.2f (cpu %.2f), "
                    "%.1f ms more\n",
                    t.at(marked).first / t.at(first).first,
                    t.at(marked).second / t.at(first).second,
                    t.at(marked).first - t.at(first).first);
    benchmark::Shutdown();
    return 0;
}
