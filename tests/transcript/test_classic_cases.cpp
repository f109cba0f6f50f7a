// Classic cases against a real encrypted database: marking (also a row whose
// id holds a quote), the list and its order, loading into the editor (which
// columns come over, which stay), removing a mark, failed writes, and the
// mark surviving later saves.
#include "test_store_fixture.h"

#include "support/OnModal.h"
#include "transcript/CJyxMakeDlg.h"
#include "transcript/CLoadJDDlg.h"
#include "transcript/ClassicCaseController.h"
#include "transcript/ClassicCases.h"
#include "transcript/EditorMenu.h"
#include "transcript/TranscriptStore.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

namespace {

// A transcript with a distinct value in every field, so a test sees which
// ones were taken over.
TranscriptRecord FullRecord(const QString& tag) {
    TranscriptRecord r;
    int n = 0;
    auto v = [&](const char* what) { return tag + QString::fromUtf8(what) + QString::number(++n); };
    r.personType = v("人员");
    r.kind = QStringLiteral("询问笔录");
    r.caseNumber = v("案号");
    r.times = QStringLiteral("2");
    r.startTime = QStringLiteral("2026/03/01 09:00");
    r.endTime = QStringLiteral("2026/03/01 10:00");
    r.place = v("地点");
    r.askName1 = v("询问人");
    r.askName2 = v("询问人二");
    r.recordName = v("记录人");
    r.people = v("到场人");
    r.asker1.certificate = v("证号");
    r.asker1.post = v("职务");
    r.asker2.certificate = v("证号二");
    r.asker2.post = v("职务二");
    r.recorder.certificate = v("记录证号");
    r.idNumber = QStringLiteral("350102199001011234");
    r.name = tag + QStringLiteral("张三");
    r.sex = QStringLiteral("女");
    r.age = QStringLiteral("36");
    r.birthday = QDate(1990, 1, 1);
    r.nation = v("民族");
    r.education = v("文化");
    r.political = v("政治");
    r.nationality = v("国籍");
    r.telephone = v("电话");
    r.formerName = v("曾用名");
    r.nickname = v("绰号");
    r.birthAddress = v("户籍");
    r.nowAddress = v("现住");
    r.workUnit = v("经营地址");
    r.job = v("职业");
    r.workYears = v("工龄");
    r.guardian = v("监护人");
    r.guardianAddress = v("监护人住址");
    r.term = v("刑期");
    r.charge = v("罪名");
    r.relation = v("关系");
    r.text = tag + QStringLiteral("询问人：问题？\n被询问人：回答。");
    return r;
}

class ClassicCaseTest : public StoreFixture {
protected:
    // Saves `r` as the editor's explicit save does (the clock moves on, so
    // ids differ); the new row's id.
    QString save(const TranscriptRecord& r) {
        clock.advance(60);
        const SaveResult result = TranscriptStore(db, {"admin", "李明", "烟草局笔录"})
                                      .save(r, QString(), SaveKind::Explicit, QString());
        EXPECT_TRUE(result.ok()) << result.error.toStdString();
        return result.recordId;
    }
    std::string markOf(const QString& id) { return rawContent(id.toStdString(), "jyx_4"); }
    QStringList listedIds() {
        QStringList ids;
        for (const ClassicCaseRow& r : ClassicCaseStore(db).list())
            ids << r.id;
        return ids;
    }
    void failUpdates() {
        ASSERT_TRUE(db.exec("create trigger keep before update on jyx_content "
                            "begin select raise(abort, 'read only'); end"));
    }
};

TEST_F(ClassicCaseTest, MarkedTranscriptsAreListedNewestStartFirst) {
    TranscriptRecord older = FullRecord("甲");
    older.startTime = QStringLiteral("2026/01/05 09:00");
    TranscriptRecord newer = FullRecord("乙");
    newer.startTime = QStringLiteral("2026/02/07 14:30");
    const QString a = save(older), b = save(newer), unmarked = save(FullRecord("丙"));
    ClassicCaseStore store(db);
    EXPECT_TRUE(listedIds().isEmpty());
    ASSERT_TRUE(store.mark(a));
    ASSERT_TRUE(store.mark(b));
    EXPECT_EQ(markOf(a), "1");
    EXPECT_EQ(markOf(unmarked), "0");
    EXPECT_EQ(listedIds(), QStringList({b, a}));

    const std::vector<ClassicCaseRow> rows = store.list();
    EXPECT_EQ(rows[0].cells(1),
              QStringList({b, "1", "询问笔录", "乙张三", "2", "2026/02/07 14:30",
                           "2026/03/01 10:00", "女", "36", rows[0].telephone, "否", "烟草局笔录"}));
    EXPECT_EQ(rows[0].telephone, newer.telephone);

    // Removing the mark takes the row out of the list.
    ASSERT_TRUE(store.unmark(b));
    EXPECT_EQ(markOf(b), "0");
    EXPECT_EQ(listedIds(), QStringList({a}));
}

// The id is a bound value: a periodic save's id carries the login name,
// which may hold a quote.
TEST_F(ClassicCaseTest, IdWithAQuoteIsMarkedAndLoaded) {
    TranscriptRecord r = FullRecord("丁");
    const SaveResult saved = TranscriptStore(db, {"o'neil", "李明", "烟草局笔录"})
                                 .save(r, QString(), SaveKind::Periodic, QString());
    ASSERT_TRUE(saved.ok());
    ASSERT_TRUE(saved.recordId.contains('\''));
    ClassicCaseStore store(db);
    ASSERT_TRUE(store.mark(saved.recordId));
    EXPECT_EQ(listedIds(), QStringList({saved.recordId}));
    TranscriptRecord loaded;
    ASSERT_TRUE(store.load(saved.recordId, loaded));
    EXPECT_EQ(loaded.name, r.name);
    ASSERT_TRUE(store.unmark(saved.recordId));
    EXPECT_TRUE(listedIds().isEmpty());
}

// Failed writes are reported and change nothing; a row that is gone is not
// reported as marked.
TEST_F(ClassicCaseTest, FailedMarkChangesNothing) {
    const QString id = save(FullRecord("戊"));
    ClassicCaseStore store(db);
    QString error;
    EXPECT_FALSE(store.mark(QStringLiteral("no-such-row"), &error));
    EXPECT_FALSE(error.isEmpty());
    failUpdates();
    EXPECT_FALSE(store.mark(id, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("read only")));
    EXPECT_EQ(markOf(id), "0");
}

// The editor's saves write the relationship into its own column, so a
// saved transcript keeps its mark.
TEST_F(ClassicCaseTest, SavingAgainKeepsTheMark) {
    TranscriptRecord r = FullRecord("己");
    const QString id = save(r);
    ASSERT_TRUE(ClassicCaseStore(db).mark(id));
    r.relation = QStringLiteral("父子");
    r.text += QStringLiteral("\n询问人：补充？");
    TranscriptStore store(db, {"admin", "李明", "烟草局笔录"});
    ASSERT_TRUE(store.save(r, id, SaveKind::Explicit, QString()).ok());
    ASSERT_TRUE(store.save(r, id, SaveKind::Periodic, QString()).ok());
    EXPECT_EQ(markOf(id), "1");
    EXPECT_EQ(rawContent(id.toStdString(), "jyx_relation"), Utf8ToAnsi("父子"));
}

// Loading takes the particulars and text (columns 1-27, 29-38, 44-46) and
// keeps what belongs to the transcript being written.
TEST(ClassicCaseTakeOver, ParticularsComeOverRelationAndMarkStay) {
    TranscriptRecord current = FullRecord("新");
    current.classicMark = QStringLiteral("0");
    current.type = QStringLiteral("行政笔录");
    TranscriptRecord loaded = FullRecord("典");
    loaded.classicMark = QStringLiteral("1");
    loaded.type = QStringLiteral("烟草局笔录");

    const TranscriptRecord r = TakeOverClassicCase(current, loaded);
    TranscriptRecord expected = loaded;
    expected.relation = current.relation; // position 43
    expected.classicMark = QStringLiteral("0");
    EXPECT_EQ(r, expected);
    EXPECT_EQ(r.type, QStringLiteral("烟草局笔录")); // jyx_3, position 46
    EXPECT_EQ(r.text, loaded.text);
    EXPECT_EQ(r.term, loaded.term);
    EXPECT_EQ(r.asker2.post, loaded.asker2.post);
}

class ClassicCaseDialogTest : public ClassicCaseTest {
protected:
    void TearDown() override {
        editor.reset();
        ClassicCaseTest::TearDown();
    }
    CJyxMakeDlg& open() {
        EditorCommands none;
        editor = std::make_unique<CJyxMakeDlg>(nullptr, QString(), none, conn);
        return *editor;
    }
    std::unique_ptr<CJyxMakeDlg> editor;
};

TEST_F(ClassicCaseDialogTest, ListColumnsAndButtons) {
    const QString id = save(FullRecord("甲"));
    ASSERT_TRUE(ClassicCaseStore(db).mark(id));
    CLoadJDDlg dlg(nullptr, db);
    EXPECT_EQ(dlg.titleText(), QStringLiteral("导入经典笔录"));
    QTableWidget* list = dlg.list();
    ASSERT_EQ(list->columnCount(), 12);
    const int widths[] = {0, 50, 100, 100, 80, 180, 180, 100, 100, 100, 80, 120};
    for (int c = 1; c < 11; ++c)
        EXPECT_EQ(list->columnWidth(c), widths[c]) << c;
    EXPECT_TRUE(list->isColumnHidden(0));
    EXPECT_EQ(list->horizontalHeaderItem(10)->text(), QStringLiteral("已上传"));
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 0)->text(), id);
    EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("1"));
    EXPECT_EQ(list->item(0, 3)->text(), QStringLiteral("甲张三"));
    EXPECT_EQ(dlg.selectedRow(), -1);
    for (const char* name : {"loadButton", "unmarkButton", "exitButton"})
        EXPECT_TRUE(dlg.findChild<QPushButton*>(name)) << name;

    // Nothing chosen: both commands do nothing.
    dlg.findChild<QPushButton*>("loadButton")->click();
    dlg.findChild<QPushButton*>("unmarkButton")->click();
    EXPECT_FALSE(dlg.loaded());
    EXPECT_EQ(markOf(id), "1");
    EXPECT_TRUE(prompt.texts().isEmpty());
}

