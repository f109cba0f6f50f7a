// The storage library against the raw SQLite interface it wraps, on the same
// encrypted connection in the same run:
//   Read   100 000 rows x 48 text columns, every column read as text;
//   Insert 10 000 rows x 48 bound text values in one transaction.
// The end of the output gives each Kavra figure as a ratio of its baseline.
#include "RatioReporter.h"
#include "storage/Kavra.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every SQL builder, bind loop and row vector uses this width, so changing it changes the table,
// the placeholders and the values per row together.
constexpr int kColumns = 48;
constexpr int kReadRows = 100000;
// The read table's 100 000 rows reuse these 10 000 value rows in turn, so row 23456 of "wide"
// holds the values of row 3456.
constexpr int kInsertRows = 10000;

// Produces "c0,c1,...,c47": only the first name goes without a leading comma.
std::string ColumnList() {
    std::string list;
    for (int c = 0; c < kColumns; ++c)
        list += (c ? ",c" : "c") + std::to_string(c);
    return list;
}

// Every column is declared text, so both sides read and bind plain text.
std::string CreateTable(const char* name) {
    std::string sql = std::string("create table ") + name + " (";
    for (int c = 0; c < kColumns; ++c)
        sql += (c ? ",c" : "c") + std::to_string(c) + " text";
    return sql + ")";
}

// Placeholder k matches column c(k-1) of the column list, which is why the bind loops use index c
// + 1.
std::string InsertSql(const char* name) {
    std::string sql = std::string("insert into ") + name + " (" + ColumnList() + ") values (";
    for (int c = 0; c < kColumns; ++c)
        sql += c ? ",?" : "?";
    return sql + ")";
}

// Text values of one row, of mixed lengths like the transcript columns.
std::vector<std::string> RowValues(int row) {
    std::vector<std::string> values;
    for (int c = 0; c < kColumns; ++c) {
        std::string v = "r";
        v += std::to_string(row);
        v += 'c';
        v += std::to_string(c);
        // The value is padded with 'x' or cut to 8 + (c*7)%40 characters, a range of 8 to 47:
        // column 0 of row 12 becomes "r12c0xxx", column 5 is 43 long and column 6 is 10 long.
        v.resize(8 + (c * 7) % 40, 'x');
        values.push_back(v);
    }
    return values;
}

// One encrypted database shared by every benchmark, filled once.
struct Fixture {
    fs::path dir;
    CDBConnection db;
    // Columns are selected in their declared order, so result index c is column c<c>.
    std::string selectSql = "select " + ColumnList() + " from wide";
    std::string insertSql = InsertSql("ins");
    std::vector<std::vector<std::string>> rows;

