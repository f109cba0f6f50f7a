// The embedded store: records.db (SQLite) and the files folder of the data
// directory, for one server instance.
#include "RecordStore.h"
#include "StoreRegistry.h"
#include "StoreSchema.h"

#include <sqlite3.h>

#include <mutex>

namespace fs = std::filesystem;

namespace {

// A compiled statement finalized on every path out.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    // When preparation fails, stmt stays null; callers test it first, and finalizing a null
    // statement does nothing.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    // SQLITE_TRANSIENT has SQLite copy the bytes, and the explicit length keeps any zero bytes
    // inside the text.
    bool bind(int i, const std::string& text) {
        return sqlite3_bind_text(stmt, i, text.data(), int(text.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
};

std::string ColumnText(sqlite3_stmt* stmt, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    return p ? std::string(p, sqlite3_column_bytes(stmt, i)) : std::string();
}

class SqliteStore : public RecordStore {
public:
    // Only the files folder is set up here, with the same durability; the database handle stays
    // null until open() runs, which must come before any other call.
    SqliteStore(const StoreSettings& s)
        : m_files(FolderFileStore(fs::path(s.dataDir) / "files", s.durable)) {}
    ~SqliteStore() override {
        if (m_db)
            sqlite3_close(m_db);
    }

    bool open(const std::string& path, bool durable, std::string* error) {
        // On failure SQLite may still return a handle holding the message; it is closed and nulled
        // after the message is taken.
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            if (error)
                *error = m_db ? sqlite3_errmsg(m_db) : "cannot open " + path;
            sqlite3_close(m_db);
            m_db = nullptr;
            return false;
        }
        // A statement waits up to five seconds on another connection's lock before failing as
        // busy.
        sqlite3_busy_timeout(m_db, 5000);
        // A write-ahead log: one flush per change instead of three, and
        // readers never wait for a writer.
        exec("pragma journal_mode=wal");
        exec(durable ? "pragma synchronous=full" : "pragma synchronous=off");
        // Opening fails unless the migration brings the store to the current schema version.
        return migrate(error);
    }

    bool put(const std::string& account, const std::string& id, const std::string& fields,
             const std::string& pdf, std::time_t now) override {
        // One mutex serialises every use of the single connection across the request threads.
        std::lock_guard lock(m_mutex);
        Statement s(m_db,
                    "insert or replace into transcripts(account, jyx_id, fields, uploaded_at, pdf) "
                    "values(?, ?, ?, ?, ?)");
        if (!s.stmt || !s.bind(1, account) || !s.bind(2, id) || !s.bind(3, fields) ||
            sqlite3_bind_int64(s.stmt, 4, now) != SQLITE_OK || !s.bind(5, pdf))
            return false;
        return sqlite3_step(s.stmt) == SQLITE_DONE;
    }

    UploadResult putUpload(const std::string& account, const std::string& id,
                           const std::string& fields, const std::optional<std::string>& pdfKey,
                           std::time_t now, std::string* pdfOut) override {
        std::optional<std::string> pdf;
        // A named PDF counts only if it is actually stored; otherwise, or with no name, the newest
        // file under jyx ending in _<id>.pdf is taken, so id 42 matches a name ending in _42.pdf.
        if (pdfKey && m_files->exists(*pdfKey))
            pdf = pdfKey;
        else
            pdf = m_files->newestEndingIn("jyx", "_" + id + ".pdf");
        // NoPdf writes nothing, so no record is stored without a PDF key.
        if (!pdf)
            return UploadResult::NoPdf;
        // pdfOut is filled before the write, so it holds the key even when Failed is returned.
        if (pdfOut)
            *pdfOut = *pdf;
        // The file lookups run outside the mutex; only put takes it.
        return put(account, id, fields, *pdf, now) ? UploadResult::Stored : UploadResult::Failed;
    }

    bool get(const std::string& account, const std::string& id, StoredRecord& out) override {
        std::lock_guard lock(m_mutex);
        Statement s(m_db,
                    "select jyx_id, fields, pdf from transcripts where account = ? and jyx_id = ?");
        if (!s.stmt || !s.bind(1, account) || !s.bind(2, id) || sqlite3_step(s.stmt) != SQLITE_ROW)
            return false;
        out = {ColumnText(s.stmt, 0), ColumnText(s.stmt, 1), ColumnText(s.stmt, 2)};
        return true;
    }

    long long count() override {
        std::lock_guard lock(m_mutex);
        Statement s(m_db, "select count(*) from transcripts");
        // -1 tells a failed read apart from an empty store.
        return s.stmt && sqlite3_step(s.stmt) == SQLITE_ROW ? sqlite3_column_int64(s.stmt, 0) : -1;
    }

    bool missing(const std::string& account, const std::set<std::string>& known,
                 std::vector<StoredRecord>& out) override {
        std::lock_guard lock(m_mutex);
        out.clear();
        Statement s(m_db, "select jyx_id, fields, pdf from transcripts where account = ? "
                          "order by uploaded_at, jyx_id");
        if (!s.stmt || !s.bind(1, account))
            return false;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            StoredRecord r{ColumnText(s.stmt, 0), ColumnText(s.stmt, 1), ColumnText(s.stmt, 2)};
            if (!known.count(r.id))
                out.push_back(std::move(r));
        }
        return rc == SQLITE_DONE;
    }

    FileStore& files() override { return *m_files; }

    int schemaVersion() override {
        std::lock_guard lock(m_mutex);
        // -1 when the version table has no row or cannot be read.
        return readVersion().value_or(-1);
    }

private:
    bool exec(const char* sql, std::string* error = nullptr) {
        char* message = nullptr;
        const bool ok = sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK;
        // The message starts with the first 60 characters of the statement, then SQLite's reason.
        if (!ok && error)
            *error = std::string(sql).substr(0, 60) + ": " + (message ? message : "failed");
        sqlite3_free(message);
        return ok;
    }

    std::optional<int> readVersion() {
        // Only the first row is read; migrate keeps the table at a single row.
        Statement s(m_db, "select version from schema_version");
        if (s.stmt && sqlite3_step(s.stmt) == SQLITE_ROW)
            return sqlite3_column_int(s.stmt, 0);
        return std::nullopt;
    }

    // The version of a store made before the version table.
    int recognise() {
        bool table = false, pdf = false;
        Statement columns(m_db, "pragma table_info(transcripts)");
        while (columns.stmt && sqlite3_step(columns.stmt) == SQLITE_ROW) {
            table = true;
            pdf = pdf || ColumnText(columns.stmt, 1) == "pdf";
        }
        // 0 means no transcripts table, which is a new store; 1 means the table without pdf; 2
        // means the table with it. These match the version numbers of the schema steps.
        return !table ? 0 : pdf ? 2 : 1;
    }

    // Every step in one transaction: a failed migration leaves the store as it was.
    bool migrate(std::string* error) {
        // begin immediate takes the write lock at once, so another connection migrating the same
        // file waits on the busy timeout instead of reading the same old version and applying the
        // same steps.
        if (!exec("begin immediate", error))
            return false;
        bool ok = exec(kSchemaVersionTable, error);
        const std::optional<int> recorded = ok ? readVersion() : std::nullopt;
        // An unversioned store gets its version from its columns, and that version is recorded.
        // For example, a transcripts table without pdf is version 1, so only steps 2 and 3 run.
        const int version = recorded ? *recorded : recognise();
        if (ok && !recorded) {
            const std::string insert =
                "insert into schema_version values(" + std::to_string(version) + ")";
            ok = exec(insert.c_str(), error);
        }
        // A store written by a newer server is refused, and the rollback below also undoes the
        // version row just inserted.
        if (ok && version > kSchemaVersion) {
            if (error)
                *error = "the store has schema version " + std::to_string(version) +
                         "; this server knows versions up to " + std::to_string(kSchemaVersion);
            ok = false;
        }
        // Steps at or below the store's version are skipped, and so is every step after a failure.
        // An empty sqlite text, as in step 3, only raises the recorded version.
        for (const SchemaStep& step : kSchemaSteps) {
            if (!ok || step.version <= version)
                continue;
            const std::string bump =
                "update schema_version set version = " + std::to_string(step.version);
            ok = (!*step.sqlite || exec(step.sqlite, error)) && exec(bump.c_str(), error);
        }
        if (ok)
            return exec("commit", error);
        // The rollback's own result is ignored; error keeps the message of the step that failed.
        exec("rollback");
        return false;
    }

    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    std::unique_ptr<FileStore> m_files;
};

} // namespace

std::unique_ptr<RecordStore> OpenSqliteStore(const StoreSettings& settings, std::string* error) {
    auto store = std::make_unique<SqliteStore>(settings);
    // records.db sits in the data directory beside the files folder; if open fails, the half-made
    // store is destroyed, null is returned, and open has set error.
    if (!store->open((fs::path(settings.dataDir) / "records.db").string(), settings.durable, error))
        return nullptr;
    return store;
}
