// The delivered database as jyx-admin writes it: schema, rows, encryption,
// the account row, and the tool's refusals.
#include "app/Clock.h"
#include "app/SingleInstance.h"
#include "text/TextCodec.h"
#include "tools/jyx-admin/AdminDb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

// Source-tree folder that LoadDeliveredData reads; the suite setup and the failed-write test both
// load the delivered rows from it.
const std::string kDataDir = JYX_SOURCE_DIR "/resources/data";
// Built jyx-admin executable, run through the shell; RunToolWith wraps it in single quotes so a
// build path with spaces still works.
const std::string kTool = JYX_PROGRAM_DIR "/jyx-admin";

// status stays -1 when popen fails or the child does not exit normally, so such a run never equals
// an expected 0 or 1.
struct RunResult {
    int status = -1;
    std::string output;
};

// Runs the tool with `args` (already quoted), stdout and stderr together.
// The same with environment assignments ("NAME=value ") before the command.
RunResult RunToolWith(const std::string& env, const std::string& args) {
    RunResult r;
    // "2>&1" sends stderr into the same pipe, so refusal messages end up in output where the tests
    // search for them. env is pasted in front as is, so it must end with a space, as
    // "XDG_RUNTIME_DIR=... " does.
    FILE* pipe = ::popen((env + "'" + kTool + "' " + args + " 2>&1").c_str(), "r");
    if (!pipe)
        return r;
    char buffer[512];
    // Reads until fread returns 0, appending each chunk with its exact byte count, so output
    // longer than 512 bytes is joined whole.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        r.output.append(buffer, n);
    int status = ::pclose(pipe);
    // pclose gives a wait status, not the exit code: WEXITSTATUS unpacks it, so exit(2) becomes 2,
    // and a child killed by a signal becomes -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

RunResult RunTool(const std::string& args) {
    return RunToolWith("", args);
}

// No escaping is done, so the string must hold no single quote; the tests only pass
// temporary-folder paths.
std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// Whole file as raw bytes; a missing file yields an empty string. Tests compare a database before
// and after a refused command with it.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every row of a query, each column as the stored bytes.
std::vector<std::vector<std::string>> Rows(CDBConnection& db, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    CDBRecordSet set = db.ExecuteQuery(sql.c_str());
    for (; !set.IsEof(); set.MoveNext()) {
        std::vector<std::string> row;
        for (int i = 0; i < set.GetFieldNums(); ++i)
            row.emplace_back(set.GetStringValue(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

class DeliveredDb : public ::testing::Test {
protected:
    // Builds one database for every DeliveredDb test; FixedClock makes the time-stamped rows
    // fixed, which is why the templates' creation time can be checked literally. A failing ASSERT
    // here only leaves this function.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        path = dir->path().toStdString() + "/SysReg.db";
        FixedClock clock;
        DeliveredData data;
        std::string error;
        ASSERT_TRUE(LoadDeliveredData(kDataDir, clock.now(), data, error)) << error;
        ASSERT_TRUE(CreateDeliveredDb(path, data, false, error)) << error;
    }
    static void TearDownTestSuite() { delete dir; }
    // Each test opens its own connection on the shared file; tests that call SetAccount close it
    // first and reopen it.
    void SetUp() override { ASSERT_EQ(db.Open(path.c_str()), 0) << db.LastErrorMessage(); }

    // Static, so the folder and file outlive single tests; TearDownTestSuite deletes the
    // QTemporaryDir, which removes the folder.
    static QTemporaryDir* dir;
    static std::string path;
    CDBConnection db;
};
QTemporaryDir* DeliveredDb::dir = nullptr;
std::string DeliveredDb::path;

TEST_F(DeliveredDb, EveryTableHasItsColumnsInOrder) {
    for (const TableDef* table : schema::all()) {
        auto info = Rows(db, std::string("PRAGMA table_info(") + table->name + ")");
        ASSERT_EQ(info.size(), table->columns.size()) << table->name;
        for (std::size_t i = 0; i < info.size(); ++i) {
            EXPECT_EQ(info[i][1], table->columns[i].name) << table->name << " #" << i;
            const char* type = table->columns[i].encoding == ColumnEncoding::Blob ? "blob" : "text";
            EXPECT_EQ(info[i][2], type) << table->name << "." << info[i][1];
        }
    }
    // person_info's columns run from "A" to "BO", checked here by the first and last names only.
    auto letters = Rows(db, "PRAGMA table_info(person_info)");
    EXPECT_EQ(letters.front()[1], "A");
    EXPECT_EQ(letters.back()[1], "BO");
}

TEST_F(DeliveredDb, HoldsTheRowsTheProgramExpectsAndNoAccount) {
    // jyx_config must hold exactly this one row; jyx_register starts empty because the account is
    // written later by SetAccount or set-account.
    EXPECT_EQ(Rows(db, "select * from jyx_config"),
              (std::vector<std::vector<std::string>>{{"", "1", "0"}}));
    EXPECT_TRUE(Rows(db, "select * from jyx_register").empty());

    // Thirteen format rows; the command test checks the same count in info's "jyx_format\t13"
    // line.
    auto formats = Rows(db, "select * from jyx_format");
    ASSERT_EQ(formats.size(), 13u);
    std::set<std::string> types;
    for (const auto& row : formats) {
        // The type column holds GBK bytes, so it is converted before it is compared with UTF-8
        // literals; the font in column 2 is compared directly as UTF-8.
        types.insert(AnsiToUtf8(row[1]));
        EXPECT_EQ(row[2], "宋体");
        // The format dialog updates every row at once: they start out equal too.
        EXPECT_EQ(std::vector<std::string>(row.begin() + 2, row.end()),
                  std::vector<std::string>(formats[0].begin() + 2, formats[0].end()));
    }
    for (const char* type : {"社区矫正笔录", "烟草局笔录", "行政笔录", "违规调查笔录", "合议笔录"})
        EXPECT_TRUE(types.count(type)) << type;
    EXPECT_EQ(formats[0][3], "12"); // 宋体 12 pt, 10 mm: the page model's row pitch
    EXPECT_EQ(formats[0][4], "10");
}

TEST_F(DeliveredDb, KindsCarryHeadingTemplatesWithKnownLabels) {
    auto kinds = Rows(db, "select * from jyx_type");
    ASSERT_FALSE(kinds.empty());
    // The fallback of the heading look-up is the first row: the tobacco inquiry.
    EXPECT_EQ(kinds[0][0], "烟草局笔录");
    EXPECT_EQ(kinds[0][1], "询问笔录");
    std::set<std::string> correction;
    for (const auto& row : kinds) {
        // Each heading template in column 2 must contain at least one ':'; the row's kind and name
        // are printed on failure.
        EXPECT_NE(row[2].find(":"), std::string::npos) << row[0] << "/" << row[1];
        if (row[0] == "社区矫正笔录")
            correction.insert(row[1]);
    }
    for (const char* kind : {"询问笔录", "违规调查笔录(矫正对象)", "违规询问笔录(旁证)", "训诫笔录",
                             "奖励调查笔录(矫正对象)", "奖励询问笔录(旁证)", "调查评估笔录",
                             "解矫宣告笔录", "入矫宣告笔录", "合议笔录", "调查笔录"})
        EXPECT_TRUE(correction.count(kind)) << kind;
    // Exactly one administrative inquiry row, so a look-up by type and name finds a single
    // template.
    EXPECT_EQ(
        Rows(db, "select * from jyx_type where jyxtype='行政笔录' and jyxname='询问笔录'").size(),
        1u);
}

// The keywords the editor fills; a template using any other "#" word would
// leave it in the transcript.
const std::set<std::string> kKeywords = {"#JGMC", "#*",    "#XM",   "#ZJHM",   "#XB",    "#MZ",
                                         "#NL",   "#CSRQ", "#ZZMM", "#GRLXDH", "#GZDW",  "#ZW",
                                         "#HJDZ", "#XZDZ", "#XWR1", "#XWR2",   "#JLR",   "#AJMC",
                                         "#DCR",  "#ZYM",  "#CH",   "#WMDD",   "#ZFZH1", "#ZFZH2"};

TEST_F(DeliveredDb, TemplatesUseTheEditorsFormat) {
    // The common-answer row ('回答') is left out here and checked on its own at the end.
    auto templates = Rows(db, "select modal_type1,modal_type2,modal_content,modal_createtime "
                              "from jyx_modal where modal_type2<>'回答'");
    ASSERT_GE(templates.size(), 3u);
    // A keyword is '#' followed by capitals, digits or '*', e.g. "#XM" or "#*"; every match must
    // be in kKeywords.
    const std::regex keyword("#[A-Z0-9*]+");
    for (const auto& t : templates) {
        SCOPED_TRACE(t[1]);
        EXPECT_EQ(t[0], "烟草局笔录");
        EXPECT_EQ(t[3], "2026/01/02 03:04:05");
        std::size_t questions = 0, options = 0;
        std::istringstream lines(t[2]);
        std::string line, firstMarked;
        while (std::getline(lines, line)) {
            bool answer = line.find("被询问人：") != std::string::npos;
            // The answer marker contains the question marker as its tail, so without !answer every
            // answer line would also count as a question.
            bool question = !answer && line.find("询问人：") != std::string::npos;
            if (firstMarked.empty() && (answer || question))
                firstMarked = line;
            // bool adds as 0 or 1, counting question lines and lines with "~D".
            questions += question;
            options += line.find("~D") != std::string::npos;
            for (std::sregex_iterator m(line.begin(), line.end(), keyword), end; m != end; ++m) {
                EXPECT_TRUE(kKeywords.count(m->str())) << m->str();
                // Only answer texts are filled when the question list is applied.
                EXPECT_TRUE(answer) << line;
            }
        }
        // The first exchange answers the printed notice: its own row, kept as it is.
        EXPECT_EQ(firstMarked, "被询问人：清楚，不要求回避。");
        EXPECT_GE(questions, 8u);
        EXPECT_GE(options, 3u);
    }
    // Exactly one common-answer row: several lines joined by '\n', with no trailing newline.
    auto answers = Rows(db, "select modal_content from jyx_modal where modal_type2='回答'");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0][0].find("\n"), std::string::npos);
    EXPECT_NE(answers[0][0].back(), '\n'); // no empty common answer at the end
}

TEST_F(DeliveredDb, DivisionCodesGiveTheBirthplace) {
    // More than 3000 division rows are loaded.
    EXPECT_GT(Rows(db, "select * from jyx_location").size(), 3000u);
    // The birthplace look-up: the first row whose code contains the six digits,
    // column 0 without its first 7 bytes.
    const std::pair<const char*, const char*> cases[] = {
        {"370202", "山东省青岛市市南区"}, // county level
        {"370200", "山东省青岛市"},       // city level
        {"370000", "山东省"},             // province level
        {"110105", "北京市朝阳区"},       // municipality: no "市辖区" in between
        {"441900", "广东省东莞市"},       // city without counties: not repeated
    };
    // Each code must match exactly one row by LIKE '%code%'. Column 0 is the six digits, a space,
    // then the place: for "370200" the first 7 bytes are "370200 " and substr(7) is "山东省青岛市";
    // column 1 holds the bare code.
    for (const auto& [code, place] : cases) {
        auto rows = Rows(db, std::string("select * from jyx_location where jyx_code like '%") +
                                 code + "%'");
        ASSERT_EQ(rows.size(), 1u) << code;
        EXPECT_EQ(rows[0][0].substr(0, 7), std::string(code) + " ");
        EXPECT_EQ(rows[0][0].substr(7), place);
        EXPECT_EQ(rows[0][1], code);
    }
}

TEST_F(DeliveredDb, GbkColumnsHoldGbkBytesAndUtf8ColumnsUtf8) {
    // Casting to blob compares raw stored bytes against the hex literal, so the match proves GBK
    // storage rather than any text conversion.
    auto rows =
        Rows(db, "select jyx_type,jyx_font from jyx_format where cast(jyx_type as blob)=x'" +
                     std::string("C9E7C7F8BDC3D5FDB1CAC2BC") + "'"); // 社区矫正笔录 in GBK
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], Utf8ToAnsi("社区矫正笔录"));
    EXPECT_EQ(rows[0][1], "宋体"); // jyx_font is the UTF-8 column of the table
    // jyx_type's jyxtype column matches a plain UTF-8 literal, unlike jyx_format's type column
    // above.
    EXPECT_EQ(Rows(db, "select jyxtype from jyx_type where jyxtype='社区矫正笔录'").size(), 12u);
}

