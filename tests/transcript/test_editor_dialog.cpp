// The editor window driven through its controls: what it shows when it
// opens, saving and reopening a transcript field by field, kinds, the clock,
// closing without losing text, and printing's checks.
#include "test_store_fixture.h"

#include "transcript/CJyxMakeDlg.h"
#include "transcript/EditorOpeners.h"
#include "transcript/TranscriptKinds.h"
#include "transcript/TranscriptTextEdit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

namespace {

// Searches every descendant of parent, not just its direct children, for a T with that object
// name. A missing control is recorded as a non-fatal gtest failure naming it, and null is
// returned, so the rest of the test still runs.
template <class T> T* Find(QWidget* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromUtf8(name));
    if (!w)
        ADD_FAILURE() << "no control " << name;
    return w;
}

// Reads a field whether it is a line edit or a combo box, trying the line edit first. A name that
// matches neither records a failure and returns an empty string, so the caller's comparison then
// fails as well.
QString Text(QWidget* parent, const char* name) {
    if (auto* e = parent->findChild<QLineEdit*>(QString::fromUtf8(name)))
        return e->text();
    if (auto* c = parent->findChild<QComboBox*>(QString::fromUtf8(name)))
        return c->currentText();
    ADD_FAILURE() << "no field " << name;
    return {};
}

// Sets a field the way Text reads it. For a combo box, setCurrentText edits the text when the box
// is editable; otherwise it only selects an existing item, and an unlisted value leaves the
// selection unchanged.
void Type(QWidget* parent, const char* name, const QString& text) {
    if (auto* e = parent->findChild<QLineEdit*>(QString::fromUtf8(name)))
        e->setText(text);
    else if (auto* c = parent->findChild<QComboBox*>(QString::fromUtf8(name)))
        c->setCurrentText(text);
    else
        ADD_FAILURE() << "no field " << name;
}

} // namespace

// Runs the editor window against the fixture's database with known officers, places and kinds. Its
// commands record heading-template requests and print jobs instead of carrying them out.
class EditorTest : public StoreFixture {
protected:
    // The base SetUp runs first so that db and conn exist before rows are inserted. The heading
    // template is emptied so that every test starts with none loaded, which makes the editor fetch
    // one on opening and on each kind change.
    void SetUp() override {
        StoreFixture::SetUp();
        SetHeadingTemplate({});
        // Adds one row to jyx_login. Every officer gets the same unit, and the person_type value
        // decides which officer list the row appears in.
        auto officer = [&](const char* name, const char* type, const char* cert, const char* job,
                           const char* sfz, const char* time) {
            ASSERT_TRUE(db.insert(schema::jyx_login, {{"login_name", name},
                                                      {"person_type", type},
                                                      {"person_zfzh", cert},
                                                      {"person_job", job},
                                                      {"person_unit", "稽查支队"},
                                                      {"person_sfz", sfz},
                                                      {"login_time", time}}));
        };
        // 王刚 is added before 李明, yet askName1 is expected to show 李明, so the first asker field
        // does not simply take the earliest row.
        officer("王刚", "询问人", "35010002", "科员", "350100198502020022", "2026/01/01 08:00:00");
        officer("李明", "询问人", "35010001", "科长", "350100198001010011", "2026/01/02 08:00:00");
        // 赵丽 is the only 记录人 and has an empty person_sfz, so recordName has exactly one candidate.
        officer("赵丽", "记录人", "35010003", "书记员", "", "2026/01/03 08:00:00");
        // Listed in the order they were added, not by name.
        ASSERT_TRUE(db.insert(schema::jyx_address, {{"jyx_name", "询问室一"},
                                                    {"jyx_createtime", "2026/01/01 08:00:00"}}));
        // The two places get increasing creation times. The place combo box therefore holds two
        // entries, with 询问室一 first.
        ASSERT_TRUE(db.insert(schema::jyx_address, {{"jyx_name", "询问室二"},
                                                    {"jyx_createtime", "2026/01/02 08:00:00"}}));
        // Four kinds are stored under 烟草局笔录 with empty content. The kind list then has four
        // entries, and none of them brings a heading template with it.
        for (const char* kind : {"询问笔录", "解矫宣告笔录", "调查评估笔录", "矫正期间谈话笔录"})
            ASSERT_TRUE(
                db.insert(schema::jyx_type,
                          {{"jyxtype", "烟草局笔录"}, {"jyxname", kind}, {"jyxcontent", ""}}));
    }
    // The editor is destroyed first, while the connection it was given is still open. The template
    // is emptied again so that a template fetched in one test does not carry over into the next.
    void TearDown() override {
        editor.reset();
        SetHeadingTemplate({});
        StoreFixture::TearDown();
    }

