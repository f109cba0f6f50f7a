// The records browser's logic: the search statement and its bound values,
// the rows a search finds in a database with UTF-8 and GBK columns, the list
// filled a batch at a time, the delete with its question and log row, and
// the preparation of a reopened transcript.
#include "records_fixture.h"

#include "app/TranscriptVersions.h"
#include "records/RecordActions.h"
#include "records/RecordListModel.h"
#include "records/RecordSearch.h"
#include "text/TextCodec.h"
#include "transcript/TranscriptKinds.h"
#include "transcript/TranscriptStore.h"

#include <QColor>
#include <QFile>
#include <QStringList>

using namespace records;

namespace {

const std::string kSelect = ShownColumnsSelect();
const std::string kNewest = " order by jyx_starttime desc";

// Every form starts from 2026-03-14 for both dates, the same default the dialog tests find, and
// the default-form case shows that this date pair alone adds no condition to the statement.
SearchForm Form() {
    SearchForm f;
    f.from = f.to = QDate(2026, 3, 14);
    return f;
}

} // namespace

// The select names only the list columns and none holding transcript text or a photo, so filling
// the list never reads a transcript body.
TEST(RecordSearch, ShownColumnsAreTheListColumnsOnly) {
    EXPECT_EQ(kSelect, "select jyx_id,jyx_format,jyx_answername,jyx_times,jyx_starttime,"
                       "jyx_endtime,jyx_sex,jyx_age,jyx_telphone,jyx_isupload,jyx_3 from "
                       "jyx_content");
    EXPECT_EQ(AllRecordsSql(), kSelect + kNewest);
}

TEST(RecordSearch, StatementAndValuesForEachForm) {
    struct Case {
        const char* what;
        SearchForm form;
        std::string sql;
        std::vector<std::string> values;
    };
    // with() copies the default form and applies one change, so each case differs from the default
    // only in the fields it sets.
    auto with = [](auto change) {
        SearchForm f = Form();
        change(f);
        return f;
    };
    // Each text condition binds its value and declares backslash as the escape character, so typed
    // text is never spliced into the statement itself.
    const std::string like = " like ? escape '\\'";
    const Case cases[] = {
        {"default form", Form(), kSelect + kNewest, {}},
        {"sex with name",
         with([](SearchForm& f) {
             f.sex = "男";
             f.name = "张";
         }),
         kSelect + " where jyx_sex" + like + " and jyx_answername" + like + kNewest,
         {"%男%", "%张%"}},
        {"date range keeps the to-date",
         with([](SearchForm& f) {
             // The to-date is made exclusive by adding one day: 2024/01/31 becomes "< 2024/02/01",
             // so records ending on the last day still match.
             f.from = QDate(2024, 1, 1);
             f.to = QDate(2024, 1, 31);
         }),
         kSelect + " where jyx_starttime >= ? and jyx_endtime < ?" + kNewest,
         {"2024/01/01", "2024/02/01"}},
        {"row count",
         with([](SearchForm& f) { f.rowCount = "5"; }),
         kSelect + kNewest + " limit 0,5",
         {}},
        {"every condition in order",
         with([](SearchForm& f) {
             // Conditions come in a fixed order (sex, name, case, unit, dates), and values are
             // bound in that same order; the apostrophe in O'Brien is bound unchanged.
             f.sex = "女";
             f.name = "O'Brien";
             f.caseName = "案";
             f.unit = "商店";
             f.from = QDate(2023, 12, 31);
             f.to = QDate(2024, 12, 31);
             // Spaces around the count are trimmed, so " 10 " gives "limit 0,10".
             f.rowCount = " 10 ";
         }),
         kSelect + " where jyx_sex" + like + " and jyx_answername" + like + " and jyx_casename" +
             like + " and jyx_workunit" + like +
             " and jyx_starttime >= ? and jyx_endtime < ? order by jyx_starttime desc limit 0,10",
         {"%女%", "%O'Brien%", "%案%", "%商店%", "2023/12/31", "2025/01/01"}},
        {"pattern characters are escaped",
         with([](SearchForm& f) { f.name = "100%_\\"; }),
         kSelect + " where jyx_answername" + like + kNewest,
         {"%100\\%\\_\\\\%"}},
    };
    for (const Case& c : cases) {
        const SearchQuery q = BuildSearch(c.form);
        // The case label is streamed with each check so a failure names its case.
        EXPECT_TRUE(q.ok()) << c.what;
        EXPECT_EQ(q.sql, c.sql) << c.what;
        EXPECT_EQ(q.values, c.values) << c.what;
    }
}