TEST_F(DeliveredDb, FileIsEncrypted) {
    // An unencrypted SQLite file starts with these 16 header bytes; the second check runs only
    // where /usr/bin/sqlite3 exists, and expects it to fail reading the file.
    std::string head = FileBytes(path).substr(0, 16);
    EXPECT_NE(head, std::string("SQLite format 3\0", 16));
    if (fs::exists("/usr/bin/sqlite3")) {
        int status = std::system(("/usr/bin/sqlite3 " + Quote(path) +
                                  " 'select count(*) from sqlite_master' >/dev/null 2>&1")
                                     .c_str());
        EXPECT_NE(status, 0) << "a plain SQLite reader opened the file";
    }
}

TEST_F(DeliveredDb, SetAccountCreatesThenReplacesTheOneRow) {
    // Closed first so SetAccount opens the file itself. The first password holds a quote and a
    // space; the second call must replace, not add, so one row with the second values remains.
    db.Close();
    std::string error;
    ASSERT_TRUE(SetAccount(path, {"张警官", "p'w 1", "张三", "370202199001011234"}, error))
        << error;
    ASSERT_TRUE(SetAccount(path, {"李警官", "新密码", "李四", "37020219900101123X"}, error))
        << error;
    ASSERT_EQ(db.Open(path.c_str()), 0);
    EXPECT_EQ(Rows(db, "select jyx_username,jyx_userxm,jyx_sfz,jyx_password from jyx_register"),
              (std::vector<std::vector<std::string>>{
                  {"李警官", "李四", "37020219900101123X", "新密码"}}));

    // Refusals change nothing.
    EXPECT_FALSE(SetAccount(path, {"", "x", "", ""}, error));
    // An account for a file that does not exist is refused, and no file is created by the attempt.
    EXPECT_FALSE(SetAccount(path + ".missing", {"a", "b", "c", "d"}, error));
    EXPECT_FALSE(fs::exists(path + ".missing"));
    // After both refusals the register still holds the single row.
    EXPECT_EQ(Rows(db, "select jyx_username from jyx_register").size(), 1u);
}