    // Each fetch is logged as "type/kind" in fetches, and only the latest callback is kept in
    // fetched so that a test can answer it later. Print jobs are appended to printed.
    EditorCommands commands() {
        EditorCommands c;
        c.fetchHeadingTemplate = [this](QObject*, const QString& type, const QString& kind,
                                        std::function<void(const QString&)> onTemplate) {
            fetches << type + "/" + kind;
            fetched = std::move(onTemplate);
        };
        c.print = [this](CJyxMakeDlg&, const EditorPrintJob& job) { printed.push_back(job); };
        return c;
    }
    // Replaces and destroys any editor from an earlier call, so a reference returned earlier must
    // not be used after the next call.
    CJyxMakeDlg& open(const QString& text = {}) {
        editor = std::make_unique<CJyxMakeDlg>(nullptr, text, commands(), conn);
        return *editor;
    }
    // Fills the two fields that save checks, the 18-character ID and the name. The name contains
    // both quote characters, so every save exercises quoting.
    void fillPerson(CJyxMakeDlg& e) {
        Type(&e, "idNumber", "35010219900101123X");
        Type(&e, "name", "O'Brien 张\"三\"");
    }

    std::unique_ptr<CJyxMakeDlg> editor;
    QStringList fetches;
    std::function<void(const QString&)> fetched;
    std::vector<EditorPrintJob> printed;
};

// The expected start time and birthday come from the fixture's clock, which reads 2026/03/14 09:26
// until a test advances it.
TEST_F(EditorTest, OpensWithTheListsAndSelectionsOfANewTranscript) {
    CJyxMakeDlg& e = open();
    EXPECT_EQ(e.objectName(), "JyxMakeDlg");
    EXPECT_EQ(e.titleText(), "笔录制作_烟草局笔录_询问笔录");
    EXPECT_EQ(Text(&e, "startTime"), "2026/03/14 09:26");
    EXPECT_EQ(Text(&e, "endTime"), "");
    EXPECT_EQ(Text(&e, "times"), "1");
    EXPECT_EQ(Text(&e, "sex"), "男");
    EXPECT_EQ(Text(&e, "nation"), "汉族");
    EXPECT_EQ(Text(&e, "political"), "普通公民");
    EXPECT_EQ(Text(&e, "education"), "");
    EXPECT_EQ(Text(&e, "workYears"), "");
    EXPECT_EQ(Text(&e, "documentType"), "居民身份证");
    EXPECT_EQ(Text(&e, "personType"), "嫌疑人");
    auto* nationality = Find<QComboBox>(&e, "nationality");
    // The nationality list has 208 entries, so the last index is 207, and 中国 is preselected.
    EXPECT_EQ(nationality->count(), 208);
    EXPECT_EQ(nationality->currentText(), "中国");
    EXPECT_EQ(nationality->itemText(207), "蒙古");
    // Limits the ID field to 18 characters, the length of the IDs used throughout these tests.
    EXPECT_EQ(Find<QLineEdit>(&e, "idNumber")->maxLength(), 18);
    EXPECT_EQ(Find<QDateEdit>(&e, "birthday")->date(), QDate(2026, 3, 14));

    // Officers: the current officer first, someone else second, the first recorder.
    EXPECT_EQ(Text(&e, "askName1"), "李明");
    // 王刚 is the only other 询问人 row, so he fills the second asker field.
    EXPECT_EQ(Text(&e, "askName2"), "王刚");
    EXPECT_EQ(Text(&e, "recordName"), "赵丽");
    // The record's officer details follow the names chosen in the fields. For example, asker1
    // carries 李明's certificate and ID number.
    const TranscriptRecord r = e.record();
    EXPECT_EQ(r.asker1.certificate, "35010001");
    EXPECT_EQ(r.asker1.idNumber, "350100198001010011");
    EXPECT_EQ(r.asker2.post, "科员");
    EXPECT_EQ(r.recorder.certificate, "35010003");
    EXPECT_EQ(Text(&e, "place"), "询问室一");
    // The place field shows the earlier-created place, and its list holds both seeded places.
    EXPECT_EQ(Find<QComboBox>(&e, "place")->count(), 2);

    // Hidden and disabled fields; the left panel open, the right one closed.
    e.show();
    // isVisible is false for every widget until its window is shown, hence the show just above.
    // These fields stay hidden for the default kind 询问笔录.
    for (const char* hidden :
         {"personType", "kindList", "people", "formerName", "nickname", "job", "workYears",
          "guardian", "guardianAddress", "term", "charge", "relation"})
        EXPECT_FALSE(Find<QWidget>(&e, hidden)->isVisible()) << hidden;
    EXPECT_TRUE(Find<QWidget>(&e, "name")->isVisible());
    // For 询问笔录, people is disabled as well as hidden; KindRules shows it enabled only for 解矫宣告笔录.
    EXPECT_FALSE(Find<QWidget>(&e, "people")->isEnabled());
    EXPECT_FALSE(e.leftCollapsed());
    EXPECT_TRUE(e.rightCollapsed());
    EXPECT_EQ(e.textEdit()->textCursor().position(), 0);
    // Opening with no heading template loaded starts exactly one fetch, for the current type and
    // kind.
    EXPECT_EQ(fetches, QStringList{"烟草局笔录/询问笔录"});
    // The photo path follows the sex field: 男 gives user1.png and 女 gives user0.png.
    EXPECT_EQ(e.photoPath(), dir.path() + "/image/user1.png");
    Find<QComboBox>(&e, "sex")->setCurrentText("女");
    EXPECT_EQ(e.photoPath(), dir.path() + "/image/user0.png");
    e.hide();
}

