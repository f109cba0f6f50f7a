// Saving and loading transcripts: the stored bytes of every column, the log
// rows, ids, refusals and failures, the periodic save, and the officer and
// place lists.
#include "test_store_fixture.h"

#include "transcript/TranscriptStore.h"

#include <QFile>

namespace {

// Every field is filled, and several values hold quotes, apostrophes or statement-like text. The
// column test below then checks that each value lands in its column byte for byte.
TranscriptRecord SampleRecord() {
    TranscriptRecord r;
    r.personType = "嫌疑人";
    r.kind = "询问笔录";
    r.caseNumber = "青烟案〔2026〕第'7'号";
    r.times = "1";
    r.startTime = "2026/03/14 09:00";
    r.endTime = "2026/03/14 10:30";
    r.place = "青岚市烟草专卖局询问室";
    r.askName1 = "李明";
    r.askName2 = "王刚";
    r.recordName = "赵丽";
    r.people = "";
    // The four parts are the certificate, the unit, the post and the ID number. This order matches
    // the OfficerDetails values checked at the end of the file.
    r.asker1 = {"35010001", "稽查支队", "科长", "350100198001010011"};
    r.asker2 = {"35010002", "稽查支队", "科员", "350100198502020022"};
    r.recorder = {"35010003", "稽查支队", "科员", ""};
    r.idNumber = "35010219900101123X";
    r.name = "O'Brien 张\"三\"";
    r.sex = "男";
    r.age = "36";
    // Stored as "1990/01/01" in jyx_birthday.
    r.birthday = QDate(1990, 1, 1);
    r.nation = "汉族";
    r.education = "本科";
    r.political = "普通公民";
    r.nationality = "中国";
    r.telephone = "13800000000";
    r.formerName = "张小三";
    r.nickname = "三哥";
    r.birthAddress = "青岚市'东区'幸福路1号";
    r.nowAddress = "青岚市西区--; drop table jyx_content; 2号";
    r.workUnit = "青岚市\"百货\"商店";
    r.job = "店主";
    r.workYears = "5年以上";
    r.guardian = "";
    r.guardianAddress = "";
    r.term = "2025/01/01-2027/01/01";
    r.charge = "非法经营";
    r.relation = "本人";
    r.text = "询问人：你叫什么名字？\n被询问人：我叫张三，外号'三哥'。\n\n询问人：\"还有\"吗？";
    return r;
}

// The login id ends up in the log's login_id and prefixes periodic ids. The third value is written
// to jyx_3 and comes back as the loaded record's type.
SaveContext Context() {
    return {"admin", "李明", "烟草局笔录"};
}

} // namespace

// The store is built from the fixture's database after the base class has opened it. Tests that
// never write the photo file save with no photo.
class StoreTest : public StoreFixture {
protected:
    TranscriptStore store{db, Context()};
    QString photoPath() const { return dir.path() + "/tmp.bmp"; }
};

