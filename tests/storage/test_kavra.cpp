// Tests of the storage library: connection, record set, table and field.
#include "storage/Kavra.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh directory below the system temp path, removed with the object.
class TempDir {
public:
    // The name joins the process id, steady-clock ticks and a per-process counter. Two objects
    // made in the same tick still differ, and parallel test processes do not collide.
    TempDir() {
        static std::atomic<int> counter{0};
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_path =
            fs::temp_directory_path() / ("kavra-" + std::to_string(getpid()) + "-" +
                                         std::to_string(stamp) + "-" + std::to_string(counter++));
        fs::create_directories(m_path);
    }
    // The error_code form of remove_all is used so a failed removal does not throw from the
    // destructor.
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // Only builds the path below the directory; the file itself is not created.
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Reads up to n bytes. The string is shrunk to gcount, so a 10-byte file read with n = 16 gives 10
// bytes; callers check the size themselves.
std::string FileHead(const std::string& path, size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), std::streamsize(n));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

// An open connection on a new file with a small table t(id, name, note, data):
// (1,'one',NULL,NULL) (2,'two','x',NULL) (3,'three',NULL,NULL).
class KavraTest : public ::testing::Test {
protected:
    // ExecuteCmd's results in these tests match the change count of the last statement in the
    // text. Here the final insert adds one row, so it returns 1; a lone create returns 0 and a
    // failure returns -1.
    void SetUp() override {
        ASSERT_EQ(db.Open(dir.file("test.db").c_str()), 0) << db.LastErrorMessage();
        ASSERT_EQ(db.ExecuteCmd("create table t (id integer, name text, note text, data blob);"
                                "insert into t (id, name) values (1, 'one');"
                                "insert into t values (2, 'two', 'x', NULL);"
                                "insert into t (id, name) values (3, 'three');"),
                  1);
    }
    // The where text is appended after "from t ", so an empty string counts every row.
    // GetExecScalarRows also gives 0 on errors, so a 0 here proves nothing on its own.
    int Count(const char* where = "") {
        return db.GetExecScalarRows(("select count(*) from t " + std::string(where)).c_str());
    }

    // dir is declared before db, so db is destroyed first and the database closes before the
    // directory is removed.
    TempDir dir;
    CDBConnection db;
};

// ------------------------------------------------------------ connection

TEST(KavraConnection, ClosedConnectionAnswersWithFailureValues) {
    CDBConnection db;
    // The 60000 ms default is there before any Open.
    EXPECT_EQ(db.GetBusyTimeOut(), 60000);

    // A query on a closed connection still returns a set: not open, at EOF, with -1 fields and ""
    // rather than null for strings.
    CDBRecordSet set = db.ExecuteQuery("select 1");
    EXPECT_TRUE(set.IsEof());
    EXPECT_FALSE(set.IsOpen());
    EXPECT_EQ(set.GetFieldNums(), -1);
    EXPECT_STREQ(set.GetStringValue(0), "");
    EXPECT_NE(db.LastResultCode(), 0);
    EXPECT_FALSE(db.LastErrorMessage().empty());

    // Each call on a closed connection gives its own failure value: -1, 0, -1, a nonzero code, or
    // false.
    EXPECT_EQ(db.ExecuteCmd("select 1"), -1);
    EXPECT_EQ(db.GetExecScalarRows("select 7"), 0);
    EXPECT_EQ(db.GetLastInserRowID(), -1);
    EXPECT_EQ(db.GetLastInsertRowID(), -1);
    EXPECT_EQ(db.Changes(), -1);
    EXPECT_NE(db.CommitBegin(), 0);
    EXPECT_FALSE(db.TableExists("t"));
    char byte = 1;
    EXPECT_FALSE(db.ExcuteBolbInfo("insert into t values (?)", &byte, 1));
    CDBParam p = CDBParam::null();
    EXPECT_FALSE(db.ExcuteBolbInfo("insert into t values (?)", &p, 1));
}

TEST_F(KavraTest, OpenNullPathKeepsTheOpenDatabase) {
    // Open with a null path returns -1 and leaves the current database open and usable.
    EXPECT_EQ(db.Open(nullptr), -1);
    EXPECT_EQ(Count(), 3);
}

TEST_F(KavraTest, SecondOpenClosesTheFirstDatabase) {
    // Opening another file closes test.db; reopening it shows its three rows were kept.
    ASSERT_EQ(db.Open(dir.file("other.db").c_str()), 0);
    EXPECT_FALSE(db.TableExists("t"));
    ASSERT_EQ(db.Open(dir.file("test.db").c_str()), 0);
    EXPECT_EQ(Count(), 3);
}

TEST_F(KavraTest, BusyTimeOutSurvivesCloseAndCopyTransfersTheHandle) {
    // The busy timeout belongs to the object and survives Close. After Close, commands fail with
    // -1.
    db.SetBusyTimeOut(1234);
    db.Close();
    EXPECT_EQ(db.GetBusyTimeOut(), 1234);
    EXPECT_EQ(db.ExecuteCmd("select 1"), -1);
    ASSERT_EQ(db.Open(dir.file("test.db").c_str()), 0);

    // Copying moves the handle: the source is left with a null handle and only the copy can run
    // statements.
    CDBConnection copy(db);
    EXPECT_EQ(copy.GetBusyTimeOut(), 1234);
    EXPECT_EQ(db.Handle(), nullptr);
    EXPECT_EQ(copy.GetExecScalarRows("select count(*) from t"), 3);

    CDBConnection assigned;
    // Assignment moves the handle too, leaving copy without one.
    assigned = copy;
    EXPECT_EQ(copy.Handle(), nullptr);
    EXPECT_EQ(assigned.GetExecScalarRows("select count(*) from t"), 3);
}