// With every officer row deleted, the first asker field still shows 李明 although its list is empty,
// while the other two officer fields are left blank.
TEST_F(EditorTest, NoOfficerOfAKindLeavesTheCurrentOfficerInTheField) {
    ASSERT_TRUE(conn.ExecuteCmd("delete from jyx_login") >= 0);
    CJyxMakeDlg& e = open();
    EXPECT_EQ(Text(&e, "askName1"), "李明");
    EXPECT_EQ(Find<QComboBox>(&e, "askName1")->count(), 0);
    EXPECT_EQ(Text(&e, "askName2"), "");
    EXPECT_EQ(Text(&e, "recordName"), "");
}

// The caret position equals the text's length, which counts UTF-16 units. That matches the
// editor's character count here because the text holds no surrogate pairs.
TEST_F(EditorTest, InitialTextIsShownWithTheCaretAtItsEnd) {
    const QString text = "询问人：你好？\n被询问人：你好。";
    CJyxMakeDlg& e = open(text);
    EXPECT_EQ(e.textEdit()->transcriptText(), text);
    EXPECT_EQ(e.textEdit()->textCursor().position(), text.size());
}

// Everything typed comes back unchanged when the transcript is opened again.
TEST_F(EditorTest, SavedTranscriptReopensFieldByField) {
    CJyxMakeDlg& e = open();
    // The spy records every recordSaved emission; its first argument is later compared with the
    // saved record's id.
    QSignalSpy saved(&e, &CJyxMakeDlg::recordSaved);
    fillPerson(e);
    // The values mix single and double quotes with Chinese text, so the round trip checks that
    // nothing is escaped, doubled or cut.
    const std::pair<const char*, const char*> fields[] = {
        {"caseNumber", "青烟案〔2026〕第'7'号"},
        {"endTime", "2026/03/14 10:30"},
        {"place", "临时'询问点'"},
        {"askName2", "王刚"},
        {"age", "36"},
        {"nation", "回族"},
        {"education", "本科"},
        {"political", "中共党员"},
        {"nationality", "新加坡"},
        {"telephone", "13800000000"},
        {"birthAddress", "青岚市'东区'幸福路1号"},
        {"nowAddress", "青岚市西区\"2号\""},
        {"workUnit", "青岚市\"百货\"商店"},
        {"sex", "女"},
    };
    // The list-backed fields only take these values if the combo box accepts them, so each value
    // must either be listed or sit in an editable box.
    for (const auto& [name, value] : fields)
        Type(&e, name, QString::fromUtf8(value));
    // The birthday is a date edit, which neither Type nor Text handles, so it is set directly.
    Find<QDateEdit>(&e, "birthday")->setDate(QDate(1990, 1, 1));
    e.textEdit()->setTranscriptText("询问人：你叫什么？\n被询问人：张'三'，\"外号\"三哥。");
    Find<QPushButton>(&e, "saveButton")->click();
    EXPECT_EQ(prompt.lastText(), "笔录已保存！");
    ASSERT_EQ(saved.count(), 1);
    const QString id = e.session().recordId();
    EXPECT_EQ(saved.at(0).at(0).toString(), id);
    const TranscriptRecord before = e.record();

    // A second editor is built with the saved text and then loaded from the store in Modify mode,
    // so every field must come back from the database.
    CJyxMakeDlg again(nullptr, before.text, commands(), conn);
    ASSERT_TRUE(again.loadRecord(id, EditorMode::Modify));
    for (const auto& [name, value] : fields)
        EXPECT_EQ(Text(&again, name), QString::fromUtf8(value)) << name;
    // type is checked on its own, and then it and classicMark are cleared, so the equality with
    // the record taken before saving covers all the remaining fields.
    TranscriptRecord after = again.record();
    EXPECT_EQ(after.type, "烟草局笔录");
    after.type.clear();
    after.classicMark.clear();
    EXPECT_EQ(after, before);
    EXPECT_EQ(again.titleText(), "笔录制作_烟草局笔录_询问笔录");
    // Nothing changed, so closing asks nothing and writes nothing.
    prompt.clear();
    // Closing an unchanged reopened transcript returns true without a question. jyx_log still
    // holds one row, so neither the reload nor the close added an entry.
    EXPECT_TRUE(again.closeEditor());
    EXPECT_TRUE(prompt.texts().isEmpty());
    EXPECT_EQ(count("select count(*) from jyx_log"), 1);
}

