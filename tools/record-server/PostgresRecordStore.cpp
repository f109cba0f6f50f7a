// The store on PostgreSQL: records and files in the database, so that any
// number of server instances share it and keep nothing of their own. Every
// writing operation is one transaction; two instances writing the same record
// or file at once meet at its unique key, whose conflict rule keeps one.
#include "RecordStore.h"
#include "StoreRegistry.h"
#include "StoreSchema.h"

#include <libpq-fe.h>
#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>

namespace {

constexpr std::size_t kChunkBytes = 1u << 20;

std::string Quoted(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "'";
}

// The connection string as libpq reads it, with bounded waits added where it
// sets none: the connection itself, and TCP keep-alives that notice a
// database host gone away.
std::optional<std::string> PrepareConninfo(const std::string& conninfo, int timeoutSeconds,
                                           std::string* error) {
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &message);
    if (!options) {
        if (error)
            *error = "bad database connection string: " +
                     std::string(message ? message : "cannot be read");
        PQfreemem(message);
        return std::nullopt;
    }
    std::map<std::string, std::string> set;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (o->val && *o->val)
            set[o->keyword] = o->val;
    }
    PQconninfoFree(options);
    const std::map<std::string, std::string> defaults = {
        {"connect_timeout", std::to_string(timeoutSeconds)},
        {"keepalives", "1"},
        {"keepalives_idle", "30"},
        {"keepalives_interval", "10"},
        {"keepalives_count", "3"},
        {"application_name", "jyx-record-server"},
    };
    for (const auto& [key, value] : defaults)
        set.emplace(key, value);
    std::string out;
    for (const auto& [key, value] : set)
        out += (out.empty() ? "" : " ") + key + "=" + Quoted(value);
    return out;
}

// A text array literal ({"a","b"}) for a parameter of type text[].
std::string TextArray(const std::vector<std::string>& values) {
    std::string out = "{";
    for (const auto& v : values) {
        if (out.size() > 1)
            out.push_back(',');
        out.push_back('"');
        for (char c : v) {
            if (c == '"' || c == '\\')
                out.push_back('\\');
            out.push_back(c);
        }
        out.push_back('"');
    }
    return out + "}";
}

// Open connections, lent to one operation at a time.
class Pool {
public:
    Pool(std::string conninfo, std::size_t size, std::chrono::seconds timeout, bool durable)
        : m_conninfo(std::move(conninfo)), m_size(std::max<std::size_t>(1, size)),
          m_timeout(timeout), m_durable(durable) {}

    // A connection, opened when none is idle and the pool has room; null
    // (with the reason) when none could be had in time.
    std::unique_ptr<pqxx::connection> take(std::string* error) {
        std::unique_lock lock(m_mutex);
        if (!m_free.wait_for(lock, m_timeout, [&] { return !m_idle.empty() || m_open < m_size; })) {
            *error = "no database connection free";
            return nullptr;
        }
        if (!m_idle.empty()) {
            auto c = std::move(m_idle.back());
            m_idle.pop_back();
            return c;
        }
        ++m_open;
        lock.unlock();
        try {
            auto c = std::make_unique<pqxx::connection>(m_conninfo);
            // A statement never outlasts a client's request, waits for a row
            // lock included; without durability a commit does not wait for
            // the flush.
            pqxx::nontransaction setup(*c);
            setup.exec("set statement_timeout = " + std::to_string(m_timeout.count() * 1000));
            if (!m_durable)
                setup.exec("set synchronous_commit = off");
            return c;
        } catch (const std::exception& e) {
            *error = e.what();
            give(nullptr);
            return nullptr;
        }
    }

    // Closes the idle connections: after one broke (the database restarted,
    // an administrator ended them) the others most likely did too.
    void dropIdle() {
        std::lock_guard lock(m_mutex);
        m_open -= m_idle.size();
        m_idle.clear();
        m_free.notify_all();
    }

    // Returns a connection; null: it broke and is closed.
    void give(std::unique_ptr<pqxx::connection> c) {
        std::lock_guard lock(m_mutex);
        if (c && c->is_open())
            m_idle.push_back(std::move(c));
        else
            --m_open;
        m_free.notify_one();
    }

private:
    const std::string m_conninfo;
    const std::size_t m_size;
    const std::chrono::seconds m_timeout;
    const bool m_durable;
    std::mutex m_mutex;
    std::condition_variable m_free;
    std::vector<std::unique_ptr<pqxx::connection>> m_idle;
    std::size_t m_open = 0;
};

class PostgresStore;

