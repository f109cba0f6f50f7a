/*
 * Keeps uploaded transcripts in one SQLite table keyed by account and jyx id, with a mutex around
 * each public method so request threads share one connection. open() must succeed before the
 * others do anything: it creates the table, tunes the journal and adds the pdf column to older
 * tables. Until then m_db is null and put, get and missing return false. put writes with
 * insert-or-replace, get reads one row, and missing lists an account's rows in upload order,
 * leaving out the ids the caller already has.
 */
#include "RecordStore.h"

#include <sqlite3.h>

namespace {

// A compiled statement finalized on every path out.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    // When preparation fails, stmt stays null; each caller checks stmt before binding or stepping,
    // and sqlite3_finalize ignores a null statement.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    bool bind(int i, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away before the
        // statement steps; the explicit length keeps embedded zero bytes.
        return sqlite3_bind_text(stmt, i, text.data(), int(text.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
};

std::string ColumnText(sqlite3_stmt* stmt, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    // A NULL column gives an empty string; the byte count is read after the text call, so text
    // with zero bytes inside comes back whole.
    return p ? std::string(p, sqlite3_column_bytes(stmt, i)) : std::string();
}

} // namespace

RecordStore::~RecordStore() {
    if (m_db)
        sqlite3_close(m_db);
}

bool RecordStore::open(const std::string& path, std::string* error, bool durable) {
    std::lock_guard lock(m_mutex);
    // With CREATE the file is made when absent; on failure SQLite may still hand back a handle
    // that carries the message, so it is closed and cleared and later calls see no database.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        if (error)
            *error = m_db ? sqlite3_errmsg(m_db) : "cannot open " + path;
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Waits up to five seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(m_db, 5000);
    // A write-ahead log: one flush per change instead of three, and readers
    // never wait for a writer.
    sqlite3_exec(m_db, "pragma journal_mode=wal", nullptr, nullptr, nullptr);
    // Without durability, commits skip the flush to disk: faster, but a power loss can drop the
    // last writes.
    sqlite3_exec(m_db, durable ? "pragma synchronous=full" : "pragma synchronous=off", nullptr,
                 nullptr, nullptr);
    const char* schema = "create table if not exists transcripts("
                         "account text not null, jyx_id text not null, fields text not null, "
                         "uploaded_at integer not null, pdf text not null default '', "
                         "primary key(account, jyx_id))";
    char* message = nullptr;
    if (sqlite3_exec(m_db, schema, nullptr, nullptr, &message) != SQLITE_OK) {
        if (error)
            *error = message ? message : "cannot create the table";
        sqlite3_free(message);
        return false;
    }
    // Stores made before records kept their PDF's name gain the column.
    bool hasPdf = false;
    {
        Statement columns(m_db, "pragma table_info(transcripts)");
        // table_info yields one row per column, with the column name in field 1.
        while (columns.stmt && sqlite3_step(columns.stmt) == SQLITE_ROW)
            hasPdf = hasPdf || ColumnText(columns.stmt, 1) == "pdf";
    }
    if (!hasPdf &&
        sqlite3_exec(m_db, "alter table transcripts add column pdf text not null default ''",
                     nullptr, nullptr, &message) != SQLITE_OK) {
        if (error)
            *error = message ? message : "cannot extend the table";
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool RecordStore::put(const std::string& account, const std::string& id, const std::string& fields,
                      const std::string& pdf, std::time_t now) {
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return false;
    Statement s(m_db,
                "insert or replace into transcripts(account, jyx_id, fields, uploaded_at, pdf) "
                "values(?, ?, ?, ?, ?)");
    // Bound by position: 1 account, 2 id, 3 fields, 4 the upload time as a 64-bit integer, 5 the
    // PDF key.
    if (!s.stmt || !s.bind(1, account) || !s.bind(2, id) || !s.bind(3, fields) ||
        sqlite3_bind_int64(s.stmt, 4, now) != SQLITE_OK || !s.bind(5, pdf))
        return false;
    // On the (account, jyx_id) key a second upload of the same id overwrites fields, time and PDF
    // instead of failing.
    return sqlite3_step(s.stmt) == SQLITE_DONE;
}

bool RecordStore::get(const std::string& account, const std::string& id, StoredRecord& out) {
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return false;
    Statement s(m_db,
                "select jyx_id, fields, pdf from transcripts where account = ? and jyx_id = ?");
    if (!s.stmt || !s.bind(1, account) || !s.bind(2, id) || sqlite3_step(s.stmt) != SQLITE_ROW)
        return false;
    out = {ColumnText(s.stmt, 0), ColumnText(s.stmt, 1), ColumnText(s.stmt, 2)};
    return true;
}

long long RecordStore::count() {
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return 0;
    Statement s(m_db, "select count(*) from transcripts");
    return s.stmt && sqlite3_step(s.stmt) == SQLITE_ROW ? sqlite3_column_int64(s.stmt, 0) : 0;
}

bool RecordStore::missing(const std::string& account, const std::set<std::string>& known,
                          std::vector<StoredRecord>& out) {
    std::lock_guard lock(m_mutex);
    out.clear();
    if (!m_db)
        return false;
    // uploaded_at has one-second steps, so rowid breaks ties between uploads made in the same
    // second.
    Statement s(m_db, "select jyx_id, fields, pdf from transcripts where account = ? "
                      "order by uploaded_at, rowid");
    if (!s.stmt || !s.bind(1, account))
        return false;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        StoredRecord r{ColumnText(s.stmt, 0), ColumnText(s.stmt, 1), ColumnText(s.stmt, 2)};
        // The known ids are filtered here rather than in SQL, so the set can be any size; every
        // row of the account is still read.
        if (!known.count(r.id))
            out.push_back(std::move(r));
    }
    // The loop stops on DONE once all rows are read; any other code is an error partway, and out
    // may then hold a partial list alongside false.
    return rc == SQLITE_DONE;
}