    Fixture() {
        // The process id and a clock count make the folder name unique, so runs side by side do
        // not share a database.
        dir = fs::temp_directory_path() /
              ("kavra-bench-" + std::to_string(getpid()) + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir);
        if (db.Open((dir / "bench.db").string().c_str()) != 0)
            std::fprintf(stderr, "open failed: %s\n", db.LastErrorMessage().c_str());
        db.ExecuteCmd(CreateTable("wide").c_str());
        db.ExecuteCmd(CreateTable("ins").c_str());
        for (int r = 0; r < kInsertRows; ++r)
            rows.push_back(RowValues(r));
        // FillWide indexes rows, so it has to run after rows is filled.
        FillWide();
    }
    // The connection is closed before its folder is removed; the errors of the removal are
    // ignored.
    ~Fixture() {
        db.Close();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void FillWide() {
        sqlite3_stmt* stmt = nullptr;
        // The fill uses raw SQLite in one transaction; SQLITE_STATIC does not copy the text, which
        // is allowed because rows outlives every step.
        sqlite3_prepare_v2(db.Handle(), InsertSql("wide").c_str(), -1, &stmt, nullptr);
        db.CommitBegin();
        for (int r = 0; r < kReadRows; ++r) {
            const auto& values = rows[size_t(r % kInsertRows)];
            for (int c = 0; c < kColumns; ++c)
                sqlite3_bind_text(stmt, c + 1, values[size_t(c)].data(),
                                  int(values[size_t(c)].size()), SQLITE_STATIC);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        db.CommitEnd();
        sqlite3_finalize(stmt);
    }
};

// Built on the first call, before that benchmark's timed loop starts, so filling "wide" is never
// measured.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_ReadKavra(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        size_t bytes = 0;
        CDBRecordSet set = f.db.ExecuteQuery(f.selectSql.c_str());
        while (!set.IsEof()) {
            for (int c = 0; c < kColumns; ++c)
                bytes += *set.GetStringValue(c) != 0;
            set.MoveNext();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_ReadRaw(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        size_t bytes = 0;
        sqlite3_stmt* stmt = nullptr;
        // The select is compiled and finalized inside each timed pass.
        sqlite3_prepare_v2(f.db.Handle(), f.selectSql.c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < kColumns; ++c) {
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                // A null column pointer is replaced by an empty string before it is read.
                bytes += *(text ? text : "") != 0;
            }
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(bytes);
    }
}

// Runs untimed so that each pass inserts its 10 000 rows into an empty table instead of one that
// grows every iteration.
void EmptyInsertTable(benchmark::State& state, Fixture& f) {
    state.PauseTiming();
    f.db.ExecuteCmd("delete from ins");
    state.ResumeTiming();
}

void BM_InsertKavra(benchmark::State& state) {
    Fixture& f = Shared();
    // One parameter array is reused; each row overwrites all 48 text values before the call.
    std::vector<CDBParam> params(kColumns);
    for (auto _ : state) {
        f.db.CommitBegin();
        for (const auto& values : f.rows) {
            for (int c = 0; c < kColumns; ++c)
                params[size_t(c)] = CDBParam::text(values[size_t(c)]);
            // A failed insert marks the benchmark as skipped, but the loop still runs to the end
            // of the rows.
            if (!f.db.ExcuteBolbInfo(f.insertSql.c_str(), params.data(), kColumns))
                state.SkipWithError(f.db.LastErrorMessage().c_str());
        }
        f.db.CommitEnd();
        EmptyInsertTable(state, f);
    }
}

// The raw baseline compiles the statement once and reuses it for every row,
// the best a hand-written SQLite loop does.
void BM_InsertRaw(benchmark::State& state) {
    Fixture& f = Shared();
    sqlite3* db = f.db.Handle();
    for (auto _ : state) {
        // One transaction around all 10 000 inserts, like CommitBegin and CommitEnd on the Kavra
        // side.
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, f.insertSql.c_str(), -1, &stmt, nullptr);
        for (const auto& values : f.rows) {
            for (int c = 0; c < kColumns; ++c)
                sqlite3_bind_text(stmt, c + 1, values[size_t(c)].data(),
                                  int(values[size_t(c)].size()), SQLITE_STATIC);
            if (sqlite3_step(stmt) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        EmptyInsertTable(state, f);
    }
}

// For reference: the raw loop that compiles the statement for every row, as a
// library without a statement cache would.
void BM_InsertRawPerRow(benchmark::State& state) {
    Fixture& f = Shared();
    sqlite3* db = f.db.Handle();
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        for (const auto& values : f.rows) {
            sqlite3_stmt* stmt = nullptr;
            // Compiling and finalizing for each row is the only difference from BM_InsertRaw.
            sqlite3_prepare_v2(db, f.insertSql.c_str(), -1, &stmt, nullptr);
            for (int c = 0; c < kColumns; ++c)
                sqlite3_bind_text(stmt, c + 1, values[size_t(c)].data(),
                                  int(values[size_t(c)].size()), SQLITE_STATIC);
            if (sqlite3_step(stmt) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
        }
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        EmptyInsertTable(state, f);
    }
}

// Each benchmark runs five repetitions of at least one second, giving the ratio code several
// samples for each side.
BENCHMARK(BM_ReadKavra)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(BM_InsertKavra)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(BM_InsertRaw)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(BM_InsertRawPerRow)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

// One line of the table of ratios, from the fastest repetition of each side.
void PrintRatio(const RatioReporter& reporter, const std::string& kavra, const std::string& raw) {
    // Nothing is printed when either side has no result, for example when a filter left it out of
    // the run.
    if (const auto r = reporter.ratio(kavra, raw))
        std::printf("%-16s / %-18s  real %.3f  cpu %.3f\n", kavra.c_str(), raw.c_str(), r->real,
                    r->cpu);
}

void PrintRatios(const RatioReporter& reporter) {
    std::printf("\nRatios (target <= 1.10):\n");
    PrintRatio(reporter, "BM_ReadKavra", "BM_ReadRaw");
    PrintRatio(reporter, "BM_InsertKavra", "BM_InsertRaw");
    // The second baseline shows where Kavra's insert lies between a reused statement and one
    // compiled for every row.
    PrintRatio(reporter, "BM_InsertKavra", "BM_InsertRawPerRow");
}

} // namespace

// PrintRatios is passed in and prints the ratio table from the collected results.
int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, PrintRatios);
}