TEST(JyxAdminCommand, CreatesOnlyWhereItMayAndSaysWhy) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string db = folder + "/SysReg.db";

    // First create on a fresh path must succeed; its bytes are kept to prove later refusals wrote
    // nothing.
    RunResult created = RunTool("create-db " + Quote(db));
    ASSERT_EQ(created.status, 0) << created.output;
    const std::string before = FileBytes(db);

    // Each case pairs arguments with a substring the refusal must print: an existing file without
    // --force, a missing parent folder, a folder as path, no path, info on a missing file, too few
    // set-account arguments, an unknown command.
    struct Case {
        std::string args;
        std::string message;
    } refusals[] = {
        {"create-db " + Quote(db), "--force"},
        {"create-db " + Quote(folder + "/none/SysReg.db"), "does not exist"},
        {"create-db " + Quote(folder), "is a folder"},
        {"create-db", "PATH"},
        {"info " + Quote(folder + "/none.db"), "no database file"},
        {"set-account --db " + Quote(db) + " onlyname", "set-account"},
        {"frobnicate", "unknown command"},
    };
    for (const Case& c : refusals) {
        RunResult r = RunTool(c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
    }
    EXPECT_EQ(FileBytes(db), before);

    // --force lets create-db replace the existing file; set-account then adds one row, which info
    // reports as "jyx_register\t1".
    RunResult forced = RunTool("create-db " + Quote(db) + " --force");
    EXPECT_EQ(forced.status, 0) << forced.output;
    RunResult account =
        RunTool("set-account --db " + Quote(db) + " 王警官 secret 王五 370202199001011234");
    EXPECT_EQ(account.status, 0) << account.output;
    RunResult info = RunTool("info " + Quote(db));
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.output.find("jyx_register\t1\n"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("jyx_format\t13\n"), std::string::npos) << info.output;
    EXPECT_EQ(RunTool("--help").status, 0);

    // Nothing but the database is left in the folder: no scratch file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A running program holds its single-instance lock: the database it has open
// is not replaced under it, --force or not.
TEST(JyxAdminCommand, RefusesToReplaceTheDatabaseOfARunningProgram) {
    // The same runtime folder goes to SingleInstance and, through XDG_RUNTIME_DIR, to the tool, so
    // both look at the same lock.
    QTemporaryDir dir, runtime;
    const std::string db = dir.path().toStdString() + "/SysReg.db";
    const std::string env = "XDG_RUNTIME_DIR=" + Quote(runtime.path().toStdString()) + " ";
    ASSERT_EQ(RunTool("create-db " + Quote(db)).status, 0);
    const std::string before = FileBytes(db);
    {
        // The lock is held only inside this block; after it ends, the forced create at the bottom
        // succeeds.
        SingleInstance running(runtime.path());
        ASSERT_TRUE(running.acquire());
        RunResult r = RunToolWith(env, "create-db " + Quote(db) + " --force");
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("Jyx is running"), std::string::npos) << r.output;
        EXPECT_EQ(FileBytes(db), before);
        // A new database elsewhere is no danger to the running program.
        EXPECT_EQ(RunToolWith(env, "create-db " + Quote(db + ".new")).status, 0);
    }
    RunResult r = RunToolWith(env, "create-db " + Quote(db) + " --force");
    EXPECT_EQ(r.status, 0) << r.output;
}

// Rows for an unknown table make CreateDeliveredDb fail partway; the error must name the table and
// the folder must stay empty, with no partial database or scratch file.
TEST(JyxAdminCreate, AFailedWriteLeavesNoFile) {
    QTemporaryDir dir;
    const std::string db = dir.path().toStdString() + "/SysReg.db";
    // Rows for a table the schema does not create: the insert fails midway.
    static const ColumnDef columns[] = {{"x", ColumnEncoding::Utf8}};
    static const TableDef missing{"not_a_table", columns};
    FixedClock clock;
    DeliveredData data;
    std::string error;
    ASSERT_TRUE(LoadDeliveredData(kDataDir, clock.now(), data, error)) << error;
    data.push_back({&missing, {{{"x", "1"}}}});
    EXPECT_FALSE(CreateDeliveredDb(db, data, false, error));
    EXPECT_NE(error.find("not_a_table"), std::string::npos) << error;
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(JyxAdminData, MalformedDivisionLinesAreReportedWithTheirLine) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/locations.tsv";
    for (const char* bad : {"37020\t短码", "370202", "37020a\t字母", "370202\t"}) {
        // The temporary stream rewrites the file from scratch on each pass.
        std::ofstream(path) << "# comment\n370000\t山东省\n" << bad << "\n";
        TableRows rows;
        std::string error;
        EXPECT_FALSE(LoadLocations(path, rows, error)) << bad;
        EXPECT_NE(error.find("locations.tsv:3"), std::string::npos) << error;
    }
}

} // namespace