// Opening a transcript changed outside the program, or after it was signed,
// says so; an untouched one opens without a word.
TEST_F(EditorTest, OpeningAnAlteredTranscriptWarns) {
    CJyxMakeDlg& e = open();
    fillPerson(e);
    e.textEdit()->setTranscriptText("询问人：你叫什么？");
    ASSERT_TRUE(e.save(false));
    const QString id = e.session().recordId();
    // Each call clears the prompt log, loads the record into a new editor that is destroyed when
    // the lambda returns, and reports only the messages shown while loading.
    auto reopen = [&] {
        prompt.clear();
        CJyxMakeDlg again(nullptr, {}, commands(), conn);
        EXPECT_TRUE(again.loadRecord(id, EditorMode::Modify));
        return prompt.texts();
    };
    EXPECT_TRUE(reopen().isEmpty());
    // Changes a stored column directly with SQL, bypassing the editor, so the stored row no longer
    // matches what the program saved.
    ASSERT_TRUE(db.exec("update jyx_content set jyx_age='99' where jyx_id=?",
                        SqlArgs().text(id.toStdString())));
    const QStringList said = reopen();
    // The altered record gives exactly one message, and that message uses the warning icon.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("本程序之外被修改")) << said[0].toStdString();
    EXPECT_EQ(prompt.shown().back().icon, Prompt::Icon::Warning);
}

TEST_F(EditorTest, SaveRefusalsAndFailuresKeepTheText) {
    CJyxMakeDlg& e = open();
    e.textEdit()->setTranscriptText("询问人：开始。");
    // With the name and the ID both empty, the ID message comes first, so save checks the ID
    // before the name. The start button in ClockAndStartInterview checks them the other way round.
    EXPECT_FALSE(e.save());
    EXPECT_EQ(prompt.lastText(), "您输入的被询问人身份证号码不正确！");
    Type(&e, "idNumber", "35010219900101123X");
    EXPECT_FALSE(e.save());
    EXPECT_EQ(prompt.lastText(), "姓名不能为空！");
    Type(&e, "name", "张三");
    // Dropping the table makes the storage step fail after both checks pass. The message only has
    // to begin with the kFailed text.
    ASSERT_GE(conn.ExecuteCmd("drop table jyx_content"), 0);
    EXPECT_FALSE(e.save());
    EXPECT_TRUE(prompt.lastText().startsWith(QString::fromUtf8(save_text::kFailed)));
    EXPECT_EQ(e.textEdit()->transcriptText(), "询问人：开始。");
    // No record id is assigned when nothing was stored, so a later save would still create a new
    // row.
    EXPECT_TRUE(e.session().recordId().isEmpty());
}

TEST_F(EditorTest, ClosingNeverLosesText) {
    // Incomplete: asked, and "No" keeps the editor open.
    CJyxMakeDlg& e = open();
    e.textEdit()->setTranscriptText("询问人：你好？");
    // Each queued answer is used by the next question the editor asks. Here No keeps the editor
    // open and the text in place.
    prompt.queueAnswer(Prompt::Answer::No);
    EXPECT_FALSE(e.closeEditor());
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8(editor_text::kDiscardIncomplete));
    // Answering Yes to the same question closes the editor without saving, so jyx_content stays
    // empty.
    prompt.queueAnswer(Prompt::Answer::Yes);
    EXPECT_TRUE(e.closeEditor());
    EXPECT_EQ(count("select count(*) from jyx_content"), 0);

    // Complete: saved silently.
    CJyxMakeDlg& f = open();
    fillPerson(f);
    f.textEdit()->setTranscriptText("询问人：你好？");
    prompt.clear();
    // With the name and ID filled in, closing saves without any message and stores one row.
    EXPECT_TRUE(f.closeEditor());
    EXPECT_TRUE(prompt.texts().isEmpty());
    EXPECT_EQ(count("select count(*) from jyx_content"), 1);

    // A failed save is reported and the editor stays unless the officer agrees.
    CJyxMakeDlg& g = open();
    fillPerson(g);
    g.textEdit()->setTranscriptText("询问人：你好？");
    ASSERT_GE(conn.ExecuteCmd("drop table jyx_content"), 0);
    prompt.clear();
    // The answers are used in order: Ok acknowledges the save failure, then No refuses to close.
    // That accounts for the two messages checked below.
    prompt.queueAnswer(Prompt::Answer::Ok);
    prompt.queueAnswer(Prompt::Answer::No);
    EXPECT_FALSE(g.closeEditor());
    ASSERT_EQ(prompt.texts().size(), 2);
    EXPECT_TRUE(prompt.texts().at(0).startsWith(QString::fromUtf8(save_text::kFailed)));
    EXPECT_EQ(prompt.texts().at(1), QString::fromUtf8(editor_text::kCloseAfterFailure));
}