TEST(KavraConnection, LongAndNonAsciiPathsOpen) {
    TempDir dir;
    fs::path deep = dir.path();
    // Each pass adds a 61-character step (separator plus 60 'd'). Once the path is at least 400
    // characters, a non-ASCII folder name with a space is added.
    while (deep.string().size() < 400)
        deep /= std::string(60, 'd');
    deep /= "笔录 数据";
    fs::create_directories(deep);
    std::string path = (deep / "SysReg.db").string();
    ASSERT_GT(path.size(), 400u);

    CDBConnection db;
    ASSERT_EQ(db.Open(path.c_str()), 0) << db.LastErrorMessage();
    EXPECT_EQ(db.ExecuteCmd("create table a (x)"), 0);
    db.Close();
    EXPECT_TRUE(fs::exists(path));
    ASSERT_EQ(db.Open(path.c_str()), 0);
    EXPECT_TRUE(db.TableExists("a"));
}

TEST(KavraConnection, FileIsEncrypted) {
    TempDir dir;
    std::string path = dir.file("SysReg.db");
    {
        // The inner block destroys the connection, closing the file before its header is read.
        CDBConnection db;
        ASSERT_EQ(db.Open(path.c_str()), 0);
        ASSERT_EQ(db.ExecuteCmd("create table secret (v text); insert into secret values "
                                "('plain text marker');"),
                  1);
    }
    std::string head = FileHead(path, 16);
    ASSERT_EQ(head.size(), 16u);
    // A plain SQLite file starts with this 16-byte header; the encrypted file must not.
    EXPECT_NE(head, std::string("SQLite format 3\0", 16));

    // Without the key SQLite cannot read it...
    sqlite3* raw = nullptr;
    // sqlite3_open succeeds without reading the file. The missing key shows only on the first
    // read, as SQLITE_NOTADB.
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, "select count(*) from sqlite_master", nullptr, nullptr, nullptr),
              SQLITE_NOTADB);
    sqlite3_close(raw);

    // ...and with the library's key it reads back.
    CDBConnection again;
    ASSERT_EQ(again.Open(path.c_str()), 0);
    CDBRecordSet set = again.ExecuteQuery("select v from secret");
    EXPECT_STREQ(set.GetStringValue(0), "plain text marker");
}

