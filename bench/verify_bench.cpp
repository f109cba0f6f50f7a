// `jyx-admin verify` at scale: every transcript's version chain checked
// against its stored row, against one plain read of the same columns of
// every row in the same run. Reports transcripts per second.
//   records_generate /tmp/records.db 100000
//   JYX_RECORDS_DB=/tmp/records.db verify_bench
// The first run gives every generated transcript a chain (one saved
// version; every third also sealed), in the database itself.
#include "RatioReporter.h"
#include "app/TranscriptVersions.h"
#include "records/RecordListModel.h"
#include "records/RecordMarks.h"
#include "records_data.h"
#include "tools/jyx-admin/VerifyDb.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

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
        CDBConnection conn;
        const records_bench::RecordsDb file = records_bench::OpenRecordsDb(conn, b->dir.path());
        b->path = file.path;
        Database db(conn);
        const auto start = std::chrono::steady_clock::now();
        if ((!file.given && !records_bench::GenerateTranscripts(db, records_bench::kSmallCount)) ||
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

// The database and its chains are made before the first benchmark runs.
void Prepare() {
    Shared();
}

void PrintRatios(const RatioReporter& reporter) {
    const Bench& b = Shared();
    const auto verify = reporter.find("BM_Verify");
    if (verify && reporter.ratio("BM_Verify", "BM_RawRead")) {
        // Times are per iteration in milliseconds.
        std::printf("verify: %.0f transcripts per second (cpu %.0f)\n",
                    double(b.rows) / (verify->real / 1000), double(b.rows) / (verify->cpu / 1000));
        reporter.print("verify / plain read of the same rows", "BM_Verify", "BM_RawRead");
    }
    const auto first = reporter.find("BM_BrowserFirstRows");
    const auto marked = reporter.find("BM_BrowserFirstRowsMarked");
    if (first && marked)
        std::printf("browser's first rows with the marks of 30 rows / without: %.2f (cpu %.2f), "
                    "%.1f ms more\n",
                    marked->real / first->real, marked->cpu / first->cpu,
                    marked->real - first->real);
}

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, Prepare, PrintRatios);
}