// For each kind, the table gives which controls are enabled or visible. The cases run in order
// from the default 询问笔录, so each one is a real kind change: one fetch at opening plus four changes
// makes the five fetches expected at the end.
TEST_F(EditorTest, KindRules) {
    struct Case {
        const char* kind;
        bool people, guardian, termCharge;
    };
    const Case cases[] = {
        {"解矫宣告笔录", true, false, false},
        {"调查评估笔录", false, true, false},
        {"矫正期间谈话笔录", false, false, true},
        {"询问笔录", false, false, false},
    };
    CJyxMakeDlg& e = open();
    e.show();
    auto* kinds = Find<QComboBox>(&e, "kindList");
    ASSERT_EQ(kinds->count(), 4);
    for (const Case& c : cases) {
        kinds->setCurrentText(QString::fromUtf8(c.kind));
        EXPECT_EQ(e.kindName(), c.kind);
        // The chosen kind is also written to the shared Session, not only to this editor.
        EXPECT_EQ(Session().transcriptKind, c.kind);
        EXPECT_EQ(e.titleText(), QStringLiteral("笔录制作_烟草局笔录_") + c.kind);
        EXPECT_EQ(Find<QWidget>(&e, "people")->isEnabled(), c.people) << c.kind;
        EXPECT_EQ(Find<QWidget>(&e, "guardian")->isEnabled(), c.guardian) << c.kind;
        EXPECT_EQ(Find<QWidget>(&e, "guardianAddress")->isEnabled(), c.guardian) << c.kind;
        EXPECT_EQ(Find<QWidget>(&e, "term")->isVisible(), c.termCharge) << c.kind;
        EXPECT_EQ(Find<QWidget>(&e, "chargeLabel")->isVisible(), c.termCharge) << c.kind;
        // Kept hidden whatever the kind enables.
        EXPECT_FALSE(Find<QWidget>(&e, "people")->isVisible());
    }
    // While no heading template is loaded every kind change asks for one.
    EXPECT_EQ(fetches.size(), 5);
    e.hide();
}

// Opening starts one fetch. Because no template is loaded yet, the kind change starts another, and
// fetched then holds that second callback.
TEST_F(EditorTest, FetchedHeadingTemplateIsStoredForTheKindOfThatMoment) {
    CJyxMakeDlg& e = open();
    ASSERT_TRUE(fetched);
    Find<QComboBox>(&e, "kindList")->setCurrentText("调查评估笔录");
    // Answering the callback loads the text as the current heading template and writes it into the
    // jyx_type row of 调查评估笔录.
    fetched("询问笔录\n时间：#TIME");
    EXPECT_EQ(HeadingTemplate(), "询问笔录\n时间：#TIME");
    CDBRecordSet set =
        conn.ExecuteQuery("select jyxcontent from jyx_type where jyxname='调查评估笔录'");
    ASSERT_FALSE(set.IsEof());
    EXPECT_EQ(std::string(set.GetStringValue(0)), "询问笔录\n时间：#TIME");
    // With a template loaded no further fetch starts.
    fetches.clear();
    // Once a template is loaded, changing the kind starts no further fetch.
    Find<QComboBox>(&e, "kindList")->setCurrentText("询问笔录");
    EXPECT_TRUE(fetches.isEmpty());
}

TEST_F(EditorTest, ClockAndStartInterview) {
    CJyxMakeDlg& e = open();
    // The clock button's own text shows the elapsed hours, minutes and seconds.
    auto* button = Find<QPushButton>(&e, "clockButton");
    EXPECT_EQ(button->text(), "0小时0分0秒");
    Find<QPushButton>(&e, "startButton")->click();
    EXPECT_EQ(prompt.lastText(), "姓名不能为空！");
    Type(&e, "name", "张三");
    Find<QPushButton>(&e, "startButton")->click();
    EXPECT_EQ(prompt.lastText(), "您输入的被询问人身份证号码不正确！");
    // A start refused by either check leaves the clock stopped.
    EXPECT_FALSE(e.session().clock().running());

    Type(&e, "idNumber", "35010219900101123X");
    // Moving the fixture clock forward 120 s turns 09:26 into 09:28. The successful start resets
    // the start time to that moment, collapses the left panel and opens the right one.
    clock.advance(120);
    Find<QPushButton>(&e, "startButton")->click();
    EXPECT_TRUE(e.session().clock().running());
    EXPECT_TRUE(e.leftCollapsed());
    EXPECT_FALSE(e.rightCollapsed());
    EXPECT_EQ(Text(&e, "startTime"), "2026/03/14 09:28");
    // Each tick counts one second while running: 3600 ticks read as 1小时0分0秒.
    for (int i = 0; i < 3600; ++i)
        e.clockTick();
    EXPECT_EQ(button->text(), "1小时0分0秒");
    e.clockClicked(); // pause keeps the count
    EXPECT_FALSE(e.session().clock().running());
    // A tick while paused adds nothing to the count.
    e.clockTick();
    EXPECT_EQ(button->text(), "1小时0分0秒");
    // A double click (its first click already acted) restarts from zero.
    e.clockClicked();
    // The preceding click resumed the paused clock. The double click then resets the elapsed count
    // to 0 and leaves the clock running.
    e.clockDoubleClicked();
    EXPECT_TRUE(e.session().clock().running());
    EXPECT_EQ(e.session().clock().elapsed(), 0);
}

