// The store's contract as one table of cases, run against both back ends:
// the embedded store (SQLite and a files folder) and PostgreSQL.
#include "RecordStore.h"
#include "PostgresTestSupport.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>
#include <thread>

namespace {

// A fresh, empty store of one back end and the means to reach its tables
// underneath it.
class StoreUnderTest {
public:
    // Only the PostgreSQL back end gets a TestDatabase. For the embedded back end m_db stays null,
    // so database() returns null and exec() and open() never touch it.
    explicit StoreUnderTest(bool postgres) : m_postgres(postgres) {
        if (postgres)
            m_db = std::make_unique<TestDatabase>();
    }
    bool postgres() const { return m_postgres; }
    TestDatabase* database() const { return m_db.get(); }

    // Every call points at the same temporary folder and, for PostgreSQL, the same database, so a
    // later open sees what an earlier store left behind. The migration test relies on this when it
    // reopens a store.
    std::unique_ptr<RecordStore> open(std::string* error) const {
        StoreSettings s;
        s.dataDir = m_dir.path().toStdString();
        s.durable = false;
        if (m_postgres)
            s.database = m_db->conninfo();
        // Any line the store logs fails the running test, so a case passes only while the store
        // stays silent.
        s.log = [](const std::string& line) { ADD_FAILURE() << line; };
        return OpenRecordStore(s, error);
    }