TEST_F(ClassicCaseDialogTest, UnmarkRemovesTheRowAtOnce) {
    const QString a = save(FullRecord("甲")), b = save(FullRecord("乙"));
    ASSERT_TRUE(ClassicCaseStore(db).mark(a));
    ASSERT_TRUE(ClassicCaseStore(db).mark(b));
    CLoadJDDlg dlg(nullptr, db);
    ASSERT_EQ(dlg.list()->rowCount(), 2);
    dlg.list()->selectRow(0);
    const QString chosen = dlg.list()->item(0, 0)->text();
    dlg.findChild<QPushButton*>("unmarkButton")->click();
    EXPECT_EQ(prompt.lastText(), QStringLiteral("已取消经典案例！"));
    EXPECT_EQ(markOf(chosen), "0");
    ASSERT_EQ(dlg.list()->rowCount(), 1);
    EXPECT_NE(dlg.list()->item(0, 0)->text(), chosen);
    EXPECT_EQ(dlg.selectedRow(), -1);
}

TEST_F(ClassicCaseDialogTest, FailedUnmarkIsReportedAndTheRowStays) {
    const QString id = save(FullRecord("甲"));
    ASSERT_TRUE(ClassicCaseStore(db).mark(id));
    CLoadJDDlg dlg(nullptr, db);
    failUpdates();
    dlg.list()->selectRow(0);
    dlg.findChild<QPushButton*>("unmarkButton")->click();
    EXPECT_TRUE(prompt.lastText().startsWith(QString::fromUtf8(classic_text::kUnmarkFailed)));
    EXPECT_EQ(markOf(id), "1");
    EXPECT_EQ(dlg.list()->rowCount(), 1);
}

TEST_F(ClassicCaseDialogTest, MarkingFromTheEditorNeedsASavedTranscript) {
    CJyxMakeDlg& e = open();
    ClassicCaseController classic(e, db);
    classic.mark();
    EXPECT_EQ(prompt.lastText(), QStringLiteral("请先保存或加载案例!"));

    const QString id = save(FullRecord("甲"));
    ASSERT_TRUE(e.loadRecord(id, EditorMode::Modify));
    classic.mark();
    EXPECT_EQ(prompt.lastText(), QStringLiteral("已设为经典案例！"));
    EXPECT_EQ(markOf(id), "1");

    // A later save from the editor keeps the mark.
    e.findChild<QLineEdit*>("telephone")->setText(QStringLiteral("13900000000"));
    ASSERT_TRUE(e.save(false));
    EXPECT_EQ(markOf(id), "1");

    failUpdates();
    classic.mark();
    EXPECT_TRUE(prompt.lastText().startsWith(QString::fromUtf8(classic_text::kMarkFailed)));
}

// "导入经典笔录" in a new transcript: the case's particulars and text fill
// the editor; its own record id (none yet) and relationship stay.
TEST_F(ClassicCaseDialogTest, LoadingFillsTheEditorAndKeepsItsOwnId) {
    const TranscriptRecord model = FullRecord("典");
    const QString modelId = save(model);
    ASSERT_TRUE(ClassicCaseStore(db).mark(modelId));

    CJyxMakeDlg& e = open();
    ClassicCaseController classic(e, db);
    OnModal<CLoadJDDlg>([](CLoadJDDlg* dlg) {
        ASSERT_EQ(dlg->list()->rowCount(), 1);
        emit dlg->list()->cellDoubleClicked(0, 2); // a double click loads
        if (dlg->isVisible())
            dlg->reject(); // not loaded: the test fails below instead of waiting
    });
    ASSERT_TRUE(classic.load());
    const TranscriptRecord r = e.record();
    EXPECT_EQ(r.name, model.name);
    EXPECT_EQ(r.idNumber, model.idNumber);
    EXPECT_EQ(r.caseNumber, model.caseNumber);
    EXPECT_EQ(r.nowAddress, model.nowAddress);
    EXPECT_EQ(r.text, model.text);
    EXPECT_TRUE(e.session().recordId().isEmpty());
    EXPECT_NE(r.relation, model.relation);

    // Saved, it becomes a transcript of its own; the model is unchanged.
    clock.advance(60);
    ASSERT_TRUE(e.save(false));
    EXPECT_NE(e.session().recordId(), modelId);
    EXPECT_EQ(markOf(e.session().recordId()), "0");
    EXPECT_EQ(markOf(modelId), "1");
}

// Unsaved typing is not replaced without asking.
TEST_F(ClassicCaseDialogTest, LoadingOverUnsavedTextAsksFirst) {
    ASSERT_TRUE(ClassicCaseStore(db).mark(save(FullRecord("典"))));
    CJyxMakeDlg& e = open();
    e.findChild<QLineEdit*>("name")->setText(QStringLiteral("正在询问的人"));
    ClassicCaseController classic(e, db);
    prompt.queueAnswer(Prompt::Answer::No);
    EXPECT_FALSE(classic.load());
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8(classic_text::kReplaceQuestion));
    EXPECT_EQ(e.record().name, QStringLiteral("正在询问的人"));
}

TEST_F(ClassicCaseDialogTest, EditorMenuOffersTheCommands) {
    CJyxMakeDlg& e = open();
    QMenu menu;
    e.menu()->fill(menu);
    QStringList captions;
    for (QAction* a : menu.actions())
        captions << a->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("设为经典案例")));
    EXPECT_TRUE(captions.contains(QStringLiteral("导入经典笔录")));
    EXPECT_TRUE(captions.contains(QStringLiteral("告知书")));
}

} // namespace