TEST(RecordSearch, RowCountThatIsNotAWholeNumberIsRefused) {
    // Each typed count is refused: trailing letters, a sign, a Chinese or full-width digit, a
    // fraction, hex, and a value beyond integer range. A refused form carries the error text and
    // no statement at all.
    for (const char* typed : {"5a", "-1", "五", "1.5", "５", "0x10", "99999999999999999999"}) {
        SearchForm f = Form();
        f.rowCount = QString::fromUtf8(typed);
        const SearchQuery q = BuildSearch(f);
        EXPECT_EQ(q.error, QString::fromUtf8(kBadRowCount)) << typed;
        EXPECT_TRUE(q.sql.empty()) << typed;
    }
}

class RecordsTest : public RecordsFixture {
protected:
    void SetUp() override {
        RecordsFixture::SetUp();
        addSamples();
    }
    // The ids of the rows a form finds, in list order.
    QStringList found(const SearchForm& form) {
        // found() runs the statement and the bound values through a real list model, so each case
        // checks the SQL against actual rows, not just its text.
        const SearchQuery q = BuildSearch(form);
        EXPECT_TRUE(q.ok());
        RecordListModel model(db);
        EXPECT_TRUE(model.fill(q.sql, q.values)) << model.error().toStdString();
        return ids(model);
    }
    static QStringList ids(RecordListModel& model) {
        // The model loads rows a batch at a time, so everything must be fetched before counting.
        model.fetchAll();
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.text(r, kId);
        return out;
    }
};

TEST_F(RecordsTest, SearchesFindTheMatchingRows) {
    struct Case {
        const char* what;
        void (*change)(SearchForm&);
        QStringList ids;
    };
    // The sample rows in newest-first order are E, C, B, A, D. 100%_ matches only D because % and
    // _ are escaped as literals, and a row count of 0 yields an empty list rather than every row.
    const Case cases[] = {
        {"no condition", [](SearchForm&) {}, {"E", "C", "B", "A", "D"}},
        {"name in UTF-8", [](SearchForm& f) { f.name = "张"; }, {"C", "A"}},
        {"quote in a name", [](SearchForm& f) { f.name = "O'Brien"; }, {"C"}},
        {"percent and underscore are literal", [](SearchForm& f) { f.name = "100%_"; }, {"D"}},
        {"sex", [](SearchForm& f) { f.sex = "女"; }, {"B", "D"}},
        {"sex and name", [](SearchForm& f) { f.sex = "男", f.name = "王"; }, {"E"}},
        {"case with quotes", [](SearchForm& f) { f.caseName = "'3'"; }, {"C"}},
        {"unit", [](SearchForm& f) { f.unit = "烟酒"; }, {"B"}},
        {"January including its last day",
         [](SearchForm& f) {
             // B starts and ends on 2024/01/31 and is still found, because the upper bound is the
             // following day.
             f.from = QDate(2024, 1, 1);
             f.to = QDate(2024, 1, 31);
         },
         {"B", "A"}},
        {"newest two", [](SearchForm& f) { f.rowCount = "2"; }, {"E", "C"}},
        {"no rows", [](SearchForm& f) { f.rowCount = "0"; }, {}},
    };
    for (const Case& c : cases) {
        SearchForm f = Form();
        c.change(f);
        EXPECT_EQ(found(f), c.ids) << c.what;
    }
}

// The format column is stored as GBK, the name and sex as UTF-8; every cell
// shows the program's text, the upload flag as 是/否.
TEST_F(RecordsTest, ListShowsEveryColumnNewestFirst) {
    // Reading the raw column through the connection skips the model's decoding, so the bytes
    // compared are the GBK form of the text.
    CDBRecordSet raw = conn.ExecuteQuery("select jyx_format from jyx_content where jyx_id='A'");
    ASSERT_EQ(std::string(raw.GetStringValue(0)), Utf8ToAnsi("询问笔录"));
    raw.FreeRecordSet();

    RecordListModel model(db);
    ASSERT_TRUE(model.fillAll());
    EXPECT_EQ(ids(model), (QStringList{"E", "C", "B", "A", "D"}));
    EXPECT_EQ(model.columnCount(), 13); // the twelve list columns and the mark "核验"
    QStringList rowB;
    // Row 2 is B; its cells come back as display text, including the upload flag as 否 and the
    // jyx_3 value last.
    for (int c = 0; c < kColumnCount; ++c)
        rowB << model.text(2, c);
    EXPECT_EQ(rowB,
              (QStringList{"B", "3", "调查笔录", "李四", "2", "2024/01/31 08:00",
                           "2024/01/31 10:00", "女", "36", "13800000000", "否", "烟草局笔录"}));
    EXPECT_EQ(model.text(3, kUploaded), "是");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "被询问人");
    // Asking for row 5 of five rows yields an empty string rather than failing.
    EXPECT_EQ(model.text(5, kId), "");
}

// Cells holding zero bytes or characters outside GBK are shown whole, in
// GBK and UTF-8 columns alike.
TEST_F(RecordsFixture, ListShowsCellsWhole) {
    // Each string is 11 bytes with a zero byte inside, so it needs an explicit length: 甲 takes 3
    // bytes, the zero 1, the emoji 4 and 乙 3. The emoji and 𠮷 have no GBK form.
    const std::string name("甲\0😀乙", 11);
    const std::string kind("询\0问𠮷", 11);
    ASSERT_TRUE(db.insert(schema::jyx_content, {{"jyx_id", "Z"},
                                                {"jyx_answername", name},
                                                {"jyx_format", kind},
                                                {"jyx_starttime", "2024/01/01 08:00"}}));
    RecordListModel model(db);
    ASSERT_TRUE(model.fillAll());
    // Passing the size keeps the bytes after the zero in the expected text.
    EXPECT_EQ(model.text(0, kName), QString::fromUtf8(name.data(), qsizetype(name.size())));
    EXPECT_EQ(model.text(0, kFormat), QString::fromUtf8(kind.data(), qsizetype(kind.size())));
    EXPECT_EQ(model.text(0, kId), "Z");
}

// With the list index the list's statements never touch the table rows,
// whose text and photo make up nearly all of the file.
TEST_F(RecordsTest, ListStatementsReadOnlyTheListIndex) {
    for (int round = 0; round < 2; ++round) // again is harmless
        for (const std::string& sql : ListIndexSql())
            ASSERT_TRUE(db.exec(sql)) << sql;
    // Four forms cover no condition, a name pattern, a date range, and sex with a limit.
    SearchForm byName = Form();
    byName.name = "张";
    SearchForm byDate = Form();
    byDate.from = QDate(2024, 1, 1);
    SearchForm bySexCount = Form();
    bySexCount.sex = "女";
    bySexCount.rowCount = "3";
    for (const SearchForm& f : {Form(), byName, byDate, bySexCount}) {
        const SearchQuery q = BuildSearch(f);
        std::vector<CDBParam> params;
        for (const std::string& v : q.values)
            params.push_back(CDBParam::text(v));
        // The search's own values are bound, so the planner sees the exact statement the list
        // runs. Column 3 of each plan row is SQLite's step detail.
        CDBRecordSet plan = conn.ExecuteQuery(("explain query plan " + q.sql).c_str(),
                                              params.data(), int(params.size()));
        QStringList steps;
        for (; !plan.IsEof(); plan.MoveNext())
            steps << QString::fromUtf8(plan.GetStringValue(3));
        // A single step over the covering index means the table rows themselves are never visited.
        EXPECT_EQ(steps.size(), 1) << q.sql << steps.join(" | ").toStdString();
        EXPECT_TRUE(steps.value(0).contains("COVERING INDEX jyx_content_list"))
            << q.sql << steps.join(" | ").toStdString();
    }
    RecordListModel model(db);
    ASSERT_TRUE(model.fillAll());
    EXPECT_EQ(ids(model), (QStringList{"E", "C", "B", "A", "D"}));

    // The delete by id must find its row through jyx_content_id.
    CDBRecordSet byId =
        conn.ExecuteQuery("explain query plan delete from jyx_content where jyx_id='C'");
    ASSERT_FALSE(byId.IsEof());
    EXPECT_TRUE(QString::fromUtf8(byId.GetStringValue(3)).contains("INDEX jyx_content_id"))
        << byId.GetStringValue(3);
}