    // Runs statements on the tables directly, as an older server or an
    // administrator would.
    bool exec(const std::string& sql) const {
        // Runs the statement on a new connection outside any transaction. A thrown error is
        // reported as a test failure and turned into false.
        if (m_postgres) {
            try {
                pqxx::nontransaction(*m_db->connect()).exec(sql);
                return true;
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                return false;
            }
        }
        // The embedded back end's tables live in records.db inside the data folder, opened here
        // directly. sqlite3_exec runs only if the open succeeded, and the handle is closed on
        // every path.
        sqlite3* db = nullptr;
        const std::string path = m_dir.filePath("records.db").toStdString();
        const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        EXPECT_TRUE(ok) << sqlite3_errmsg(db);
        sqlite3_close(db);
        return ok;
    }

private:
    bool m_postgres;
    // QTemporaryDir deletes the folder and its contents when destroyed, so each StoreUnderTest
    // begins with an empty data folder.
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_db;
};

// Returns false if the name is refused, create yields no writer, a write fails, or the commit
// fails. With commit false the writer is dropped uncommitted, which is how an interrupted transfer
// is imitated. Example: 2,600,000 bytes go out as 371 pieces of 7001 bytes and a last piece of
// 2,629. Empty content skips the loop, so only create and commit run.
bool StoreFile(FileStore& files, const std::string& name, const std::string& content,
               bool commit = true) {
    const auto key = files.key(name);
    if (!key)
        return false;
    auto w = files.create(*key, content.size());
    // Written in uneven pieces, as a transfer arrives.
    for (std::size_t at = 0; w && at < content.size(); at += 7001) {
        if (!w->write(content.data() + at, std::min<std::size_t>(7001, content.size() - at)))
            return false;
    }
    return w && (!commit || w->commit());
}

// Reads in 64 KiB chunks until read returns 0, then checks the total against the size the reader
// reports. It gives nullopt both for a refused name and for an absent file.
std::optional<std::string> LoadFile(FileStore& files, const std::string& name) {
    const auto key = files.key(name);
    const auto r = key ? files.open(*key) : nullptr;
    if (!r)
        return std::nullopt;
    std::string content;
    char buf[65536];
    for (std::size_t n; (n = r->read(buf, sizeof buf)) > 0;)
        content.append(buf, n);
    EXPECT_EQ(content.size(), r->size()) << name;
    return content;
}

std::vector<std::string> Ids(const std::vector<StoredRecord>& records) {
    std::vector<std::string> ids;
    for (const auto& r : records)
        ids.push_back(r.id);
    return ids;
}

// The bytes depend only on index and seed, so a run is repeatable. Different seeds let a
// replacement's content be told apart from the content it replaced.
std::string Binary(std::size_t size, unsigned seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = char((i * 2654435761u + seed) >> 13);
    return s;
}

// `what` labels failures through SCOPED_TRACE. `check` receives a freshly opened, empty store.
struct ContractCase {
    const char* what;
    std::function<void(RecordStore&)> check;
};

// Built once as a function-local static and shared by both back-end instantiations.
const std::vector<ContractCase>& Cases() {
    static const std::vector<ContractCase> cases = {
        {"a record reads back as it was stored",
         [](RecordStore& s) {
             // The text grows past 1.5 million bytes and mixes CJK characters, escaped quotes,
             // SQL-style doubled apostrophes and a backslash. Any quoting or truncation in the
             // store's statements would therefore change it on the way back.
             std::string text = "{\"strContent\":\"被询问人：\\\"我\\\" 说 'it''s' \\\\ ok\"";
             while (text.size() < 1'500'000)
                 text += ",\"x\":\"那天上午我在店里整理货架。\"";
             text += "}";
             EXPECT_TRUE(s.put("350100198001010011", "R1", text, "jyx/a_R1.pdf", 100));
             StoredRecord r;
             ASSERT_TRUE(s.get("350100198001010011", "R1", r));
             EXPECT_EQ(r.id, "R1");
             EXPECT_EQ(r.fields, text);
             EXPECT_EQ(r.pdf, "jyx/a_R1.pdf");
             // The same account under another id finds nothing, and the count confirms only one
             // row exists.
             EXPECT_FALSE(s.get("350100198001010011", "R2", r));
             EXPECT_EQ(s.count(), 1);
             EXPECT_EQ(s.schemaVersion(), CurrentSchemaVersion());
         }},
        {"an upload repeated keeps one record, the later one",
         [](RecordStore& s) {
             EXPECT_TRUE(s.put("a", "R1", "{\"v\":1}", "jyx/1.pdf", 100));
             EXPECT_TRUE(s.put("a", "R1", "{\"v\":2}", "jyx/2.pdf", 200));
             StoredRecord r;
             ASSERT_TRUE(s.get("a", "R1", r));
             EXPECT_EQ(r.fields, "{\"v\":2}");
             EXPECT_EQ(r.pdf, "jyx/2.pdf");
             EXPECT_EQ(s.count(), 1);
         }},
        {"the same upload arriving many times at once is stored once",
         [](RecordStore& s) {
             // The PDF is stored first so that every putUpload finds it. Twelve threads then race
             // on one account and id. Each must report Stored, yet exactly one record may remain,
             // so concurrent upserts must neither fail nor duplicate.
             ASSERT_TRUE(StoreFile(s.files(), "jyx/x_y_z_R1.pdf", "%PDF"));
             std::vector<std::thread> threads;
             std::atomic<int> stored{0};
             for (int i = 0; i < 12; ++i)
                 threads.emplace_back([&s, &stored, i] {
                     // The atomic counter adds 1 for each Stored result. A plain int here would be
                     // a data race between the threads.
                     stored +=
                         s.putUpload("a", "R1", "{\"n\":" + std::to_string(i) + "}",
                                     std::string("jyx/x_y_z_R1.pdf"), 100) == UploadResult::Stored;
                 });
             for (auto& t : threads)
                 t.join();
             EXPECT_EQ(stored, 12);
             EXPECT_EQ(s.count(), 1);
         }},
        {"the records a client lacks come oldest first",
         [](RecordStore& s) {
             // Ids a client may hold, with the characters a list or an array
             // literal would take for its own.
             const std::vector<std::string> odd = {"q\"uote", "back\\slash", "{brace}", "c,omma",
                                                   "it's",    "空 格",       "NULL"};
             // All seven odd ids are stored at time 5, before the three ordinary records.
             for (const auto& id : odd)
                 EXPECT_TRUE(s.put("a", id, "{}", "", 5)) << id;
             EXPECT_TRUE(s.put("a", "late", "{}", "", 30));
             EXPECT_TRUE(s.put("a", "b", "{}", "", 20));
             EXPECT_TRUE(s.put("a", "a", "{}", "", 20)); // same second: by id
             std::vector<StoredRecord> out;
             // With every odd id held, the three others come back ordered by time, then id: a and
             // b share 20 and sort by id, and late at 30 comes last.
             ASSERT_TRUE(s.missing("a", {odd.begin(), odd.end()}, out));
             EXPECT_EQ(Ids(out), (std::vector<std::string>{"a", "b", "late"}));
             // Holding a, late and an unknown id leaves the seven odd ids plus b, so eight.
             // Expecting 8 rather than 11 also shows that missing replaces the vector's old
             // contents instead of appending.
             ASSERT_TRUE(s.missing("a", {"a", "late", "unknown"}, out));
             EXPECT_EQ(out.size(), odd.size() + 1);
             // An account with no records and an empty held list succeeds with an empty result.
             ASSERT_TRUE(s.missing("nobody", {}, out));
             EXPECT_TRUE(out.empty());
         }},
        {"an account's token reaches only its own records",
         [](RecordStore& s) {
             // The same id under two accounts makes two separate records.
             EXPECT_TRUE(s.put("350100198001010011", "R1", "{\"who\":1}", "", 5));
             EXPECT_TRUE(s.put("350100198001010012", "R1", "{\"who\":2}", "", 5));
             EXPECT_EQ(s.count(), 2);
             std::vector<StoredRecord> out;
             // An empty held list asks for everything the account has, which is only the record
             // with who 2.
             ASSERT_TRUE(s.missing("350100198001010012", {}, out));
             ASSERT_EQ(out.size(), 1u);
             EXPECT_EQ(out[0].fields, "{\"who\":2}");
             StoredRecord r;
             EXPECT_FALSE(s.get("350100198001010013", "R1", r));
         }},
        {"particulars are kept only with their PDF",
         [](RecordStore& s) {
             std::string pdf;
             // No file exists yet, so the upload is refused as NoPdf and nothing is stored.
             EXPECT_EQ(s.putUpload("a", "R9", "{}", std::string("jyx/x_R9.pdf"), 5, &pdf),
                       UploadResult::NoPdf);
             EXPECT_EQ(s.count(), 0);
             // Names that do not count as this record's PDF.
             for (const char* other : {"jyx/sub/x_R9.pdf", "jyx/.hidden_R9.pdf", "jyx/_R9.pdf",
                                       "x_R9.pdf", "jyx/x_R90.pdf", "jyx/x_R9.pdf.png"})
                 ASSERT_TRUE(StoreFile(s.files(), other, "%PDF")) << other;
             // Only near-miss names exist: a subfolder, a hidden name, an empty prefix, outside
             // jyx, R90, and an extra extension. With no name given, the upload is still refused.
             EXPECT_EQ(s.putUpload("a", "R9", "{}", std::nullopt, 5), UploadResult::NoPdf);
             // Otherwise named: the newest that ends in "_R9.pdf".
             ASSERT_TRUE(StoreFile(s.files(), "jyx/older_R9.pdf", "%PDF-1"));
             // The pause gives newer_R9.pdf a later time than older_R9.pdf, so "newest" has one
             // answer.
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             ASSERT_TRUE(StoreFile(s.files(), "jyx/newer_R9.pdf", "%PDF-2"));
             // The named file does not exist, so the store falls back to the newest matching file
             // and reports it through the pdf out-parameter.
             EXPECT_EQ(s.putUpload("a", "R9", "{}", std::string("jyx/missing_R9.pdf"), 5, &pdf),
                       UploadResult::Stored);
             EXPECT_EQ(pdf, "jyx/newer_R9.pdf");
             // The exact name wins over newer ones.
             EXPECT_EQ(s.putUpload("a", "R9", "{}", std::string("jyx/older_R9.pdf"), 6, &pdf),
                       UploadResult::Stored);
             // The second upload named an existing file, so that file is kept although a newer one
             // matches. The upload replaced the first record, so the count stays 1.
             StoredRecord r;
             ASSERT_TRUE(s.get("a", "R9", r));
             EXPECT_EQ(r.pdf, "jyx/older_R9.pdf");
             EXPECT_EQ(s.count(), 1);
         }},
        {"files come back whole, and a replacement wins whole or not at all",
         [](RecordStore& s) {
             FileStore& f = s.files();
             // Several of the database's pieces, zero bytes included.
             const std::string big = Binary(2'600'000, 1);
             ASSERT_TRUE(StoreFile(f, "jyx/big.pdf", big));
             EXPECT_EQ(LoadFile(f, "jyx/big.pdf"), big);
             EXPECT_EQ(LoadFile(f, "/jyx\\big.pdf"), big); // the same name as the client sends it
             // A transfer that never completes leaves the old content.
             ASSERT_TRUE(StoreFile(f, "jyx/big.pdf", Binary(1000, 2), false));
             EXPECT_EQ(LoadFile(f, "jyx/big.pdf"), big);
             const std::string small = Binary(1000, 3);
             // A smaller replacement after a larger file must read back exactly. LoadFile's size
             // check would catch any tail of the old content left behind.
             ASSERT_TRUE(StoreFile(f, "jyx/big.pdf", small));
             EXPECT_EQ(LoadFile(f, "jyx/big.pdf"), small);

             // R1_fig.png exists but is empty, and R1_sig1.png and it's.png were never stored.
             // Only R1_sig.png therefore counts as non-empty, while exists still reports the empty
             // file.
             ASSERT_TRUE(StoreFile(f, "R1_sig.png", "\x89PNG"));
             ASSERT_TRUE(StoreFile(f, "R1_fig.png", ""));
             EXPECT_EQ(LoadFile(f, "R1_fig.png"), "");
             EXPECT_FALSE(LoadFile(f, "R1_sig1.png"));
             EXPECT_EQ(f.nonEmpty({"R1_sig.png", "R1_sig1.png", "R1_fig.png", "it's.png"}),
                       std::set<std::string>{"R1_sig.png"});
             EXPECT_TRUE(f.exists("R1_fig.png"));
             EXPECT_FALSE(f.exists("R1_sig1.png"));
         }},
        {"names that lead out of the store are refused",
         [](RecordStore& s) {
             FileStore& f = s.files();
             // A leading slash is dropped, a backslash becomes a slash, and a "." segment
             // disappears.
             EXPECT_EQ(f.key("/jyx\\a.pdf"), "jyx/a.pdf");
             EXPECT_EQ(f.key("jyx/./a.pdf"), "jyx/a.pdf");
             // Refused names include parent segments, empty, the root alone, a folder with a
             // trailing slash, and an embedded NUL. The NUL survives only because the string is
             // built with an explicit length of 3.
             for (const std::string& bad : std::vector<std::string>{
                      "../records.db", "jyx/../../x", "", "/", "jyx/", std::string("a\0b", 3)})
                 EXPECT_FALSE(f.key(bad)) << bad;
         }},
    };
    return cases;
}

} // namespace