// In Modify mode a single click neither starts nor stops the clock, but the click followed by a
// double click still starts it.
TEST_F(EditorTest, ClockClickDoesNothingWhenModifying) {
    CJyxMakeDlg& e = open();
    fillPerson(e);
    ASSERT_TRUE(e.save(false));
    CJyxMakeDlg modify(nullptr, {}, commands(), conn);
    ASSERT_TRUE(modify.loadRecord(e.session().recordId(), EditorMode::Modify));
    modify.clockClicked();
    EXPECT_FALSE(modify.session().clock().running());
    modify.clockClicked();
    modify.clockDoubleClicked();
    EXPECT_TRUE(modify.session().clock().running());
}

TEST_F(EditorTest, PeriodicSaveAfterFiveMinutesOfInterview) {
    CJyxMakeDlg& e = open();
    e.show();
    QSignalSpy saved(&e, &CJyxMakeDlg::recordSaved);
    Type(&e, "name", "张三");
    // 3501 is not a valid 18-character ID, yet periodicSave stores the record below, so periodic
    // saving does not apply the ID check that save refuses on.
    Type(&e, "idNumber", "3501");
    e.textEdit()->setTranscriptText("询问人：你好？");
    e.session().clock().start();
    // After 299 ticks periodicSave stores nothing. The 300th tick, five minutes, lets the next
    // call save once, emit recordSaved once and show no message.
    for (int i = 0; i < 299; ++i)
        e.clockTick();
    e.periodicSave();
    EXPECT_EQ(count("select count(*) from jyx_content"), 0);
    e.clockTick();
    e.periodicSave();
    EXPECT_EQ(count("select count(*) from jyx_content"), 1);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(prompt.texts().isEmpty());
    e.hide();
}

TEST_F(EditorTest, SpecialUnitShowsTheRelationAndKeepsPeriodicSavesQuiet) {
    // The unit name is set before the editor opens, since the relation field's visibility is
    // checked right after opening.
    Session().unitName = "云溪县河道管理所";
    CJyxMakeDlg& e = open();
    e.show();
    EXPECT_TRUE(Find<QWidget>(&e, "relation")->isVisible());
    Find<QComboBox>(&e, "kindList")->setCurrentText("矫正期间谈话笔录");
    // Under this unit, term stays hidden even for 矫正期间谈话笔录, unlike in KindRules.
    EXPECT_FALSE(Find<QWidget>(&e, "term")->isVisible());
    QSignalSpy saved(&e, &CJyxMakeDlg::recordSaved);
    fillPerson(e);
    e.session().clock().start();
    for (int i = 0; i < 300; ++i)
        e.clockTick();
    e.periodicSave();
    EXPECT_EQ(count("select count(*) from jyx_content"), 1);
    // The periodic save stores a row but emits no recordSaved signal for this unit.
    EXPECT_EQ(saved.count(), 0);
    e.hide();
}

TEST_F(EditorTest, PrintChecksTheEndTimeAndSavesFirst) {
    CJyxMakeDlg& e = open();
    fillPerson(e);
    e.textEdit()->setTranscriptText("告知……是否申请回避？\n被询问人：不申请。");
    // Month 13 is refused with a message, and nothing is printed or saved.
    Type(&e, "endTime", "2026/13/14 10:00");
    Find<QPushButton>(&e, "printButton")->click();
    EXPECT_EQ(prompt.lastText(), "请检查结束日期月份是否正确!");
    EXPECT_TRUE(printed.empty());

    Type(&e, "endTime", "");
    // An empty end time makes printing ask first. Answering No prints nothing and stores no row.
    prompt.queueAnswer(Prompt::Answer::No);
    Find<QPushButton>(&e, "printButton")->click();
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(count("select count(*) from jyx_content"), 0);

    // The clock moves 600 s from 09:26, so the Yes answer fills the end time with 09:36. That is
    // the time the job's end parts carry, and the record is saved before the job is handed over.
    clock.advance(600);
    prompt.queueAnswer(Prompt::Answer::Yes);
    Find<QPushButton>(&e, "printButton")->click();
    ASSERT_EQ(printed.size(), 1u);
    const EditorPrintJob& job = printed.front();
    EXPECT_EQ(Text(&e, "endTime"), "2026/03/14 09:36");
    EXPECT_EQ(job.end, (DateTimeParts{2026, 3, 14, 9, 36, 0}));
    EXPECT_EQ(job.recordId, e.session().recordId());
    EXPECT_FALSE(job.recordId.isEmpty());
    // The job's text lacks the transcript's first line, 告知……是否申请回避？, and keeps only what follows
    // the newline.
    EXPECT_EQ(job.text, "被询问人：不申请。");
    EXPECT_EQ(job.kindName, "询问笔录");
    EXPECT_EQ(job.record.asker1.certificate, "35010001");
    EXPECT_EQ(job.face, "宋体");
    EXPECT_EQ(job.points, 12.0);
    EXPECT_EQ(count("select count(*) from jyx_content"), 1);
}