TEST_F(RecordsTest, ListReadsABatchAtATime) {
    // The five sample rows come on top of these, so the last fetch after two full batches is a
    // partial one of 7 + 5 = 12 rows.
    const int total = 2 * RecordListModel::kBatch + 7;
    // One transaction keeps the many inserts to a single commit.
    ASSERT_TRUE(db.exec("begin"));
    for (int i = 0; i < total; ++i) {
        const std::string id = std::string("N").append(std::to_string(i));
        ASSERT_TRUE(db.insert(schema::jyx_content,
                              {{"jyx_id", id}, {"jyx_starttime", "2025/01/01 00:00"}}));
    }
    ASSERT_TRUE(db.exec("commit"));
    RecordListModel model(db);
    ASSERT_TRUE(model.fillAll());
    // fillAll reads only the first batch, and each fetchMore adds exactly one more.
    EXPECT_EQ(model.rowCount(), RecordListModel::kBatch);
    EXPECT_TRUE(model.canFetchMore());
    model.fetchMore();
    EXPECT_EQ(model.rowCount(), 2 * RecordListModel::kBatch);
    model.fetchAll();
    EXPECT_EQ(model.rowCount(), total + 5);
    EXPECT_FALSE(model.canFetchMore());
    // The number column counts from 1, so the last row, at index total + 4, shows total + 5.
    EXPECT_EQ(model.text(total + 4, kNumber), QString::number(total + 5));

    // A refill starts again from the first batch.
    ASSERT_TRUE(model.fillAll());
    EXPECT_EQ(model.rowCount(), RecordListModel::kBatch);
}

TEST_F(RecordsTest, FailedStatementLeavesAnEmptyListAndSaysWhy) {
    // With the table gone the statement fails; the model must end empty, with nothing more to
    // fetch and an error naming the table.
    ASSERT_TRUE(db.exec("drop table jyx_content"));
    RecordListModel model(db);
    EXPECT_FALSE(model.fillAll());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.canFetchMore());
    EXPECT_TRUE(model.error().contains("jyx_content"));
}

TEST(RecordDelete, QuestionWarnsWhenTheRecordWasNeverUploaded) {
    // The warning that the delete cannot be undone is added only when the upload flag is 否.
    EXPECT_EQ(DeleteQuestion({"A", "询问笔录", "张三", "是"}),
              "确定要删除被询问人：张三相关笔录数据?");
    EXPECT_EQ(DeleteQuestion({"B", "询问笔录", "李四", "否"}),
              "确定要删除被询问人：李四相关笔录数据?该笔录未上传，删除后不可恢复，确定删除？");
}