// The parameter is the back end's name, and postgres() is true only for "postgresql".
class RecordStoreContract : public ::testing::TestWithParam<const char*> {
protected:
    bool postgres() const { return std::string(GetParam()) == "postgresql"; }
};

TEST_P(RecordStoreContract, EveryCaseHolds) {
    if (postgres()) {
        TestDatabase probe;
        JYX_REQUIRE_POSTGRES(probe);
    }
    // Each case gets its own StoreUnderTest, and so its own empty folder or database. An ASSERT
    // inside a case's lambda ends only that lambda, but the ASSERT on open below ends the whole
    // test, skipping the remaining cases.
    for (const ContractCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        StoreUnderTest under(postgres());
        std::string error;
        const auto store = under.open(&error);
        ASSERT_TRUE(store) << error;
        c.check(*store);
    }
}

// The first-version table is created before any open, so the first open must migrate it.
TEST_P(RecordStoreContract, OlderStoresAreMigratedAndNewerOnesRefused) {
    StoreUnderTest under(postgres());
    if (postgres())
        JYX_REQUIRE_POSTGRES(*under.database());
    // A store of the first version: no version table, no PDF names.
    ASSERT_TRUE(under.exec("create table transcripts(account text not null, jyx_id text not "
                           "null, fields text not null, uploaded_at bigint not null, "
                           "primary key(account, jyx_id))"));
    // The row has no PDF column. After migration it must read back with an empty pdf.
    ASSERT_TRUE(under.exec("insert into transcripts values('a', '1', '{}', 5)"));
    std::string error;
    {
        // Each store lives in its own block and is destroyed before the next open of the same
        // folder or database.
        const auto store = under.open(&error);
        ASSERT_TRUE(store) << error;
        EXPECT_EQ(store->schemaVersion(), CurrentSchemaVersion());
        StoredRecord r;
        ASSERT_TRUE(store->get("a", "1", r));
        EXPECT_EQ(r.pdf, "");
        // Storing a PDF name checks that the migrated table accepts the column the first version
        // lacked.
        EXPECT_TRUE(store->put("a", "2", "{}", "jyx/x_2.pdf", 6));
    }
    {
        // Opening again changes nothing.
        const auto store = under.open(&error);
        ASSERT_TRUE(store) << error;
        EXPECT_EQ(store->count(), 2);
    }
    // The migration created schema_version. Raising it above the current version must make open
    // fail with an error naming that version.
    ASSERT_TRUE(under.exec("update schema_version set version = 99"));
    EXPECT_FALSE(under.open(&error));
    EXPECT_NE(error.find("schema version 99"), std::string::npos) << error;
}

// Each instantiation's test name ends with the back end's name, taken from the parameter string.
INSTANTIATE_TEST_SUITE_P(BackEnds, RecordStoreContract, ::testing::Values("embedded", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });
