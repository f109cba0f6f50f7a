// The records browser dialog: what it shows when it opens, the commands on
// the chosen row (and without one), the delete with its questions, opening
// transcripts in a stand-in editor, the refresh after a save.
#include "records_fixture.h"

#include "records/CJyxReachDlg.h"
#include "records/RecordListModel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace records;

// Loads the five sample rows before each dialog test.
class ReachDialogTest : public RecordsFixture {
protected:
    void SetUp() override {
        RecordsFixture::SetUp();
        addSamples();
    }

    // Hooks whose editors are plain dialogs, remembering what they were asked.
    ReachHooks hooks() {
        // The editor hooks return plain dialogs and store what they were asked in newEditors,
        // opened and printed for the checks.
        ReachHooks h;
        h.newEditor = [this](QWidget* parent) {
            ++newEditors;
            return new QDialog(parent);
        };
        h.openEditor = [this](QWidget* parent, const OpenRequest& r) {
            opened.push_back(r);
            return new QDialog(parent);
        };
        h.printRecord = [this](QWidget*, const OpenRequest& r) { printed.push_back(r); };
        return h;
    }
    QPushButton* button(CJyxReachDlg& dlg, const char* name) {
        auto* b = dlg.findChild<QPushButton*>(name);
        EXPECT_TRUE(b) << name;
        return b;
    }
    // Finds a record's row by id in the current list, giving -1 if it is not listed, so tests need
    // not rely on row order.
    int rowOf(CJyxReachDlg& dlg, const QString& id) {
        for (int r = 0; r < dlg.model()->rowCount(); ++r)
            if (dlg.model()->text(r, kId) == id)
                return r;
        return -1;
    }

    int newEditors = 0;
    std::vector<OpenRequest> opened;
    std::vector<OpenRequest> printed;
};

TEST_F(ReachDialogTest, OpensWithEveryRecordAndTheDefaultForm) {
    CJyxReachDlg dlg(hooks(), nullptr, conn);
    // The list is filled on construction, newest first, with no row chosen.
    EXPECT_EQ(dlg.titleText(), "笔录查询");
    EXPECT_EQ(dlg.model()->rowCount(), 5);
    EXPECT_EQ(dlg.model()->text(0, kId), "E");
    EXPECT_EQ(dlg.selectedRow(), -1);
    EXPECT_TRUE(dlg.list()->isColumnHidden(kId));
    EXPECT_EQ(dlg.list()->columnWidth(kStart), 180);
    EXPECT_EQ(dlg.list()->selectionBehavior(), QAbstractItemView::SelectRows);

    const SearchForm f = dlg.searchForm();
    EXPECT_EQ(f.sex, "全部");
    EXPECT_EQ(f.from, QDate(2026, 3, 14));
    EXPECT_EQ(f.to, QDate(2026, 3, 14));
    // The dialog is shown so the date edits get real widths.
    dlg.show();
    for (const char* name : {"fromDate", "toDate"}) {
        auto* date = dlg.findChild<QDateEdit*>(name);
        EXPECT_EQ(date->displayFormat(), "yyyy-MM-dd");
        // The whole date with room beside the calendar arrow, though the
        // column is shared with the narrow sex list.
        EXPECT_GE(date->width(),
                  date->sizeHint().width() + date->fontMetrics().horizontalAdvance("00"))
            << name;
    }
    EXPECT_TRUE(f.rowCount.isEmpty());

    for (const char* shown :
         {"newButton", "modifyButton", "deleteButton", "menuButton", "exitButton", "searchButton"})
        EXPECT_FALSE(button(dlg, shown)->isHidden()) << shown;
    // Beyond the visibility checks, the export-to-Word button is disabled while the import button
    // stays enabled.
    for (const char* hidden : {"askAgainButton", "printButton", "uploadButton", "cloudSyncButton",
                               "exportWordButton", "allRecordsButton"})
        EXPECT_TRUE(button(dlg, hidden)->isHidden()) << hidden;
    EXPECT_FALSE(button(dlg, "exportWordButton")->isEnabled());
    EXPECT_TRUE(button(dlg, "importFileButton")->isEnabled());

    // createMenu hands the menu to the caller, who owns it through the unique_ptr.
    std::unique_ptr<QMenu> menu = dlg.createMenu();
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"法规查询", "笔录地址管理", "询问人管理", "打印设置"}));
}

TEST_F(ReachDialogTest, CommandsWithoutAChosenRowSaySo) {
    CJyxReachDlg dlg(hooks(), nullptr, conn);
    // Each of the four commands shows the same prompt and nothing else happens: no editor, no
    // print, no delete.
    dlg.onModify();
    dlg.onAskAgain();
    dlg.onDelete();
    dlg.onPrint();
    EXPECT_EQ(prompt.texts(), QStringList(4, "请选择一条笔录！"));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(count("select count(*) from jyx_content"), 5);
}

TEST_F(ReachDialogTest, SearchNarrowsTheListAndRefusesABadRowCount) {
    CJyxReachDlg dlg(hooks(), nullptr, conn);
    dlg.findChild<QComboBox*>("sexCombo")->setCurrentText("男");
    dlg.findChild<QLineEdit*>("nameEdit")->setText("张");
    // A search refills the list and clears the chosen row.
    dlg.selectRow(0);
    dlg.onSearch();
    EXPECT_EQ(dlg.model()->rowCount(), 2);
    EXPECT_EQ(dlg.selectedRow(), -1);

    // A bad row count is refused with the prompt, and the list from the previous search stays.
    dlg.findChild<QLineEdit*>("rowCountEdit")->setText("五");
    dlg.onSearch();
    EXPECT_EQ(prompt.texts(), QStringList{QString::fromUtf8(kBadRowCount)});
    EXPECT_EQ(dlg.model()->rowCount(), 2);
}

TEST_F(ReachDialogTest, DeleteAsksAndRefillsWithEveryRecord) {
    CJyxReachDlg dlg(hooks(), nullptr, conn);
    dlg.findChild<QComboBox*>("sexCombo")->setCurrentText("女");
    dlg.onSearch();
    ASSERT_EQ(dlg.model()->rowCount(), 2); // B, D

    dlg.selectRow(0); // B, never uploaded
    // The queued Cancel answers the question, so nothing is deleted or logged.
    prompt.queueAnswer(Prompt::Answer::Cancel);
    dlg.onDelete();
    EXPECT_EQ(prompt.lastText(),
              "确定要删除被询问人：李四相关笔录数据?该笔录未上传，删除后不可恢复，确定删除？");
    EXPECT_EQ(prompt.shown().back().buttons, Prompt::Buttons::OkCancel);
    EXPECT_EQ(count("select count(*) from jyx_content"), 5);
    EXPECT_EQ(count("select count(*) from jyx_log"), 0);

    dlg.selectRow(1); // D, uploaded
    prompt.clear();
    // After the delete the list is refilled with every record, not the 女 search, so five rows
    // minus D leaves four.
    dlg.onDelete(); // answered OK
    EXPECT_EQ(prompt.texts(), (QStringList{"确定要删除被询问人：王100%_五相关笔录数据?",
                                           "王100%_五相关数据已删除！"}));
    EXPECT_EQ(count("select count(*) from jyx_content where jyx_id='D'"), 0);
    // Only log rows that have a type are counted.
    EXPECT_EQ(count("select count(*) from jyx_log where opra_type is not null"), 1);
    EXPECT_EQ(dlg.model()->rowCount(), 4);
    EXPECT_EQ(dlg.selectedRow(), -1);
}

TEST_F(ReachDialogTest, FailedDeleteIsReportedAndLeavesTheRow) {
    CJyxReachDlg dlg(hooks(), nullptr, conn);
    ASSERT_TRUE(db.exec("drop table jyx_log"));
    dlg.selectRow(rowOf(dlg, "A"));
    // The question comes first and the failure warning second, exactly two prompts, and the list
    // keeps all five rows.
    dlg.onDelete();
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_TRUE(prompt.lastText().startsWith("张三相关数据删除失败！"));
    EXPECT_EQ(prompt.shown().back().icon, Prompt::Icon::Warning);
    EXPECT_EQ(dlg.model()->rowCount(), 5);
}