// A file the library's key does not open: Open fails with a code and a
// message, and the connection is closed rather than half open.
TEST(KavraConnection, WrongKeyFailsOpenCleanly) {
    TempDir dir;
    // Three files the library must refuse: one encrypted under another key, one unencrypted, and
    // one that is not a database at all.
    std::string otherKey = dir.file("other-key.db");
    std::string plain = dir.file("plain.db");
    std::string garbage = dir.file("garbage.db");
    for (const auto& [path, key] :
         {std::pair{otherKey, std::string("secret")}, std::pair{plain, std::string()}}) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        // sqlite3_key is used only for the first file; the plain one is written without
        // encryption.
        if (!key.empty())
            sqlite3_key(raw, key.data(), int(key.size()));
        ASSERT_EQ(sqlite3_exec(raw, "create table x (v); insert into x values (1);", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    // 4096 copies of one byte, so the file is as long as a page but has no valid header.
    std::ofstream(garbage, std::ios::binary) << std::string(4096, '\x5a');

    for (const std::string& path : {otherKey, plain, garbage}) {
        SCOPED_TRACE(path);
        CDBConnection db;
        // Every refused file leaves a closed connection: the returned code matches LastResultCode,
        // a message is set, and later calls fail as on a never-opened object.
        int rc = db.Open(path.c_str());
        EXPECT_NE(rc, 0);
        EXPECT_EQ(db.LastResultCode(), rc);
        EXPECT_FALSE(db.LastErrorMessage().empty());
        EXPECT_EQ(db.Handle(), nullptr);
        CDBRecordSet set = db.ExecuteQuery("select v from x");
        EXPECT_TRUE(set.IsEof());
        EXPECT_EQ(db.ExecuteCmd("select 1"), -1);
    }
}

TEST(KavraConnection, OpenOnAMissingFolderFails) {
    TempDir dir;
    CDBConnection db;
    // Open does not create missing parent folders.
    std::string path = dir.file("no/such/folder/x.db");
    EXPECT_NE(db.Open(path.c_str()), 0);
    EXPECT_EQ(db.Handle(), nullptr);
    EXPECT_FALSE(db.LastSucceeded());
}

// ------------------------------------------------------------ statements

TEST_F(KavraTest, UpdateThroughExecuteQueryIsDoneWhenItReturns) {
    // ExecuteQuery steps a write at once. Ids 2 and 3 match, so Changes is 2 and the set has no
    // rows and no columns.
    CDBRecordSet set = db.ExecuteQuery("update t set note = 'u' where id >= 2");
    EXPECT_TRUE(db.LastSucceeded());
    EXPECT_EQ(db.Changes(), 2);
    EXPECT_TRUE(set.IsEof());
    EXPECT_EQ(set.GetFieldNums(), 0);
    EXPECT_EQ(Count("where note = 'u'"), 2);
}

TEST_F(KavraTest, FinishedWriteIsNotRunAgainByMoving) {
    // The insert ran inside ExecuteQuery. Moving the finished set neither fails loudly nor runs it
    // again, so id 9 exists once.
    CDBRecordSet set = db.ExecuteQuery("insert into t (id) values (9)");
    EXPECT_FALSE(set.MoveNext());
    EXPECT_FALSE(set.MoveNext());
    EXPECT_FALSE(set.MoveFirst());
    EXPECT_EQ(Count("where id = 9"), 1);
}

TEST_F(KavraTest, ExecuteQueryRunsOnlyTheFirstStatementExecuteCmdAll) {
    const char* two = "update t set note = 'a' where id = 1; update t set note = 'b' where id >= 2";
    // Only the first statement is compiled and run; the second update is silently dropped.
    db.ExecuteQuery(two);
    EXPECT_EQ(Count("where note = 'a'"), 1);
    EXPECT_EQ(Count("where note = 'b'"), 0);

    // ExecuteCmd runs both statements. It returns 2, the rows changed by the second update (ids 2
    // and 3).
    EXPECT_EQ(db.ExecuteCmd(two), 2);
    EXPECT_EQ(Count("where note = 'b'"), 2);
}

TEST_F(KavraTest, QueryWithoutRowsCannotBeRewound) {
    // A query with no rows still knows its four columns, but there is nothing to rewind to.
    CDBRecordSet set = db.ExecuteQuery("select * from t where id > 100");
    EXPECT_TRUE(db.LastSucceeded());
    EXPECT_TRUE(set.IsEof());
    EXPECT_EQ(set.GetFieldNums(), 4);
    EXPECT_FALSE(set.MoveFirst());
    EXPECT_FALSE(set.Reset());
    EXPECT_FALSE(set.MoveNext());
}

TEST_F(KavraTest, ReadToTheEndThenRewind) {
    CDBRecordSet set = db.ExecuteQuery("select id, name from t order by id");
    std::string names;
    // The loop reads the current row before moving; the first row is already loaded when
    // ExecuteQuery returns.
    while (!set.IsEof()) {
        names += set.GetStringValue(1);
        names += ',';
        set.MoveNext();
    }
    EXPECT_EQ(names, "one,two,three,");
    // Moving past the end returns false and keeps SQLITE_DONE as the last step result.
    EXPECT_FALSE(set.MoveNext());
    EXPECT_TRUE(set.IsEof());
    EXPECT_EQ(set.LastStepResult(), SQLITE_DONE);

    // MoveFirst rewinds a finished set to its first row; Reset does the same from a middle row.
    ASSERT_TRUE(set.MoveFirst());
    EXPECT_FALSE(set.IsEof());
    EXPECT_EQ(set.GetIntValue(0), 1);
    ASSERT_TRUE(set.MoveNext());
    ASSERT_TRUE(set.Reset());
    EXPECT_STREQ(set.GetStringValue("name"), "one");
}

// A step that fails part-way ends the reading loop instead of repeating it.
TEST_F(KavraTest, FailedStepEndsTheRows) {
    // abs of the smallest 64-bit integer overflows, so SQLite fails on the second row after
    // reading 5.
    db.ExecuteCmd("create table big (v integer);"
                  "insert into big values (5), (-9223372036854775807 - 1), (6);");
    CDBRecordSet set = db.ExecuteQuery("select abs(v) from big order by rowid");
    ASSERT_FALSE(set.IsEof());
    EXPECT_EQ(set.GetIntValue(0), 5);
    // The failed step ends the set with SQLITE_ERROR in LastStepResult, instead of retrying or
    // looping.
    EXPECT_FALSE(set.MoveNext());
    EXPECT_TRUE(set.IsEof());
    EXPECT_EQ(set.LastStepResult(), SQLITE_ERROR);

    // When the first step fails inside ExecuteQuery itself, the error goes to the connection's
    // code and message instead.
    CDBRecordSet first = db.ExecuteQuery("select abs(v) from big where v < 0");
    EXPECT_TRUE(first.IsEof());
    EXPECT_EQ(db.LastResultCode(), SQLITE_ERROR);
    EXPECT_NE(db.LastErrorMessage().find("overflow"), std::string::npos);
}

TEST_F(KavraTest, EmptyOrCommentOnlyTextGivesAnEmptySet) {
    // Text holding no statement compiles to nothing, so the set is never opened.
    for (const char* sql : {"", "  ", "-- nothing"}) {
        CDBRecordSet set = db.ExecuteQuery(sql);
        EXPECT_FALSE(set.IsOpen()) << sql;
        EXPECT_TRUE(set.IsEof());
        EXPECT_FALSE(set.MoveFirst());
    }
}

TEST_F(KavraTest, FailingStatementsReportCodeAndMessage) {
    CDBRecordSet set = db.ExecuteQuery("select * from missing");
    EXPECT_TRUE(set.IsEof());
    EXPECT_EQ(db.LastResultCode(), SQLITE_ERROR);
    EXPECT_NE(db.LastErrorMessage().find("no such table: missing"), std::string::npos);

    // A successful call resets the code and clears the message left by the failed one.
    db.ExecuteQuery("select 1");
    EXPECT_TRUE(db.LastSucceeded());
    EXPECT_TRUE(db.LastErrorMessage().empty());

    EXPECT_EQ(db.ExecuteCmd("insert into missing values (1)"), -1);
    EXPECT_EQ(db.LastResultCode(), SQLITE_ERROR);
    EXPECT_NE(db.LastErrorMessage().find("missing"), std::string::npos);

    CDBParam p = CDBParam::text("v");
    // Both ExcuteBolbInfo overloads report a failed prepare through LastResultCode.
    EXPECT_FALSE(db.ExcuteBolbInfo("insert into missing values (?)", &p, 1));
    EXPECT_EQ(db.LastResultCode(), SQLITE_ERROR);

    char byte = 0;
    EXPECT_FALSE(db.ExcuteBolbInfo("insert into missing values (?)", &byte, 1));
    EXPECT_EQ(db.LastResultCode(), SQLITE_ERROR);
}

TEST_F(KavraTest, ConstraintFailureOfAStepIsReported) {
    db.ExecuteCmd("create table u (k text unique)");
    CDBParam p = CDBParam::text("same");
    // The CDBParam form returns false when the step breaks the unique constraint.
    EXPECT_TRUE(db.ExcuteBolbInfo("insert into u values (?)", &p, 1));
    EXPECT_FALSE(db.ExcuteBolbInfo("insert into u values (?)", &p, 1));
    EXPECT_EQ(db.LastResultCode(), SQLITE_CONSTRAINT);

    // The original blob form answers true once it has stepped, and leaves
    // the outcome of the step in LastResultCode.
    db.ExecuteCmd("create table ub (b blob unique)");
    char bytes[] = {1, 2};
    EXPECT_TRUE(db.ExcuteBolbInfo("insert into ub values (?)", bytes, 2));
    EXPECT_TRUE(db.LastSucceeded());
    // The second identical blob violates the unique column, yet the call returns true; only
    // LastResultCode shows the constraint failure.
    EXPECT_TRUE(db.ExcuteBolbInfo("insert into ub values (?)", bytes, 2));
    EXPECT_EQ(db.LastResultCode(), SQLITE_CONSTRAINT);
}

TEST_F(KavraTest, WrongParameterCountIsABindFailure) {
    CDBParam p[2] = {CDBParam::text("a"), CDBParam::text("b")};
    // Two values for one placeholder fail at binding with SQLITE_RANGE, and nothing is written.
    EXPECT_FALSE(db.ExcuteBolbInfo("insert into t (name) values (?)", p, 2));
    EXPECT_EQ(db.LastResultCode(), SQLITE_RANGE);
    // The parameterised ExecuteQuery fails the same way and returns an unopened set.
    CDBRecordSet set = db.ExecuteQuery("select * from t where name = ?", p, 2);
    EXPECT_FALSE(set.IsOpen());
    EXPECT_EQ(db.LastResultCode(), SQLITE_RANGE);
    EXPECT_EQ(Count(), 3);
}

TEST_F(KavraTest, QuotedValueRoundTripsThroughBoundParameters) {
    // Quotes, a semicolon and comment marks travel as data when bound; table t is still there and
    // the row reads back intact.
    const std::string name = "O'Brien \"x\"; drop table t; --";
    CDBParam in[2] = {CDBParam::text(name), CDBParam::null()};
    ASSERT_TRUE(db.ExcuteBolbInfo("insert into t (id, name, note) values (7, ?, ?)", in, 2));
    EXPECT_EQ(db.Changes(), 1);
    // Three rows existed, so the new row gets rowid 4 under both spellings of the getter.
    EXPECT_EQ(db.GetLastInsertRowID(), 4);
    EXPECT_EQ(db.GetLastInserRowID(), 4);

    CDBRecordSet set;
    {
        // The set outlives the bound text: the library must have copied it.
        std::string key = name;
        CDBParam p = CDBParam::text(key);
        set = db.ExecuteQuery("select id, note from t where name = ?", &p, 1);
        key.assign(key.size(), '#');
    }
    ASSERT_FALSE(set.IsEof());
    EXPECT_EQ(set.GetIntValue(0), 7);
    // CDBParam::null stored a real NULL, not an empty text.
    EXPECT_TRUE(set.FieldIsNull(1));
    EXPECT_FALSE(set.MoveNext());
    EXPECT_TRUE(set.MoveFirst());
    EXPECT_EQ(set.GetIntValue(0), 7);
}

TEST_F(KavraTest, BlobRoundTripsByteExact) {
    std::string bytes;
    // 70001 bytes with a repeating pattern and a trailing zero. This is larger than 64 KiB and
    // holds zero bytes, so any length cut or stop at a zero would show.
    for (int i = 0; i < 70000; ++i)
        bytes.push_back(char((i * 31) & 0xff));
    bytes.push_back('\0');

    ASSERT_TRUE(
        db.ExcuteBolbInfo("update t set data = ? where id = 1", bytes.data(), int(bytes.size())));
    CDBParam p[2] = {CDBParam::blob(bytes.data(), int(bytes.size())), CDBParam::text("two")};
    // Row two is written through the CDBParam::blob form, row one through the raw pointer form.
    // Both must read back the same.
    ASSERT_TRUE(db.ExcuteBolbInfo("update t set data = ? where name = ?", p, 2));

    CDBRecordSet set = db.ExecuteQuery("select data from t where data is not null order by id");
    for (int row = 0; row < 2; ++row) {
        ASSERT_FALSE(set.IsEof());
        int size = -1;
        const unsigned char* got = set.GetBlobValue(0, size);
        ASSERT_EQ(size, int(bytes.size()));
        EXPECT_EQ(std::memcmp(got, bytes.data(), bytes.size()), 0);
        EXPECT_EQ(set.FieldDataType(0), SQLITE_BLOB);
        set.MoveNext();
    }
    EXPECT_TRUE(set.IsEof());
}

// A null pointer stores NULL, a pointer with no bytes an empty blob; the
// call with nullptr compiles (it used to fit two overloads).
TEST_F(KavraTest, NullBlobIsNullEmptyBlobIsEmpty) {
    ASSERT_TRUE(db.ExcuteBolbInfo("update t set data = ? where id = 1", nullptr, 0));
    char none = 0;
    ASSERT_TRUE(db.ExcuteBolbInfo("update t set data = ? where name = 'two'", &none, 0));
    // A null pointer stores NULL even with a length of 5. The rows read back as "1:null", "2:blob"
    // and "9:null".
    CDBParam p = CDBParam::blob(nullptr, 5);
    ASSERT_TRUE(db.ExcuteBolbInfo("insert into t (id, data) values (9, ?)", &p, 1));
    CDBRecordSet set = db.ExecuteQuery(
        "select id, typeof(data), length(data) from t where id in (1, 2, 9) order by id");
    std::vector<std::string> rows;
    for (; !set.IsEof(); set.MoveNext())
        rows.push_back(std::to_string(set.GetIntValue(0)) + ":" + set.GetStringValue(1));
    EXPECT_EQ(rows, (std::vector<std::string>{"1:null", "2:blob", "9:null"}));
}

// Statements of ExcuteBolbInfo are kept compiled between calls; the table
// they write may change shape or go away meanwhile.
TEST_F(KavraTest, ReusedWriteStatementsFollowTheSchema) {
    const char* insert = "insert into w (a) values (?)";
    db.ExecuteCmd("create table w (a text)");
    // 50 calls with the same text all go through the kept statement, each with a different value.
    for (int i = 0; i < 50; ++i) {
        std::string v = "v" + std::to_string(i);
        CDBParam p = CDBParam::text(v);
        ASSERT_TRUE(db.ExcuteBolbInfo(insert, &p, 1)) << db.LastErrorMessage();
    }
    EXPECT_EQ(db.GetExecScalarRows("select count(distinct a) from w"), 50);

    // The kept statement must not hold the table: dropping it works.
    EXPECT_NE(db.ExecuteCmd("drop table w"), -1) << db.LastErrorMessage();
    CDBParam p = CDBParam::text("gone");
    // After the drop, the kept statement fails with SQLITE_ERROR instead of writing into the old
    // table.
    EXPECT_FALSE(db.ExcuteBolbInfo(insert, &p, 1));
    EXPECT_EQ(db.LastResultCode(), SQLITE_ERROR);

    // The table comes back with a different shape. The same insert text works, "5" is stored as an
    // integer by the column's affinity, and b takes its default.
    db.ExecuteCmd("create table w (a integer, b text default 'd')");
    p = CDBParam::text("5");
    ASSERT_TRUE(db.ExcuteBolbInfo(insert, &p, 1)) << db.LastErrorMessage();
    CDBRecordSet set = db.ExecuteQuery("select a, b from w");
    EXPECT_EQ(set.FieldDataType(0), SQLITE_INTEGER);
    EXPECT_STREQ(set.GetStringValue(1), "d");
}

TEST_F(KavraTest, UnboundPlaceholdersOfAReusedStatementAreNull) {
    const char* update = "update t set note = ? where id = ?";
    CDBParam both[2] = {CDBParam::text("first"), CDBParam::text("1")};
    ASSERT_TRUE(db.ExcuteBolbInfo(update, both, 2));
    // Only the first value this time: the second placeholder must not keep
    // the earlier "1" (it is NULL, so no row matches).
    CDBParam one = CDBParam::text("second");
    ASSERT_TRUE(db.ExcuteBolbInfo(update, &one, 1));
    // The second placeholder was NULL, so "id = NULL" matches no row and row one keeps 'first'.
    EXPECT_EQ(db.Changes(), 0);
    EXPECT_EQ(Count("where note = 'first'"), 1);
}

TEST_F(KavraTest, KeptStatementsSurviveManyTextsAndReopening) {
    for (int i = 0; i < 100; ++i) {
        // 100 calls over 40 different texts, for ids 0 to 39. Only ids 1, 2 and 3 exist, so
        // exactly three rows get 'n'.
        std::string sql = "update t set note = ? where id = " + std::to_string(i % 40);
        CDBParam p = CDBParam::text("n");
        ASSERT_TRUE(db.ExcuteBolbInfo(sql.c_str(), &p, 1));
    }
    EXPECT_EQ(Count("where note = 'n'"), 3);
    // Reopening replaces the handle. Statements kept for the old handle must not be used on the
    // new one.
    ASSERT_EQ(db.Open(dir.file("test.db").c_str()), 0);
    CDBParam p = CDBParam::text("m");
    ASSERT_TRUE(db.ExcuteBolbInfo("update t set note = ? where id = 1", &p, 1));
    // The copy takes the handle, so the source's next call fails and only one row is 'm'.
    CDBConnection moved(db);
    ASSERT_TRUE(moved.ExcuteBolbInfo("update t set note = ? where id = 1", &p, 1));
    EXPECT_FALSE(db.ExcuteBolbInfo("update t set note = ? where id = 1", &p, 1));
    EXPECT_EQ(moved.GetExecScalarRows("select count(*) from t where note = 'm'"), 1);
}

// ------------------------------------------------------------ reading values

TEST_F(KavraTest, NullAndMissingValuesOfARecordSet) {
    // Column 3 and -1 lie outside the three selected columns. They read exactly like the NULL
    // note: "", a null FieldValue, null, SQLITE_NULL and 0.
    CDBRecordSet set = db.ExecuteQuery("select id, name, note from t where id = 1");
    ASSERT_FALSE(set.IsEof());
    struct Case {
        int column;
        const char* string;
        bool value;
        bool isNull;
        int type;
    };
    const Case cases[] = {
        {0, "1", true, false, SQLITE_INTEGER}, {1, "one", true, false, SQLITE_TEXT},
        {2, "", false, true, SQLITE_NULL},     {3, "", false, true, SQLITE_NULL},
        {-1, "", false, true, SQLITE_NULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_STREQ(set.GetStringValue(c.column), c.string);
        EXPECT_EQ(set.FieldValue(c.column) != nullptr, c.value);
        EXPECT_EQ(set.FieldIsNull(c.column), c.isNull);
        EXPECT_EQ(set.FieldDataType(c.column), c.type);
        if (c.isNull) {
            EXPECT_EQ(set.GetIntValue(c.column), 0);
            EXPECT_EQ(set.GetInt64Value(c.column), 0);
            EXPECT_EQ(set.GetDoubleValue(c.column), 0.0);
        }
    }
    // Name and declared type are null for an index out of range.
    EXPECT_STREQ(set.FieldName(2), "note");
    EXPECT_STREQ(set.FieldDeclType(1), "text");
    EXPECT_EQ(set.FieldName(3), nullptr);
    EXPECT_EQ(set.FieldDeclType(-1), nullptr);
}

// A text holding zero bytes is stored whole and read back by its length.
TEST_F(KavraTest, TextIsReadByItsLength) {
    // Four bytes, two of them zeros. Only the returned size, not a terminator, gives the full
    // text.
    const std::string text("a\0b\0", 4);
    CDBParam p = CDBParam::text(text);
    ASSERT_TRUE(db.ExcuteBolbInfo("insert into t (id, name) values (9, ?)", &p, 1));
    CDBRecordSet set = db.ExecuteQuery("select name, note, id from t where id = 9");
    ASSERT_FALSE(set.IsEof());
    struct Case {
        int column;
        std::string value;
    };
    // NULL, out-of-range and -1 columns give a non-null "" of size 0, and the integer 9 reads as
    // the text "9".
    const Case cases[] = {{0, text}, {1, ""}, {2, "9"}, {3, ""}, {-1, ""}};
    for (const Case& c : cases) {
        int size = -1;
        const char* value = set.GetStringValue(c.column, size);
        ASSERT_NE(value, nullptr) << c.column;
        EXPECT_EQ(std::string(value, std::size_t(size)), c.value) << c.column;
    }
}

TEST_F(KavraTest, ColumnsAreFoundByExactName) {
    CDBRecordSet set = db.ExecuteQuery("select id, name as Label from t where id = 2");
    // Lookup compares names exactly and case-sensitively, even though SQL itself ignores case in
    // names.
    EXPECT_EQ(set.FieldIndex("Label"), 1);
    EXPECT_EQ(set.FieldIndex("label"), -1);
    EXPECT_EQ(set.FieldIndex("ID"), -1);
    EXPECT_EQ(set.FieldIndex(nullptr), -1);
    EXPECT_STREQ(set.GetStringValue("Label"), "two");
    // Unknown names give "" from GetStringValue but nullptr from FieldValue.
    EXPECT_STREQ(set.GetStringValue("label"), "");
    EXPECT_EQ(set.FieldValue("label"), nullptr);
    EXPECT_EQ(set.GetInt64Value("id"), 2);
    EXPECT_EQ(set.GetDoubleValue("id"), 2.0);
}

TEST_F(KavraTest, BlobGetterLeavesSizeAloneWhenNotFound) {
    CDBRecordSet set = db.ExecuteQuery("select data from t where id = 1");
    int size = 42;
    // For a missing column, by index or by name, the size argument is left untouched.
    EXPECT_EQ(set.GetBlobValue(1, size), nullptr);
    EXPECT_EQ(size, 42);
    EXPECT_EQ(set.GetBlobValue("nope", size), nullptr);
    EXPECT_EQ(size, 42);
    // A NULL value is found, so size is set to 0 while the pointer is null.
    EXPECT_EQ(set.GetBlobValue("data", size), nullptr); // NULL value
    EXPECT_EQ(size, 0);
}

TEST_F(KavraTest, TableExists) {
    const char* create = "create table if not exists jyx_type (jyxtype text,jyxname text,"
                         "jyxcontent text)";
    EXPECT_FALSE(db.TableExists("jyx_type"));
    // ExecuteQuery steps the create at once, so the table exists as soon as it returns.
    db.ExecuteQuery(create);
    EXPECT_TRUE(db.TableExists("jyx_type"));
    // A longer name that merely starts like an existing table does not match.
    EXPECT_FALSE(db.TableExists("JYX_TYPE_other"));
    EXPECT_FALSE(db.TableExists(nullptr));

    // Names are compared as values, so quotes and great lengths are harmless.
    std::string longName(300, 'n');
    EXPECT_FALSE(db.TableExists(longName.c_str()));
    db.ExecuteCmd(("create table " + longName + " (x)").c_str());
    EXPECT_TRUE(db.TableExists(longName.c_str()));
    // The quoted text is looked up as a literal name and matches nothing.
    EXPECT_FALSE(db.TableExists("t' or '1'='1"));
}

TEST_F(KavraTest, ScalarRows) {
    db.ExecuteCmd("create table empty (x)");
    // 0 comes back for an empty count, a syntax error, a NULL value and no rows alike; only the
    // last call returns a real 3.
    EXPECT_EQ(db.GetExecScalarRows("select count(*) from empty"), 0);
    EXPECT_EQ(db.GetExecScalarRows("select count(* from t"), 0);
    EXPECT_EQ(db.GetExecScalarRows("select note from t where id = 1"), 0);
    EXPECT_EQ(db.GetExecScalarRows("select id from t where id > 100"), 0);
    EXPECT_EQ(db.GetExecScalarRows("select count(*) from t"), 3);
}

TEST_F(KavraTest, TransactionCommands) {
    // Both calls return SQLite result codes; the delete inside runs at once through ExecuteQuery.
    EXPECT_EQ(db.CommitBegin(), SQLITE_OK);
    db.ExecuteQuery("delete from t");
    EXPECT_EQ(db.CommitEnd(), SQLITE_OK);
    EXPECT_EQ(Count(), 0);
    // Ending with no open transaction fails and leaves a message.
    EXPECT_NE(db.CommitEnd(), SQLITE_OK); // no transaction open
    EXPECT_FALSE(db.LastErrorMessage().empty());
}

TEST_F(KavraTest, RecordSetAssignmentTransfersTheStatement) {
    CDBRecordSet a = db.ExecuteQuery("select id from t order by id");
    ASSERT_TRUE(a.MoveNext());
    CDBRecordSet b;
    // Assignment moves the statement and its position: a had stepped to id 2, so b reads 2, while
    // a becomes closed with -1 fields.
    b = a;
    EXPECT_FALSE(a.IsOpen());
    EXPECT_TRUE(a.IsEof());
    EXPECT_EQ(a.GetFieldNums(), -1);
    ASSERT_TRUE(b.IsOpen());
    EXPECT_EQ(b.GetIntValue(0), 2);
    ASSERT_TRUE(b.MoveNext());
    EXPECT_EQ(b.GetIntValue(0), 3);

    // The copy constructor moves in the same way.
    CDBRecordSet c(b);
    EXPECT_FALSE(b.IsOpen());
    EXPECT_EQ(c.GetIntValue(0), 3);
    // Self-assignment must keep the set open rather than release it.
    c = c;
    EXPECT_TRUE(c.IsOpen());
    c.FreeRecordSet();
    EXPECT_FALSE(c.IsOpen());
    EXPECT_TRUE(c.IsEof());
}

// ------------------------------------------------------------ CDBTable

class KavraTableTest : public KavraTest {
protected:
    // sqlite3_get_table's array is handed to the table together with its column and row counts.
    // The error-message pointer is not requested.
    CDBTable Load(const char* sql) {
        char** result = nullptr;
        int rows = 0;
        int columns = 0;
        EXPECT_EQ(sqlite3_get_table(db.Handle(), sql, &result, &rows, &columns, nullptr),
                  SQLITE_OK);
        return CDBTable(result, columns, rows);
    }
};

TEST_F(KavraTableTest, MovesForwardAndBackward) {
    CDBTable table = Load("select id, name from t order by id");
    EXPECT_EQ(table.GetFieldNums(), 2);
    EXPECT_EQ(table.GetRowNums(), 3);
    EXPECT_STREQ(table.GetColumnCaption(1), "name");
    EXPECT_EQ(table.GetColumnCaption(2), nullptr);
    // A new table starts before its first row, where values read as null.
    EXPECT_TRUE(table.IsBof());
    EXPECT_EQ(table.FieldValue(0), nullptr); // not on a row yet

    EXPECT_TRUE(table.MoveLast());
    EXPECT_STREQ(table.GetStringValue("name"), "three");
    // From the last row, MoveNext succeeds once onto the end position; a second call fails.
    EXPECT_TRUE(table.MoveNext());
    EXPECT_TRUE(table.IsEof());
    EXPECT_EQ(table.FieldValue(0), nullptr);
    EXPECT_FALSE(table.MoveNext());

    EXPECT_TRUE(table.MoveFirst());
    EXPECT_STREQ(table.FieldValue(1), "one");
    // From the first row, MovePrive succeeds once onto the before-first position; a second call
    // fails.
    EXPECT_TRUE(table.MovePrive());
    EXPECT_TRUE(table.IsBof());
    EXPECT_FALSE(table.MovePrive());

    // MoveTo counts rows from 0. Indexes 3 and -1 are refused and the table stays on the row with
    // id 2.
    EXPECT_TRUE(table.MoveTo(1));
    EXPECT_EQ(table.GetIntValue("id"), 2);
    EXPECT_FALSE(table.MoveTo(3));
    EXPECT_FALSE(table.MoveTo(-1));
    EXPECT_EQ(table.GetIntValue(0), 2);
}

TEST_F(KavraTableTest, ValuesReadAsNumbers) {
    CDBTable table =
        Load("select '12abc' as a, NULL as b, '2.5x' as c, 'abc' as d, ' -7' as e from t limit 1");
    ASSERT_TRUE(table.MoveFirst());
    struct Case {
        const char* column;
        int asInt;
        double asDouble;
        bool isNull;
    };
    // A NULL or a missing column reads as -1 from GetIntValue of a table, but as 0.0 from
    // GetDoubleValue.
    const Case cases[] = {
        {"a", 12, 12.0, false}, {"b", -1, 0.0, true},   {"c", 2, 2.5, false},
        {"d", 0, 0.0, false},   {"e", -7, -7.0, false}, {"missing", -1, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(table.GetIntValue(c.column), c.asInt);
        EXPECT_EQ(table.GetDoubleValue(c.column), c.asDouble);
        EXPECT_EQ(table.FieldIsNull(c.column), c.isNull);
    }
    EXPECT_EQ(table.GetIntValue(1), -1);
    EXPECT_TRUE(table.FieldIsNull(9));
    EXPECT_EQ(table.GetStringValue(nullptr), nullptr);

    // A record set reads the same NULL as 0.
    CDBRecordSet set = db.ExecuteQuery("select NULL");
    // A record set gives 0 for the same NULL, unlike a table's -1.
    EXPECT_EQ(set.GetIntValue(0), 0);
}

TEST_F(KavraTableTest, OwnershipMovesWithCopiesAndFreeEmpties) {
    CDBTable a = Load("select id from t");
    ASSERT_TRUE(a.MoveTo(2));
    // The copy takes the array and leaves a closed source with -1 rows. It starts before its first
    // row even though a stood on row 2.
    CDBTable b(a);
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(a.GetRowNums(), -1);
    EXPECT_TRUE(b.IsBof()); // a table that receives an array starts before its rows

    CDBTable c = Load("select name from t");
    // Assignment replaces c's array with b's and leaves b closed.
    c = b;
    EXPECT_FALSE(b.IsOpen());
    EXPECT_EQ(c.GetRowNums(), 3);
    EXPECT_TRUE(c.IsBof());

    // After FreeTable, counts are -1, MoveTo fails and the position reads as before-first.
    c.FreeTable();
    EXPECT_FALSE(c.IsOpen());
    EXPECT_EQ(c.GetFieldNums(), -1);
    EXPECT_FALSE(c.MoveTo(0));
    EXPECT_TRUE(c.IsBof());

    // A default table reports -1 rows and treats any column as NULL.
    CDBTable empty;
    EXPECT_EQ(empty.GetRowNums(), -1);
    EXPECT_TRUE(empty.FieldIsNull(0));
}

// ------------------------------------------------------------ CDBField

TEST(KavraField, DefaultFieldHasNoValue) {
    CDBField field;
    // A field with no set gives a null string, zeros and false.
    EXPECT_EQ(field.AsString(), nullptr);
    EXPECT_EQ(field.AsDouble(), 0.0);
    EXPECT_EQ(field.AsFloat(), 0.0f);
    EXPECT_EQ(field.AsInt(), 0);
    EXPECT_EQ(field.AsLong(), 0);
    EXPECT_EQ(field.AsShort(), 0);
    EXPECT_EQ(field.AsULong(), 0u);
    EXPECT_EQ(field.AsByte(), 0);
    EXPECT_FALSE(field.AsBool());
}

TEST_F(KavraTest, FieldReadsTheCurrentRowByName) {
    CDBRecordSet set = db.ExecuteQuery("select 258 as n, 2.5 as d, NULL as z, -3 as m");
    // The field reads the named column of the set's current row.
    CDBField n(&set, "n");
    EXPECT_STREQ(n.AsString(), "258");
    EXPECT_EQ(n.AsInt(), 258);
    EXPECT_EQ(n.AsLong(), 258);
    EXPECT_EQ(n.AsShort(), 258);
    // The byte form keeps only the low byte: 258 = 256 + 2, so it gives 2, while the short form
    // holds all of 258.
    EXPECT_EQ(n.AsByte(), 2);
    EXPECT_TRUE(n.AsBool());
    EXPECT_FLOAT_EQ(CDBField(&set, "d").AsFloat(), 2.5f);
    EXPECT_FALSE(CDBField(&set, "m").AsBool());

    for (const char* name : {"z", "absent"}) {
        CDBField f(&set, name);
        // A NULL and a name not in the set both read as "" and 0, unlike a default field's null
        // string.
        EXPECT_STREQ(f.AsString(), "") << name;
        EXPECT_EQ(f.AsInt(), 0);
        EXPECT_EQ(f.AsDouble(), 0.0);
    }

    // The copy constructor leaves n readable, but assignment takes its value: n's string is null
    // afterwards.
    CDBField copy(n);
    EXPECT_EQ(copy.AsInt(), 258);
    EXPECT_EQ(n.AsInt(), 258);
    CDBField taken;
    taken = n;
    EXPECT_EQ(taken.AsInt(), 258);
    EXPECT_EQ(n.AsString(), nullptr);
}

} // namespace