TEST_F(RecordsTest, DeleteRemovesTheRowAndLogsIt) {
    // The name mixes an apostrophe with Chinese, to check that both reach the message and the log
    // unchanged.
    const ListedRecord c{"C", "询问笔录", "O'Brien 张", "否"};
    // clock.now() supplies the fixed time the log row is expected to carry, 2026/03/14 09:26:53.
    const DeleteOutcome out = DeleteRecord(db, c, "admin", "李明", clock.now());
    EXPECT_TRUE(out.deleted);
    EXPECT_EQ(out.message, "O'Brien 张相关数据已删除！");
    EXPECT_EQ(count("select count(*) from jyx_content where jyx_id='C'"), 0);
    EXPECT_EQ(count("select count(*) from jyx_content"), 4);

    CDBRecordSet log = db.query("select * from jyx_log");
    ASSERT_FALSE(log.IsEof());
    const TableDef& L = schema::jyx_log;
    // ReadColumn decodes each log column by its table definition, so these values are compared as
    // program text.
    const std::pair<const char*, const char*> expected[] = {
        {"login_id", "admin"},         {"login_name", "李明"},
        {"opra_type", "删除"},         {"opra_time", "2026/03/14 09:26:53"},
        {"opra_person", "O'Brien 张"}, {"opra_jyxformat", "询问笔录"},
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(ReadColumn(log, L, column), value) << column;
    // The log table is GBK.
    int type = L.indexOf("opra_type");
    EXPECT_EQ(std::string(log.GetStringValue(type)), Utf8ToAnsi("删除"));
    // Exactly one log row is written.
    log.MoveNext();
    EXPECT_TRUE(log.IsEof());
}

TEST_F(RecordsTest, FailedDeleteSaysSoAndWritesNoLogRow) {
    // A row that is gone already.
    DeleteOutcome out =
        DeleteRecord(db, {"nope", "询问笔录", "赵六", "否"}, "admin", "李明", clock.now());
    // No row has that id, so the delete reports failure and no log row appears.
    EXPECT_FALSE(out.deleted);
    EXPECT_TRUE(out.message.startsWith("赵六相关数据删除失败！"));
    EXPECT_EQ(count("select count(*) from jyx_log"), 0);

    // The log row cannot be written: the row stays.
    ASSERT_TRUE(db.exec("drop table jyx_log"));
    // With the log table gone, the delete of A must fail as a whole and A stays in jyx_content.
    out = DeleteRecord(db, {"A", "询问笔录", "张三", "是"}, "admin", "李明", clock.now());
    EXPECT_FALSE(out.deleted);
    EXPECT_TRUE(out.message.startsWith("张三相关数据删除失败！"));
    EXPECT_EQ(count("select count(*) from jyx_content where jyx_id='A'"), 1);
}

TEST(RecordOpen, AskAgainCountIsOneMoreAndAtLeastTwo) {
    // Leading digits are read after trimming and one is added, so " 4 " gives 5 and "12x" gives
    // 13. The result never drops below 2, so "1", "0", "", "x" and "-3" all give 2.
    const std::pair<const char*, const char*> cases[] = {
        {"1", "2"}, {"3", "4"}, {" 4 ", "5"}, {"12x", "13"},
        {"0", "2"}, {"", "2"},  {"x", "2"},   {"-3", "2"},
    };
    for (const auto& [stored, next] : cases)
        EXPECT_EQ(AskAgainTimes(stored), next) << stored;
}

TEST_F(RecordsTest, OpeningLoadsTheHeadingTemplateAndTakesTheRecordType) {
    // Two type rows under one jyxtype give each record format its own heading template, so the
    // loaded template shows which format was read.
    for (const char* kind : {"询问笔录", "调查笔录"})
        ASSERT_TRUE(db.insert(schema::jyx_type, {{"jyxtype", "行政笔录"},
                                                 {"jyxname", kind},
                                                 {"jyxcontent", std::string("抬头:") + kind}}));
    SessionValues session;
    session.transcriptType = "烟草局笔录";

    // Modify keeps B's stored times of 2 and takes B's format as both kind and heading.
    auto req = PrepareOpen(db, session, "B", EditorMode::Modify);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->id, "B");
    EXPECT_EQ(req->mode, EditorMode::Modify);
    EXPECT_EQ(req->times, "2");
    EXPECT_EQ(req->kind, "调查笔录");
    EXPECT_EQ(HeadingTemplate(), "抬头:调查笔录");

    // AskAgain on C gives 2 because C's stored times is x; opening C also sets the session type
    // and loads C's heading.
    req = PrepareOpen(db, session, "C", EditorMode::AskAgain);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->times, "2"); // stored "x"
    EXPECT_EQ(session.transcriptType, "行政笔录");
    EXPECT_EQ(HeadingTemplate(), "抬头:询问笔录");

    // A record stored without a type leaves the current type as it was.
    req = PrepareOpen(db, session, "D", EditorMode::AskAgain);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->times, "4");
    EXPECT_EQ(session.transcriptType, "行政笔录");

    // A failed open must leave the heading template alone, so a marker value is set before it.
    SetHeadingTemplate("unchanged");
    EXPECT_FALSE(PrepareOpen(db, session, "missing", EditorMode::Modify));
    EXPECT_EQ(HeadingTemplate(), "unchanged");
}

// A record on a damaged page is reported when it is opened, never opened as
// if it were missing.
TEST_F(RecordsTest, OpeningAnUnreadableRecordSaysSo) {
    // A 60000-character body spans many pages, so 16 bytes written three quarters into the file
    // land inside stored data.
    ASSERT_TRUE(db.insert(schema::jyx_content,
                          {{"jyx_id", "long"}, {"jyx_content", std::string(60000, 'x')}}));
    // The file is changed only while the connection is closed, then opened again for the read.
    conn.Close();
    QFile file(dir.path() + "/SysReg.db");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(file.size() * 3 / 4));
    file.write(QByteArray(16, 'X'));
    file.close();
    ASSERT_EQ(conn.Open((dir.path() + "/SysReg.db").toUtf8().constData()), 0);

    SessionValues session;
    QString error;
    // The open must fail with the read-failed text rather than behave as for a missing record.
    EXPECT_FALSE(PrepareOpen(db, session, "long", EditorMode::Modify, &error));
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(kReadFailed))) << error.toStdString();
}

// The mark column and the colours: a transcript changed outside the program
// or after signing stands out; one without versions is unsealed, never
// tampered. The marks are worked out again when the list is filled again.
TEST_F(RecordsTest, ListMarksTamperedAndChangedAfterSealRows) {
    TranscriptVersions versions(db);
    const QDateTime now = clock.now();
    // Each save records the row's state as before(id) reports it just prior.
    auto saveVersion = [&](const char* id) {
        ASSERT_TRUE(versions.recordSave(versions.before(id), id, "李明", now));
    };
    saveVersion("A");
    saveVersion("B");
    ASSERT_TRUE(versions.recordSeal(versions.before("B"), "B", "李明", now));
    saveVersion("C");
    ASSERT_TRUE(versions.recordSeal(versions.before("C"), "C", "李明", now));
    // A save by the program after the seal, and a change from outside.
    const TranscriptVersions::Before beforeC = versions.before("C");
    ASSERT_TRUE(db.exec("update jyx_content set jyx_age='37' where jyx_id in ('A','C')"));
    ASSERT_TRUE(versions.recordSave(beforeC, "C", "李明", now));

    RecordListModel model(db);
    ASSERT_TRUE(model.fillAll());
    ASSERT_EQ(ids(model), (QStringList{"E", "C", "B", "A", "D"}));
    EXPECT_EQ(model.headerData(kMarkColumn, Qt::Horizontal).toString(), "核验");
    QStringList marks;
    for (int row = 0; row < model.rowCount(); ++row)
        marks << model.index(row, kMarkColumn).data().toString();
    // E and D have no versions, C was changed after sealing, B is sealed, and A was changed
    // outside.
    EXPECT_EQ(marks, (QStringList{"未封存", "签名后修改", "已封存", "已被篡改", "未封存"}));
    const QModelIndex nameA = model.index(3, kName);
    // Tampered row A is red with a tooltip, and C's start column is coloured too; sealed B and
    // unmarked E get neither.
    EXPECT_EQ(nameA.data(Qt::ForegroundRole).value<QColor>(), QColor(200, 0, 0));
    EXPECT_TRUE(nameA.data(Qt::ToolTipRole).toString().contains("本程序之外"));
    EXPECT_TRUE(model.index(1, kStart).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model.index(2, kName).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model.index(0, kName).data(Qt::ToolTipRole).isValid());

    ASSERT_TRUE(db.exec("update jyx_content set jyx_age='38' where jyx_id='B'"));
    // Marks are worked out when the list is filled, so B's outside change shows only after
    // fillAll.
    EXPECT_EQ(model.index(2, kMarkColumn).data().toString(), "已封存") << "kept until refilled";
    ASSERT_TRUE(model.fillAll());
    EXPECT_EQ(model.index(2, kMarkColumn).data().toString(), "已被篡改");
}