TEST_F(ReachDialogTest, OpensOneEditorAtATimeAndComesBackWhenItCloses) {
    CJyxReachDlg dlg(hooks(), nullptr, conn);
    dlg.show();
    dlg.selectRow(rowOf(dlg, "B"));
    // Opening an editor hides the browser and parents the editor to it.
    dlg.onModify();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].id, "B");
    EXPECT_EQ(opened[0].mode, EditorMode::Modify);
    EXPECT_EQ(opened[0].times, "2");
    EXPECT_FALSE(dlg.isVisible());
    // The QPointer becomes null once the editor is deleted, which is how the test sees the second
    // open replace the first.
    QPointer<QWidget> first = dlg.editor();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), &dlg);

    // Opening again replaces the first editor.
    dlg.onAskAgain();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].mode, EditorMode::AskAgain);
    // AskAgain on B gives 3, one more than the stored 2, and the session type stays B's.
    EXPECT_EQ(opened[1].times, "3");
    EXPECT_FALSE(first);
    EXPECT_EQ(Session().transcriptType, "烟草局笔录");

    // Closing the editor brings the browser back.
    static_cast<QDialog*>(dlg.editor())->reject();
    EXPECT_TRUE(dlg.isVisible());

    dlg.onNew();
    EXPECT_EQ(newEditors, 1);
    EXPECT_TRUE(dlg.isVisible());

    dlg.selectRow(rowOf(dlg, "C"));
    // Printing receives C's request, and the session type changes to 行政笔录 just as an open of C
    // would set it.
    dlg.onPrint();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].id, "C");
    EXPECT_EQ(Session().transcriptType, "行政笔录");
}

TEST_F(ReachDialogTest, ClickChoosesARowAndAClickBelowTheRowsKeepsIt) {
    CJyxReachDlg dlg(hooks(), nullptr, conn);
    dlg.show();
    QTableView* list = dlg.list();
    const QRect second = list->visualRect(dlg.model()->index(1, kName));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(dlg.selectedRow(), 1);
    const QRect last = list->visualRect(dlg.model()->index(4, kName));
    // Sixty pixels below the middle of the last row is empty viewport, and a click there keeps the
    // chosen row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, last.center() + QPoint(0, 60));
    EXPECT_EQ(dlg.selectedRow(), 1);
}

TEST_F(ReachDialogTest, RefreshAfterASaveShowsTheNewRecord) {
    CJyxReachDlg dlg(hooks(), nullptr, conn);
    dlg.selectRow(2);
    // F starts on today's date, the newest, so after refreshList it comes first and the selection
    // is cleared.
    add({"F", "赵六", "男", "2026/03/14 09:00", "2026/03/14 09:20", "询问笔录", "", "", "0",
         "烟草局笔录"});
    dlg.refreshList();
    EXPECT_EQ(dlg.model()->rowCount(), 6);
    EXPECT_EQ(dlg.model()->text(0, kName), "赵六");
    EXPECT_EQ(dlg.selectedRow(), -1);
}

TEST_F(ReachDialogTest, WithoutAnEditorTheEditorCommandsAreDisabled) {
    // Empty hooks disable the new and modify buttons, while delete, which needs no editor, stays
    // enabled.
    CJyxReachDlg dlg(ReachHooks{}, nullptr, conn);
    EXPECT_FALSE(button(dlg, "newButton")->isEnabled());
    EXPECT_FALSE(button(dlg, "modifyButton")->isEnabled());
    EXPECT_TRUE(button(dlg, "deleteButton")->isEnabled());
}

// Saves a picture of the browser with its sample rows when JYX_SHOTS names a
// folder.
TEST_F(ReachDialogTest, Screenshot) {
    // Without JYX_SHOTS the test is skipped; otherwise the shown dialog, with one row chosen, is
    // saved as records-browser.png in that folder.
    const QByteArray shots = qgetenv("JYX_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "JYX_SHOTS not set";
    CJyxReachDlg dlg(hooks(), nullptr, conn);
    dlg.findChild<QLineEdit*>("nameEdit")->setText("王");
    dlg.show();
    dlg.selectRow(1);
    QApplication::processEvents();
    EXPECT_TRUE(dlg.grab().save(QDir(QString::fromUtf8(shots)).filePath("records-browser.png")));
}