// Received bytes wait in a spool; the database sees them in one short
// transaction at the commit, so a slow client never holds a connection.
class ChunkWriter : public FileWriter {
public:
    ChunkWriter(PostgresStore& store, std::string key) : m_store(store), m_key(std::move(key)) {}
    bool write(const char* data, std::size_t n) override { return m_spool.append(data, n); }
    bool commit() override;

private:
    PostgresStore& m_store;
    std::string m_key;
    Spool m_spool;
};

class SpoolReader : public FileReader {
public:
    std::uint64_t size() const override { return spool.size(); }
    std::size_t read(char* data, std::size_t n) override { return spool.read(data, n); }
    Spool spool;
};

class PostgresStore : public RecordStore, public FileStore {
public:
    PostgresStore(const StoreSettings& s, std::string conninfo)
        : m_pool(std::move(conninfo), s.connections, s.timeout, s.durable), m_log(s.log) {}

    bool open(std::string* error) {
        std::string why;
        auto c = m_pool.take(&why);
        if (!c) {
            if (error)
                *error = "cannot connect to the database: " + why;
            return false;
        }
        try {
            migrate(*c);
        } catch (const std::exception& e) {
            if (error)
                *error = e.what();
            return false;
        }
        m_pool.give(std::move(c));
        return true;
    }

    // Runs `work` on a lent connection. A connection that broke is closed
    // and the work tried once more on a new one: every operation may run
    // twice (an upsert, a whole file replaced), even when its first commit
    // was lost on the way back.
    bool run(const char* what, const std::function<void(pqxx::connection&)>& work) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string why;
            auto c = m_pool.take(&why);
            if (!c) {
                report(what, why);
                return false;
            }
            try {
                work(*c);
                m_pool.give(std::move(c));
                return true;
            } catch (const pqxx::broken_connection& e) {
                report(what, e.what());
                m_pool.give(nullptr);
                m_pool.dropIdle();
            } catch (const pqxx::in_doubt_error& e) {
                report(what, e.what());
                m_pool.give(nullptr);
                m_pool.dropIdle();
            } catch (const std::exception& e) {
                report(what, e.what());
                m_pool.give(c->is_open() ? std::move(c) : nullptr);
                return false;
            }
        }
        return false;
    }

    // --- records -------------------------------------------------------------

    bool put(const std::string& account, const std::string& id, const std::string& fields,
             const std::string& pdf, std::time_t now) override {
        return run("store a record", [&](pqxx::connection& c) {
            pqxx::work w(c);
            w.exec_params("insert into transcripts(account, jyx_id, fields, uploaded_at, pdf) "
                          "values($1, $2, $3, $4, $5) " +
                              std::string(kOnConflict),
                          account, id, fields, static_cast<long long>(now), pdf);
            w.commit();
        });
    }

    // The record goes in with its PDF in one statement: the PDF found and
    // the record written see the same files. The search through the folder
    // (every name read) runs only when the exact name is not there.
    UploadResult putUpload(const std::string& account, const std::string& id,
                           const std::string& fields, const std::optional<std::string>& pdfKey,
                           std::time_t now, std::string* pdfOut) override {
        std::optional<std::string> kept;
        const bool ok = run("store an upload", [&](pqxx::connection& c) {
            pqxx::work w(c);
            const pqxx::result r = w.exec_params(
                "with pdf as (select coalesce("
                "  (select name from files where name = $4::text),"
                "  (select name from files where " +
                    EndingIn(5, 6) +
                    "   order by stored_at desc, blob_id desc limit 1)) as name) "
                    "insert into transcripts(account, jyx_id, fields, uploaded_at, pdf) "
                    "select $1::text, $2::text, $3::text, $7::bigint, name from pdf "
                    "where name is not null " +
                    std::string(kOnConflict) + " returning pdf",
                account, id, fields, pdfKey ? pdfKey->c_str() : nullptr, "jyx/", "_" + id + ".pdf",
                static_cast<long long>(now));
            w.commit();
            kept.reset();
            if (!r.empty())
                kept = r[0][0].as<std::string>();
        });
        if (!ok)
            return UploadResult::Failed;
        if (!kept)
            return UploadResult::NoPdf;
        if (pdfOut)
            *pdfOut = *kept;
        return UploadResult::Stored;
    }

    bool get(const std::string& account, const std::string& id, StoredRecord& out) override {
        bool found = false;
        return run("read a record",
                   [&](pqxx::connection& c) {
                       pqxx::read_transaction t(c);
                       const pqxx::result r =
                           t.exec_params("select jyx_id, fields, pdf from transcripts "
                                         "where account = $1 and jyx_id = $2",
                                         account, id);
                       found = !r.empty();
                       if (found)
                           out = {r[0][0].as<std::string>(), r[0][1].as<std::string>(),
                                  r[0][2].as<std::string>()};
                   }) &&
               found;
    }

    long long count() override {
        long long n = -1;
        run("count the records", [&](pqxx::connection& c) {
            pqxx::read_transaction t(c);
            n = t.exec("select count(*) from transcripts")[0][0].as<long long>();
        });
        return n;
    }

    bool missing(const std::string& account, const std::set<std::string>& known,
                 std::vector<StoredRecord>& out) override {
        return run("list the records of an account", [&](pqxx::connection& c) {
            out.clear();
            pqxx::read_transaction t(c);
            const pqxx::result r =
                t.exec_params("select jyx_id, fields, pdf from transcripts "
                              "where account = $1 and not (jyx_id = any($2::text[])) "
                              "order by uploaded_at, jyx_id",
                              account, TextArray({known.begin(), known.end()}));
            for (const auto& row : r)
                out.push_back(
                    {row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::string>()});
        });
    }

    FileStore& files() override { return *this; }

    int schemaVersion() override {
        int version = -1;
        run("read the schema version", [&](pqxx::connection& c) {
            pqxx::read_transaction t(c);
            version = t.exec("select version from schema_version")[0][0].as<int>();
        });
        return version;
    }

    // --- files ---------------------------------------------------------------

    std::optional<std::string> key(std::string_view name) const override {
        const auto rel = StorageName(name);
        if (!rel)
            return std::nullopt;
        return rel->generic_string();
    }

    std::unique_ptr<FileWriter> create(const std::string& key, std::uint64_t) override {
        return std::make_unique<ChunkWriter>(*this, key);
    }

    // The new content's chunks first, then the name pointed at them. A
    // replacement takes the name's row lock before it reads which chunks
    // were current, so of two replacing at once the second drops the
    // first's chunks, and no chunk is left without a name.
    bool storeFile(const std::string& key, Spool& content) {
        return run("store a file", [&](pqxx::connection& c) {
            content.rewind();
            pqxx::work w(c);
            const long long blob = w.exec("select nextval('file_blobs')")[0][0].as<long long>();
            std::string piece(kChunkBytes, '\0');
            for (int seq = 0;; ++seq) {
                std::size_t got = 0;
                for (std::size_t n; got < piece.size() &&
                                    (n = content.read(piece.data() + got, piece.size() - got)) > 0;)
                    got += n;
                if (got == 0 && seq > 0)
                    break;
                w.exec_params("insert into file_chunks(blob_id, seq, data) values($1, $2, $3)",
                              blob, seq, pqxx::binarystring(piece.data(), got));
                if (got < piece.size())
                    break;
            }
            const long long size = static_cast<long long>(content.size());
            const char* stamp = "(extract(epoch from clock_timestamp()) * 1000)::bigint";
            const pqxx::result added =
                w.exec_params("insert into files(name, blob_id, size, stored_at) values($1, $2, "
                              "$3, " +
                                  std::string(stamp) + ") on conflict (name) do nothing",
                              key, blob, size);
            if (added.affected_rows() == 0) {
                const long long old =
                    w.exec_params("select blob_id from files where name = $1 for update", key)[0][0]
                        .as<long long>();
                w.exec_params("update files set blob_id = $2, size = $3, stored_at = " +
                                  std::string(stamp) + " where name = $1",
                              key, blob, size);
                w.exec_params("delete from file_chunks where blob_id = $1", old);
            }
            w.commit();
        });
    }

    // The whole file as one snapshot, read into a spool before it is sent.
    std::unique_ptr<FileReader> open(const std::string& key) override {
        auto reader = std::make_unique<SpoolReader>();
        bool found = false;
        const bool ok = run("read a file", [&](pqxx::connection& c) {
            reader = std::make_unique<SpoolReader>();
            pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> t(c);
            const pqxx::result f =
                t.exec_params("select blob_id, size from files where name = $1", key);
            found = !f.empty();
            if (!found)
                return;
            const long long blob = f[0][0].as<long long>();
            for (int seq = 0;; ++seq) {
                const pqxx::result r = t.exec_params(
                    "select data from file_chunks where blob_id = $1 and seq = $2", blob, seq);
                if (r.empty())
                    break;
                const pqxx::binarystring data(r[0][0]);
                if (!reader->spool.append(data.get(), data.size()))
                    throw std::runtime_error("cannot keep the file's content");
            }
            if (reader->spool.size() != f[0][1].as<unsigned long long>())
                throw std::runtime_error("the stored file " + key + " is not whole");
        });
        return ok && found ? std::move(reader) : nullptr;
    }

    std::set<std::string> nonEmpty(const std::vector<std::string>& keys) override {
        std::set<std::string> found;
        if (keys.empty())
            return found;
        run("look files up", [&](pqxx::connection& c) {
            found.clear();
            pqxx::read_transaction t(c);
            for (const auto& row :
                 t.exec_params("select name from files where name = any($1::text[]) and size > 0",
                               TextArray(keys)))
                found.insert(row[0].as<std::string>());
        });
        return found;
    }

    std::optional<std::string> newestEndingIn(const std::string& folder,
                                              const std::string& suffix) override {
        std::optional<std::string> name;
        run("look a file up", [&](pqxx::connection& c) {
            pqxx::read_transaction t(c);
            const pqxx::result r =
                t.exec_params("select name from files where " + EndingIn(1, 2) +
                                  " order by stored_at desc, blob_id desc limit 1",
                              folder + "/", suffix);
            name.reset();
            if (!r.empty())
                name = r[0][0].as<std::string>();
        });
        return name;
    }

    bool exists(const std::string& key) override {
        bool found = false;
        run("look a file up", [&](pqxx::connection& c) {
            pqxx::read_transaction t(c);
            found = !t.exec_params("select 1 from files where name = $1", key).empty();
        });
        return found;
    }