TEST_F(EditorTest, SameAsAboveAndTypeTableCreation) {
    // With jyx_type dropped, opening creates the table again, empty. That leaves no kind: an empty
    // kind list, a title ending after its last separator, and an empty session kind.
    ASSERT_GE(conn.ExecuteCmd("drop table jyx_type"), 0);
    CJyxMakeDlg& e = open();
    EXPECT_EQ(count("select count(*) from sqlite_master where name='jyx_type'"), 1);
    EXPECT_EQ(Find<QComboBox>(&e, "kindList")->count(), 0);
    EXPECT_EQ(e.titleText(), "笔录制作_烟草局笔录_");
    EXPECT_EQ(Session().transcriptKind, "");
    Type(&e, "birthAddress", "青岚市'东区'幸福路1号");
    // The button copies the birth address, quotes included, into the current address.
    Find<QPushButton>(&e, "sameAsAboveButton")->click();
    EXPECT_EQ(Text(&e, "nowAddress"), "青岚市'东区'幸福路1号");
}

// Two editors at once, as the records browser allows (a new transcript, and
// another one opened to modify): each saves the photo it read or loaded
// itself, closing one leaves the other's photo alone, and a photo file left
// by an earlier run is never saved.
TEST_F(EditorTest, EachEditorSavesItsOwnPhoto) {
    // A leftover tmp.bmp from an earlier run must never reach any saved record.
    writeFile("tmp.bmp", "stale-photo");
    // Reads the raw stored jyx_headpic bytes for a record id.
    auto rawPhoto = [&](const QString& id) { return rawContent(id.toStdString(), "jyx_headpic"); };

    // A stored transcript with a photo of its own.
    QString storedId;
    {
        CJyxMakeDlg first(nullptr, {}, commands(), conn);
        fillPerson(first);
        writeFile("stored-card.bmp", "stored-photo");
        first.setCardPhotoPath(dir.path() + "/stored-card.bmp");
        ASSERT_TRUE(first.save(false));
        storedId = first.session().recordId();
        first.closeEditor();
    }
    // The stored photo is the file's bytes followed by a terminating zero byte, hence the appended
    // '\0' in every expectation.
    ASSERT_EQ(rawPhoto(storedId), std::string("stored-photo") + '\0');

    // The new transcript's card photo, written where its own reads go.
    CJyxMakeDlg fresh(nullptr, {}, commands(), conn);
    Type(&fresh, "idNumber", "110101199003071236");
    Type(&fresh, "name", "李晓明");
    {
        // The new editor's card photo is written to its own session's photoFile, the path it reads
        // from.
        QFile card(fresh.session().photoFile());
        ASSERT_TRUE(card.open(QIODevice::WriteOnly));
        card.write("new-card-photo");
    }
    fresh.setCardPhotoPath(fresh.session().photoFile());

    auto modify = std::make_unique<CJyxMakeDlg>(nullptr, QString(), commands(), conn);
    ASSERT_TRUE(modify->loadRecord(storedId, EditorMode::Modify));
    // The modifying editor uses a different photo file, so saving either editor cannot pick up the
    // other's picture.
    EXPECT_NE(modify->session().photoFile(), fresh.session().photoFile());

    ASSERT_TRUE(fresh.save(false));
    const QString freshId = fresh.session().recordId();
    EXPECT_EQ(rawPhoto(freshId), std::string("new-card-photo") + '\0');
    Type(modify.get(), "telephone", "13900000000");
    ASSERT_TRUE(modify->save(false));
    EXPECT_EQ(rawPhoto(storedId), std::string("stored-photo") + '\0');

    // Closing the second editor takes nothing from the first.
    modify->closeEditor();
    // The second editor is closed and destroyed. The first editor's next save still writes its own
    // photo, and the stored record's photo is unchanged.
    modify.reset();
    Type(&fresh, "telephone", "13700000000");
    ASSERT_TRUE(fresh.save(false));
    EXPECT_EQ(rawPhoto(freshId), std::string("new-card-photo") + '\0');
    EXPECT_EQ(rawPhoto(storedId), std::string("stored-photo") + '\0');

    // An editor that read or loaded no photo saves none.
    CJyxMakeDlg none(nullptr, {}, commands(), conn);
    Type(&none, "idNumber", "35010219800101002X");
    Type(&none, "name", "王五");
    ASSERT_TRUE(none.save(false));
    // An editor that neither read nor loaded a photo leaves the column as rawContent's "<null>",
    // not the stale tmp.bmp contents.
    EXPECT_EQ(rawPhoto(none.session().recordId()), "<null>");
}