// Every column holds the bytes of its storage encoding: GBK for most, UTF-8
// for the name, sex, case number, work unit and ID number; the photo is the
// file's bytes and one zero byte; the relationship lives in position 43.
TEST_F(StoreTest, InsertStoresEveryColumnInItsEncoding) {
    // The length is given explicitly so the zero byte stays inside the string instead of ending
    // it.
    const std::string photo = std::string("BM\x00\x01\x02", 5) + "photo";
    writeFile("tmp.bmp", photo);
    const TranscriptRecord r = SampleRecord();
    SaveResult res = store.save(r, "", SaveKind::Explicit, photoPath());
    ASSERT_TRUE(res.ok()) << res.message().toStdString();
    EXPECT_TRUE(res.inserted);
    const std::string id = res.recordId.toStdString();
    // An explicit first save joins the interviewee's ID number, "_" and the fixture clock as
    // yyyyMMddhhmmss. Here the clock reads 2026/03/14 09:26:53, giving "..._20260314092653".
    EXPECT_EQ(id, "35010219900101123X_20260314092653");

    struct Row {
        const char* column;
        std::string expected;
    };
    // jyx_image starts empty and jyx_isupload and jyx_4 start at "0". The photo blob is the file's
    // bytes with one zero byte appended.
    const Row rows[] = {
        {"jyx_id", id},
        {"jyx_persontype", Utf8ToAnsi("嫌疑人")},
        {"jyx_starttime", "2026/03/14 09:00"},
        {"jyx_content", Utf8ToAnsi(r.text.toStdString())},
        {"jyx_answername", "O'Brien 张\"三\""},
        {"jyx_sex", "男"},
        {"jyx_birthday", "1990/01/01"},
        {"jyx_answersfz", "35010219900101123X"},
        {"jyx_questionsfz", "35010001"},
        {"jyx_recordsfz", "35010003"},
        {"jyx_casename", "青烟案〔2026〕第'7'号"},
        {"jyx_workunit", "青岚市\"百货\"商店"},
        {"jyx_nowaddress", Utf8ToAnsi("青岚市西区--; drop table jyx_content; 2号")},
        {"jyx_birthaddress", Utf8ToAnsi("青岚市'东区'幸福路1号")},
        {"jyx_format", Utf8ToAnsi("询问笔录")},
        {"jyx_questionjob", Utf8ToAnsi("科长")},
        {"jyx_askjob2", Utf8ToAnsi("科员")},
        {"jyx_jyxaddress", Utf8ToAnsi("青岚市烟草专卖局询问室")},
        {"jyx_image", ""},
        {"jyx_isupload", "0"},
        {"jyx_headpic", photo + '\0'},
        {"jyx_relation", Utf8ToAnsi("本人")},
        {"jyx_1", "2025/01/01-2027/01/01"},
        {"jyx_2", Utf8ToAnsi("非法经营")},
        {"jyx_3", Utf8ToAnsi("烟草局笔录")},
        {"jyx_4", "0"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(rawContent(id, row.column), row.expected) << row.column;
    EXPECT_EQ(count("select count(*) from jyx_content"), 1);
}

TEST_F(StoreTest, SecondSaveUpdatesTheRowAndLogsCreateThenChange) {
    TranscriptRecord r = SampleRecord();
    SaveResult first = store.save(r, "", SaveKind::Explicit, photoPath());
    ASSERT_TRUE(first.ok());
    // The classic-case mark set elsewhere must survive the editor's saves.
    ASSERT_EQ(conn.ExecuteCmd("update jyx_content set jyx_4='1'"), 1);
    // 09:26:53 plus 125 seconds is 09:28:58, and the log keeps only minutes, so the second log row
    // reads 09:28.
    clock.advance(125);
    r.text += "\n被询问人：没有了。";
    r.relation = "朋友";
    SaveResult second = store.save(r, first.recordId, SaveKind::Explicit, photoPath());
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second.inserted);
    EXPECT_EQ(second.recordId, first.recordId);
    const std::string id = first.recordId.toStdString();
    EXPECT_EQ(count("select count(*) from jyx_content"), 1);
    EXPECT_EQ(rawContent(id, "jyx_content"), Utf8ToAnsi(r.text.toStdString()));
    EXPECT_EQ(rawContent(id, "jyx_4"), "1");
    EXPECT_EQ(rawContent(id, "jyx_relation"), Utf8ToAnsi("朋友"));
    // This test never writes the photo file, so the column is NULL, which rawContent shows as
    // "<null>".
    EXPECT_EQ(rawContent(id, "jyx_headpic"), "<null>"); // no photo file

    // The six log columns are decoded from GBK before comparing. The first save logs a create and
    // the second a change.
    CDBRecordSet log = conn.ExecuteQuery(
        "select login_id,login_name,opra_type,opra_time,opra_person,opra_jyxformat from jyx_log");
    std::vector<std::vector<std::string>> rows;
    for (; !log.IsEof(); log.MoveNext()) {
        std::vector<std::string> row;
        for (int i = 0; i < 6; ++i)
            row.push_back(AnsiToUtf8(log.GetStringValue(i)));
        rows.push_back(row);
    }
    const std::vector<std::vector<std::string>> expected = {
        {"admin", "李明", "创建", "2026/03/14 09:26", "O'Brien 张\"三\"", "询问笔录"},
        {"admin", "李明", "修改", "2026/03/14 09:28", "O'Brien 张\"三\"", "询问笔录"},
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(StoreTest, EmptyTimesStoreTheCurrentTimeWithoutChangingTheRecord) {
    TranscriptRecord r = SampleRecord();
    r.startTime.clear();
    r.endTime.clear();
    const TranscriptRecord before = r;
    SaveResult res = store.save(r, "", SaveKind::Explicit, photoPath());
    ASSERT_TRUE(res.ok());
    // The record is unchanged after the save: the current time goes only into the stored row.
    EXPECT_EQ(r, before);
    EXPECT_EQ(rawContent(res.recordId.toStdString(), "jyx_starttime"), "2026/03/14 09:26");
    EXPECT_EQ(rawContent(res.recordId.toStdString(), "jyx_endtime"), "2026/03/14 09:26");
}

TEST_F(StoreTest, RefusedSavesWriteNothing) {
    struct Case {
        const char* name;
        QString idNumber, person;
        SaveResult::Status status;
        const char* message;
    };
    // An ID number of 17 characters is refused. When the ID and the name are both empty, the ID
    // error is the one reported. An empty name is refused on its own.
    const Case cases[] = {
        {"short id", "35010219900101123", "张三", SaveResult::Status::BadIdNumber,
         "您输入的被询问人身份证号码不正确！"},
        {"empty id and name", "", "", SaveResult::Status::BadIdNumber,
         "您输入的被询问人身份证号码不正确！"},
        {"empty name", "35010219900101123X", "", SaveResult::Status::EmptyName, "姓名不能为空！"},
    };
    for (const Case& c : cases) {
        TranscriptRecord r = SampleRecord();
        r.idNumber = c.idNumber;
        r.name = c.person;
        SaveResult res = store.save(r, "", SaveKind::Explicit, photoPath());
        EXPECT_EQ(res.status, c.status) << c.name;
        EXPECT_EQ(res.message().toStdString(), c.message) << c.name;
        EXPECT_TRUE(res.recordId.isEmpty()) << c.name;
        // An empty name is refused by the periodic save as well.
        if (c.person.isEmpty()) {
            res = store.save(r, "", SaveKind::Periodic, photoPath());
            EXPECT_EQ(res.status, SaveResult::Status::EmptyName) << c.name;
        }
    }
    EXPECT_EQ(count("select count(*) from jyx_content"), 0);
    EXPECT_EQ(count("select count(*) from jyx_log"), 0);

    // The periodic save keeps a transcript whose ID number is still short.
    TranscriptRecord r = SampleRecord();
    // Periodic ids come from the login id and the clock, not from the ID number, so a partly typed
    // ID number does not stop the save.
    r.idNumber = "3501";
    SaveResult periodic = store.save(r, "", SaveKind::Periodic, photoPath());
    EXPECT_TRUE(periodic.ok()) << periodic.message().toStdString();
    EXPECT_EQ(count("select count(*) from jyx_content"), 1);
}

// A failing statement is reported as a failure with the database's reason,
// keeps the editor's id, and leaves no half-written save behind.
TEST_F(StoreTest, FailedSaveReportsFailureAndWritesNothing) {
    // Without jyx_log the log write fails. The empty jyx_content afterwards shows the row written
    // in the same save did not remain.
    ASSERT_EQ(conn.ExecuteCmd("drop table jyx_log"), 0);
    SaveResult res = store.save(SampleRecord(), "", SaveKind::Explicit, photoPath());
    EXPECT_EQ(res.status, SaveResult::Status::Failed);
    EXPECT_TRUE(res.recordId.isEmpty());
    EXPECT_TRUE(res.message().startsWith(QString::fromUtf8(save_text::kFailed)));
    EXPECT_TRUE(res.message().contains("jyx_log"));
    EXPECT_NE(res.message(), QString::fromUtf8(save_text::kSaved));
    EXPECT_EQ(count("select count(*) from jyx_content"), 0);

    // ExecuteCmd answers the rows the last change touched, -1 on failure.
    ASSERT_GE(conn.ExecuteCmd("drop table jyx_content"), 0) << conn.LastErrorMessage();
    // A failed update returns the id it was given. A failed first save, above, returns an empty
    // id.
    SaveResult update = store.save(SampleRecord(), "x_1", SaveKind::Periodic, photoPath());
    EXPECT_EQ(update.status, SaveResult::Status::Failed);
    EXPECT_EQ(update.recordId, "x_1");
}

// A row deleted while the editor was open is created again under its id.
TEST_F(StoreTest, UpdateOfAVanishedRowCreatesItAgain) {
    // Deleting the row under the editor makes the next update touch no rows. The store then
    // inserts again under the same id and reports it as inserted.
    SaveResult first = store.save(SampleRecord(), "", SaveKind::Explicit, photoPath());
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(conn.ExecuteCmd("delete from jyx_content"), 1);
    SaveResult again = store.save(SampleRecord(), first.recordId, SaveKind::Explicit, photoPath());
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.inserted);
    EXPECT_EQ(again.recordId, first.recordId);
    EXPECT_EQ(count("select count(*) from jyx_content"), 1);
}

TEST_F(StoreTest, PeriodicSaveUsesItsOwnIdAdoptsFamilyAndWritesNoLog) {
    // A family row with an empty id belongs to a transcript not yet saved. The periodic save takes
    // it over, and a row with any other id is left alone.
    ASSERT_TRUE(db.insert(schema::jyx_family, {{"jyx_id", ""}, {"jyx_name", "张父"}}));
    ASSERT_TRUE(db.insert(schema::jyx_family, {{"jyx_id", "other"}, {"jyx_name", "李母"}}));
    TranscriptRecord r = SampleRecord();
    SaveResult res = store.save(r, "", SaveKind::Periodic, photoPath());
    ASSERT_TRUE(res.ok());
    // A periodic id is the login id followed by the clock in seconds since the epoch.
    const QString expectedId = "admin" + QString::number(clock.now().toSecsSinceEpoch());
    EXPECT_EQ(res.recordId, expectedId);
    const std::string id = expectedId.toStdString();
    EXPECT_EQ(count("select count(*) from jyx_log"), 0);
    EXPECT_EQ(count("select count(*) from jyx_family where jyx_id=''"), 0);
    EXPECT_EQ(count("select count(*) from jyx_family where jyx_id='other'"), 1);
    EXPECT_EQ(rawContent(id, "jyx_3"), Utf8ToAnsi("烟草局笔录"));

    // An uploaded row becomes "not uploaded" again when the periodic save
    // changes it; an explicit save then keeps that id.
    ASSERT_EQ(conn.ExecuteCmd("update jyx_content set jyx_isupload='1'"), 1);
    r.text += "\n补充";
    ASSERT_TRUE(store.save(r, res.recordId, SaveKind::Periodic, photoPath()).ok());
    EXPECT_EQ(rawContent(id, "jyx_isupload"), "0");
    EXPECT_EQ(count("select count(*) from jyx_log"), 0);
    // The explicit save updates the row created by the periodic save instead of making an
    // ID-number id. Because that row already exists, its single log row is a change.
    SaveResult explicitSave = store.save(r, res.recordId, SaveKind::Explicit, photoPath());
    ASSERT_TRUE(explicitSave.ok());
    EXPECT_EQ(explicitSave.recordId, res.recordId);
    EXPECT_EQ(count("select count(*) from jyx_content"), 1);
    CDBRecordSet log = conn.ExecuteQuery("select opra_type from jyx_log");
    ASSERT_FALSE(log.IsEof());
    EXPECT_EQ(std::string(log.GetStringValue(0)), Utf8ToAnsi("修改"));
    EXPECT_EQ(count("select count(*) from jyx_log"), 1);
}

TEST_F(StoreTest, LoadGivesBackEveryField) {
    writeFile("tmp.bmp", "picture-bytes");
    const TranscriptRecord r = SampleRecord();
    SaveResult res = store.save(r, "", SaveKind::Explicit, photoPath());
    ASSERT_TRUE(res.ok());
    TranscriptRecord loaded;
    std::string photo;
    ASSERT_TRUE(store.load(res.recordId, loaded, &photo));
    TranscriptRecord expected = r;
    // The askers' unit and ID number, and the recorder's unit, post and ID number, have no column,
    // so they load empty.
    expected.asker1.unit = expected.asker1.idNumber = ""; // not stored
    expected.asker2.unit = expected.asker2.idNumber = "";
    expected.recorder.unit = expected.recorder.post = expected.recorder.idNumber = "";
    expected.type = "烟草局笔录";
    expected.classicMark = "0";
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(photo, std::string("picture-bytes") + '\0');

    // Written back to a file the photo has its original bytes, so saving it
    // again stores the same blob.
    ASSERT_TRUE(WritePhotoFile(photoPath(), photo));
    ASSERT_TRUE(store.save(loaded, res.recordId, SaveKind::Explicit, photoPath()).ok());
    EXPECT_EQ(rawContent(res.recordId.toStdString(), "jyx_headpic"), photo);
    // A blob that is only the zero byte has nothing to write, and is refused.
    EXPECT_FALSE(WritePhotoFile(photoPath(), std::string(1, '\0')));
    EXPECT_FALSE(store.load("no such id", loaded));
}

// Rows from before the relationship had its own column carry it in jyx_4.
TEST_F(StoreTest, LoadTakesAnOldRelationFromTheMarkColumn) {
    SaveResult res = store.save(SampleRecord(), "", SaveKind::Explicit, photoPath());
    ASSERT_TRUE(res.ok());
    struct Case {
        const char* relation;
        const char* mark;
        const char* expected;
    };
    // An empty relation takes its value from jyx_4, except for the classic mark "1". A relation
    // already stored wins over the mark. The mark itself is always returned as stored.
    for (const Case& c :
         {Case{"", "母子", "母子"}, Case{"", "1", ""}, Case{"本人", "同事", "本人"}}) {
        ASSERT_TRUE(db.update(schema::jyx_content,
                              {{"jyx_relation", c.relation}, {"jyx_4", c.mark}},
                              {{"jyx_id", res.recordId.toStdString()}}));
        TranscriptRecord loaded;
        ASSERT_TRUE(store.load(res.recordId, loaded));
        EXPECT_EQ(loaded.relation.toStdString(), c.expected) << c.mark;
        EXPECT_EQ(loaded.classicMark.toStdString(), c.mark);
    }
}

// Characters outside GBK (a rare hanzi, emoji, punctuation) and zero bytes
// come back exactly as typed, in GBK and UTF-8 columns alike.
TEST_F(StoreTest, EveryCharacterAndZeroBytesReadBackWhole) {
    TranscriptRecord r = SampleRecord();
    r.text = QStringLiteral("询问人：你住哪里？\n被询问人：第一询问室•A座〜𠮷😀€");
    // Index 10 lies inside the first line, so the zero byte sits in the middle of the text rather
    // than at its end.
    r.text.insert(10, QChar(0)); // a zero inside the text
    r.name = QStringLiteral("吉𠮷😀");
    r.place = QStringLiteral("第一询问室•A座〜𠮷");
    r.workUnit = QStringLiteral("🍎商店");
    const SaveResult res = store.save(r, "", SaveKind::Explicit, photoPath());
    ASSERT_TRUE(res.ok()) << res.message().toStdString();
    TranscriptRecord loaded;
    ASSERT_TRUE(store.load(res.recordId, loaded));
    EXPECT_EQ(loaded.text, r.text);
    EXPECT_EQ(loaded.name, r.name);
    EXPECT_EQ(loaded.place, r.place);
    EXPECT_EQ(loaded.workUnit, r.workUnit);
    CDBRecordSet log = db.query("select * from jyx_log");
    ASSERT_FALSE(log.IsEof());
    // The log keeps the interviewee's name in UTF-8, like the name column.
    EXPECT_EQ(ReadColumn(log, schema::jyx_log, "opra_person"), r.name.toStdString());
}

// Two first saves in the same second (two editors for one person, or the
// periodic saves of one officer's two editors) get different ids, so a later
// update changes only its own row.
TEST_F(StoreTest, SavesInOneSecondGetDifferentIds) {
    // Each pass starts from an empty table. The third save repeats the second record as a new
    // transcript, so all three need their own id.
    for (SaveKind kind : {SaveKind::Explicit, SaveKind::Periodic}) {
        ASSERT_TRUE(db.exec("delete from jyx_content"));
        TranscriptRecord first = SampleRecord();
        TranscriptRecord second = SampleRecord();
        second.text = "第二份笔录";
        const SaveResult a = store.save(first, "", kind, photoPath());
        const SaveResult b = store.save(second, "", kind, photoPath());
        const SaveResult c = store.save(second, "", kind, photoPath());
        ASSERT_TRUE(a.ok() && b.ok() && c.ok());
        EXPECT_NE(a.recordId, b.recordId);
        EXPECT_NE(b.recordId, c.recordId);
        EXPECT_NE(a.recordId, c.recordId);
        // The next free second keeps the id's form.
        const QString expectedB = kind == SaveKind::Explicit
                                      ? ExplicitRecordId(first.idNumber, clock.now().addSecs(1))
                                      : PeriodicRecordId("admin", clock.now().addSecs(1));
        EXPECT_EQ(b.recordId, expectedB);

        first.text = "改过的第一份";
        // The update goes to the first id only, and the second row keeps its own text.
        ASSERT_TRUE(store.save(first, a.recordId, kind, photoPath()).ok());
        TranscriptRecord readA, readB;
        ASSERT_TRUE(store.load(a.recordId, readA));
        ASSERT_TRUE(store.load(b.recordId, readB));
        EXPECT_EQ(readA.text, first.text);
        EXPECT_EQ(readB.text, second.text);
        EXPECT_EQ(count("select count(*) from jyx_content"), 3);
    }
}

// A row on a damaged page cannot be read: that is reported as a failure
// with a message, never taken for a transcript that does not exist.
TEST_F(StoreTest, UnreadableRowIsAFailureNotAMissingRow) {
    TranscriptRecord r = SampleRecord();
    // A 20000-character text makes the row large enough that the 16 bytes overwritten at the
    // file's midpoint fall within its data.
    r.text = QString(20000, QChar(u'证'));
    const SaveResult res = store.save(r, "", SaveKind::Explicit, photoPath());
    ASSERT_TRUE(res.ok());
    // The connection is closed before the file is edited and reopened afterwards. Open answers 0
    // on success.
    conn.Close();
    QFile file(dir.path() + "/SysReg.db");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(file.size() / 2));
    file.write(QByteArray(16, 'X'));
    file.close();
    ASSERT_EQ(conn.Open((dir.path() + "/SysReg.db").toUtf8().constData()), 0);

    TranscriptRecord loaded;
    // read, unlike load, returns a status and the database's error. This lets a damaged row be
    // told apart from an id that does not exist.
    const LoadResult read = store.read(res.recordId, loaded);
    EXPECT_EQ(read.status, LoadResult::Status::Failed);
    EXPECT_TRUE(read.message().startsWith(QString::fromUtf8(kReadFailed)))
        << read.message().toStdString();
    EXPECT_FALSE(read.error.isEmpty());
}

// A save is due only when at least 300 seconds have passed, the editor is visible, the chooser is
// closed and a name is present. 299 seconds, or 0, is not due.
TEST(StoreRules, PeriodicSaveConditions) {
    struct Case {
        int elapsed;
        bool visible, chooserOpen;
        const char* name;
        bool due;
    };
    const Case cases[] = {
        {300, true, false, "张三", true},    {299, true, false, "张三", false},
        {3600, false, false, "张三", false}, {3600, true, true, "张三", false},
        {3600, true, false, "", false},      {0, true, false, "张三", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PeriodicSaveDue(c.elapsed, c.visible, c.chooserOpen, c.name), c.due)
            << c.elapsed << c.visible << c.chooserOpen << c.name;
}

// An empty message means the time is accepted. Month 0, day 0, hour 60 and minute 60 pass, but
// years 1899 and 2101, month 13 or -1, day 32, hour 61 and minute 61 are refused. Text that is not
// a time is reported as a bad year.
TEST(StoreRules, EndTimeChecksAndParts) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"2026/03/14 10:30", ""},
        {"2026/00/00 60:60", ""},
        {"1899/03/14 10:30", "请检查结束日期年份是否正确!"},
        {"2101/03/14 10:30", "请检查结束日期年份是否正确!"},
        {"abcd", "请检查结束日期年份是否正确!"},
        {"2026/13/14 10:30", "请检查结束日期月份是否正确!"},
        {"2026/-1/14 10:30", "请检查结束日期月份是否正确!"},
        {"2026/12/32 10:30", "请检查结束日期是否正确!"},
        {"2026/12/31 61:30", "请检查结束日期小时是否正确!"},
        {"2026/12/31 10:61", "请检查结束日期分钟是否正确!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckEndTime(c.text).toStdString(), c.message) << c.text;
    // Seconds are optional and default to 0. An empty string gives default-constructed parts.
    EXPECT_EQ(BreakUpTime("2026/03/14 09:05:07"), (DateTimeParts{2026, 3, 14, 9, 5, 7}));
    EXPECT_EQ(BreakUpTime("2026/03/14 09:05"), (DateTimeParts{2026, 3, 14, 9, 5, 0}));
    EXPECT_EQ(BreakUpTime(""), (DateTimeParts{}));
}

// Rows typed "询问人" fill the askers and rows typed "记录人" fill the recorders, both in table order,
// and other types are dropped. The expected value ends with the chosen name and three indices. The
// first index points to the current officer when listed, otherwise to the first asker. The second
// points to the first other asker, or repeats the first when there is no other. The last is the
// recorder index. An empty list gives -1.
TEST(StoreRules, OfficerListSelection) {
    using Rows = std::vector<std::pair<QString, QString>>;
    const Rows rows = {{"王刚", "询问人"},
                       {"李明", "询问人"},
                       {"赵丽", "记录人"},
                       {"孙强", "管理员"},
                       {"周敏", "记录人"}};
    struct Case {
        const char* name;
        Rows rows;
        QString current;
        OfficerLists expected;
    };
    const Case cases[] = {
        {"current officer listed",
         rows,
         "李明",
         {{"王刚", "李明"}, {"赵丽", "周敏"}, "李明", 1, 0, 0}},
        {"current officer first",
         {{"李明", "询问人"}, {"王刚", "询问人"}},
         "李明",
         {{"李明", "王刚"}, {}, "李明", 0, 1, -1}},
        {"current officer not listed",
         rows,
         "陈红",
         {{"王刚", "李明"}, {"赵丽", "周敏"}, "王刚", 0, 0, 0}},
        {"only the current officer",
         {{"李明", "询问人"}},
         "李明",
         {{"李明"}, {}, "李明", 0, 0, -1}},
        {"no interviewing officers",
         {{"赵丽", "记录人"}},
         "李明",
         {{}, {"赵丽"}, "李明", -1, -1, 0}},
        {"empty table", {}, "", {{}, {}, "", -1, -1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildOfficerLists(c.rows, c.current), c.expected) << c.name;
}

// Two rows share a login name, and both are listed as askers. The lookup returns the second row's
// details.
TEST_F(StoreTest, OfficersAndPlacesFromTheDatabase) {
    const TableDef& t = schema::jyx_login;
    ASSERT_TRUE(db.insert(t, {{"login_name", "王刚"},
                              {"person_type", "询问人"},
                              {"person_zfzh", "A1"},
                              {"person_job", "科长"}}));
    ASSERT_TRUE(db.insert(t, {{"login_name", "王刚"},
                              {"person_type", "询问人"},
                              {"person_zfzh", "A2"},
                              {"person_unit", "稽查"},
                              {"person_job", "队长"},
                              {"person_sfz", "350100198001010011"}}));
    ASSERT_TRUE(db.insert(t, {{"login_name", "O'Neil"}, {"person_type", "记录人"}}));
    OfficerLists lists = LoadOfficerLists(db, "李明");
    EXPECT_EQ(lists.askers, QStringList({"王刚", "王刚"}));
    EXPECT_EQ(lists.recorders, QStringList({"O'Neil"}));

    OfficerDetails d{"old", "old", "old", "old"};
    ASSERT_TRUE(LookupOfficer(db, "王刚", d));
    EXPECT_EQ(d, (OfficerDetails{"A2", "稽查", "队长", "350100198001010011"}));
    EXPECT_FALSE(LookupOfficer(db, "无此人", d));
    // A name that is not found leaves the details as they were and returns false.
    EXPECT_EQ(d.certificate, "A2"); // left as it was

    // The places are listed by creation time, not by insertion order.
    const TableDef& a = schema::jyx_address;
    ASSERT_TRUE(
        db.insert(a, {{"jyx_createtime", "2026/02/01 08:00:00"}, {"jyx_name", "第二询问室"}}));
    ASSERT_TRUE(
        db.insert(a, {{"jyx_createtime", "2026/01/01 08:00:00"}, {"jyx_name", "第一询问室"}}));
    EXPECT_EQ(LoadPlaces(db), QStringList({"第一询问室", "第二询问室"}));
}