private:
    static constexpr const char* kOnConflict =
        "on conflict (account, jyx_id) do update set fields = excluded.fields, "
        "uploaded_at = excluded.uploaded_at, pdf = excluded.pdf";
    // Names directly inside the folder of parameter `folder` (ending in "/")
    // that end in parameter `suffix` with something before it; hidden names
    // (".") left out as the folder store does.
    static std::string EndingIn(int folder, int suffix) {
        const std::string f = "$" + std::to_string(folder) + "::text";
        const std::string x = "$" + std::to_string(suffix) + "::text";
        return "left(name, char_length(" + f + ")) = " + f +
               " and position('/' in substr(name, char_length(" + f + ") + 1)) = 0" +
               " and substr(name, char_length(" + f + ") + 1, 1) <> '.'" +
               " and char_length(name) > char_length(" + f + ") + char_length(" + x + ")" +
               " and right(name, char_length(" + x + ")) = " + x;
    }

    void report(const char* what, const std::string& why) {
        if (m_log)
            m_log(std::string("database: cannot ") + what + ": " + why);
    }

    // One transaction under an advisory lock: instances starting together
    // migrate one after the other, and a failed step changes nothing.
    void migrate(pqxx::connection& c) {
        pqxx::work w(c);
        w.exec("select pg_advisory_xact_lock(hashtext('jyx-record-server schema'))");
        w.exec(kSchemaVersionTable);
        const pqxx::result v = w.exec("select version from schema_version");
        int version = 0;
        if (!v.empty()) {
            version = v[0][0].as<int>();
        } else {
            if (!w.exec("select to_regclass('transcripts')")[0][0].is_null())
                version = w.exec("select 1 from information_schema.columns where table_schema = "
                                 "current_schema() and table_name = 'transcripts' and "
                                 "column_name = 'pdf'")
                                  .empty()
                              ? 1
                              : 2;
            w.exec("insert into schema_version values(" + std::to_string(version) + ")");
        }
        if (version > kSchemaVersion)
            throw std::runtime_error("the database has schema version " + std::to_string(version) +
                                     "; this server knows versions up to " +
                                     std::to_string(kSchemaVersion));
        for (const SchemaStep& step : kSchemaSteps) {
            if (step.version <= version)
                continue;
            if (*step.postgres)
                w.exec(step.postgres);
            w.exec("update schema_version set version = " + std::to_string(step.version));
        }
        w.commit();
    }

    Pool m_pool;
    std::function<void(const std::string&)> m_log;
};

bool ChunkWriter::commit() {
    return m_store.storeFile(m_key, m_spool);
}

} // namespace

std::unique_ptr<RecordStore> OpenPostgresStore(const StoreSettings& settings, std::string* error) {
    const auto conninfo = PrepareConninfo(settings.database, int(settings.timeout.count()), error);
    if (!conninfo)
        return nullptr;
    auto store = std::make_unique<PostgresStore>(settings, *conninfo);
    if (!store->open(error))
        return nullptr;
    return store;
}

int CurrentSchemaVersion() {
    return kSchemaVersion;
}

std::unique_ptr<RecordStore> OpenRecordStore(const StoreSettings& settings, std::string* error) {
    return settings.database.empty() ? OpenSqliteStore(settings, error)
                                     : OpenPostgresStore(settings, error);
}