// A name typed into an officer field that the officer table does not have
// carries no details: the previous officer's certificate, post and ID
// number are not saved with it.
TEST_F(EditorTest, TypedOfficerNameWithoutARowHasNoDetails) {
    CJyxMakeDlg& e = open();
    fillPerson(e);
    // The details come from 李明's officer row, because his name is the one in the field.
    ASSERT_EQ(e.record().asker1.certificate, "35010001"); // 李明, the current officer
    // A name with no row in jyx_login clears all of asker1's details rather than keeping 李明's.
    Type(&e, "askName1", "临时人员");
    EXPECT_EQ(e.record().asker1, OfficerDetails{});
    Type(&e, "recordName", "外借书记员");
    EXPECT_EQ(e.record().recorder, OfficerDetails{});
    ASSERT_TRUE(e.save(false));
    const std::string id = e.session().recordId().toStdString();
    // The name is stored in the encoding Utf8ToAnsi produces, and the certificate-related columns
    // are stored empty.
    EXPECT_EQ(rawContent(id, "jyx_questionname"), Utf8ToAnsi("临时人员"));
    EXPECT_EQ(rawContent(id, "jyx_questionsfz"), "");
    EXPECT_EQ(rawContent(id, "jyx_questionjob"), "");
    EXPECT_EQ(rawContent(id, "jyx_recordsfz"), "");
    // Choosing a listed officer again takes that officer's details.
    Type(&e, "askName1", "王刚");
    EXPECT_EQ(e.record().asker1.certificate, "35010002");
    EXPECT_EQ(e.record().asker1.post, "科员");
}

// Stored values the fixed lists do not offer stay as they are when the
// transcript is opened and saved again (the records browser's "打印" saves
// too).
TEST_F(EditorTest, StoredValuesTheListsLackAreKept) {
    CJyxMakeDlg& e = open();
    fillPerson(e);
    ASSERT_TRUE(e.save(false));
    const QString id = e.session().recordId();
    struct Case {
        const char* personType;
        const char* workYears;
    } cases[] = {{"社区矫正对象", "6年"}, {"吸毒人员", "5年以上"}, {"", ""}};
    for (const Case& c : cases) {
        // Writes the unlisted values straight into the row, so only loading and saving can change
        // them.
        ASSERT_TRUE(db.update(schema::jyx_content,
                              {{"jyx_persontype", c.personType}, {"jyx_workyear", c.workYears}},
                              {{"jyx_id", id.toStdString()}}));
        CJyxMakeDlg again(nullptr, {}, commands(), conn);
        ASSERT_TRUE(again.loadRecord(id, EditorMode::Modify));
        // An empty stored person type loads as 嫌疑人 and is saved back as 嫌疑人, while an empty
        // work-years value stays empty.
        const QString personType =
            *c.personType ? QString::fromUtf8(c.personType) : QStringLiteral("嫌疑人");
        EXPECT_EQ(again.record().personType, personType) << c.personType;
        EXPECT_EQ(again.record().workYears, QString::fromUtf8(c.workYears)) << c.workYears;
        // A field unrelated to these two is changed, and the stored person type and work years are
        // then compared in their Utf8ToAnsi form.
        Type(&again, "telephone", "13600000000");
        ASSERT_TRUE(again.save(false));
        EXPECT_EQ(rawContent(id.toStdString(), "jyx_persontype"),
                  Utf8ToAnsi(personType.toStdString()));
        EXPECT_EQ(rawContent(id.toStdString(), "jyx_workyear"), Utf8ToAnsi(c.workYears));
        again.closeEditor();
    }
}

// A transcript on a damaged page is reported when it is opened, not opened
// as if it did not exist.
TEST_F(EditorTest, OpeningAnUnreadableTranscriptSaysSo) {
    CJyxMakeDlg& e = open();
    fillPerson(e);
    // 30000 characters make the database file large, and 16 bytes at its midpoint are overwritten
    // below.
    e.textEdit()->setTranscriptText(QString(30000, QChar(u'证')));
    ASSERT_TRUE(e.save(false));
    const QString id = e.session().recordId();
    // The editor is destroyed and the connection closed before the file is rewritten underneath
    // them.
    editor.reset();
    conn.Close();
    QFile file(dir.path() + "/SysReg.db");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(file.size() / 2));
    file.write(QByteArray(16, 'X'));
    file.close();
    // Open returns 0 when the damaged file is reopened; the damage only shows once the record is
    // read.
    ASSERT_EQ(conn.Open((dir.path() + "/SysReg.db").toUtf8().constData()), 0);

    prompt.clear();
    // Opening the damaged record returns no editor and shows a message that starts with the
    // kReadFailed text.
    EXPECT_EQ(OpenStoredTranscript(nullptr, id, EditorMode::Modify, conn), nullptr);
    EXPECT_TRUE(prompt.lastText().startsWith(QString::fromUtf8(kReadFailed)))
        << prompt.lastText().toStdString();
}
