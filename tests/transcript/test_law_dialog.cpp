/*
 * Drives the law dialog through its own widgets, found by object name, against a temporary folder
 * holding two UTF-8 law files. The fixture routes every message the dialog would show into a
 * scripted prompt, so a refusal can be checked by its text. A search starts from a click on the
 * search button and may end later. In that case the dialog emits searchFinished, and the helper
 * waits for that signal before any result is read. The tests cover the law list, content and
 * article searches, refused input, copy-and-insert and a folder that does not exist.
 */
#include "text/TextCodec.h"
#include "transcript/CLawDlg.h"
#include "transcript/LawSearch.h"
#include "ui/Prompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>

namespace {

class LawDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The prompt is a fixture member, so TearDown uninstalls it before it is destroyed and no
        // later message reaches a dead object.
        InstallPrompt(&prompt);
        // Eight articles against three: only the first law has a fifth article, which the article
        // search depends on.
        writeLaw(QStringLiteral("烟草专卖法（示例）.txt"), 8);
        writeLaw(QStringLiteral("行政处罚法（示例）.txt"), 3);
    }
    void TearDown() override { InstallPrompt(nullptr); }

    // Each article is two lines, and its heading line contains the searched word, so every article
    // of both laws matches a content search for it.
    void writeLaw(const QString& name, int articles) {
        QStringList lines;
        for (int i = 1; i <= articles; ++i)
            lines << QStringLiteral(
                         "第%1条 经营烟草专卖品的，应当依法申请领取许可证，并按照许可的范围经营。")
                         .arg(law::ChineseNumeral(i))
                  << QStringLiteral("违反前款规定的，由烟草专卖行政主管部门责令改正。");
        QFile file(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join('\n').toUtf8());
    }

    // Records a failure when no child has that object name, then returns null.
    template <class W> W* find(CLawDlg& d, const char* name) {
        W* w = d.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The spy is created before the click so that a signal emitted during the click is still
    // caught. When the click leaves nothing running, because the input was refused or the search
    // already ended, there is nothing to wait for.
    void runSearch(CLawDlg& d) {
        QSignalSpy done(&d, &CLawDlg::searchFinished);
        find<QPushButton>(d, "searchButton")->click();
        if (d.searching()) {
            ASSERT_TRUE(done.wait(5000));
        }
    }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
};

// Two law files give three entries: the "all" entry first, then one per file.
TEST_F(LawDialog, OpensWithAllLawsAndContentMode) {
    CLawDlg d(nullptr, dir.path());
    auto* names = find<QComboBox>(d, "lawNames");
    ASSERT_EQ(names->count(), 3);
    EXPECT_EQ(names->itemText(0), QStringLiteral("全部"));
    EXPECT_TRUE(find<QRadioButton>(d, "byContent")->isChecked());
    EXPECT_EQ(d.titleText(), QStringLiteral("法规查询"));
}

TEST_F(LawDialog, ContentSearchListsLawsAndColoursTheText) {
    CLawDlg d(nullptr, dir.path());
    d.show();
    find<QLineEdit>(d, "contentEdit")->setText(QStringLiteral("许可证"));
    runSearch(d);
    auto* list = find<QListWidget>(d, "lawList");
    ASSERT_EQ(list->count(), 2);
    list->setCurrentRow(0);
    QTextEdit* view = d.resultView();
    EXPECT_TRUE(view->toPlainText().startsWith(QStringLiteral("第一条")));
    // The occurrences are red.
    const QString text = view->toPlainText();
    const int at = int(text.indexOf(QStringLiteral("许可证")));
    QTextCursor c(view->document());
    // A cursor's character format is that of the character just before it, so position at+1 reads
    // the first character of the match.
    c.setPosition(at + 1);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(Qt::red));
}

TEST_F(LawDialog, ArticleSearchAndFilterByLaw) {
    CLawDlg d(nullptr, dir.path());
    find<QRadioButton>(d, "byArticle")->setChecked(true);
    find<QLineEdit>(d, "articleEdit")->setText(QStringLiteral("5"));
    // Index 0 is the "all" entry, so index 1 limits the search to a single law.
    find<QComboBox>(d, "lawNames")->setCurrentIndex(1);
    runSearch(d);
    ASSERT_EQ(d.results().size(), 1u); // the other law has no fifth article
    EXPECT_TRUE(d.results()[0].passages.startsWith(QStringLiteral("第五条")));
}

TEST_F(LawDialog, RefusedInputsSaySoAndSearchNothing) {
    CLawDlg d(nullptr, dir.path());
    find<QLineEdit>(d, "contentEdit")->setText(QStringLiteral("x"));
    runSearch(d);
    EXPECT_EQ(prompt.lastText(), QStringLiteral("查找内容太短！请重新输入！"));
    find<QRadioButton>(d, "byArticle")->setChecked(true);
    find<QLineEdit>(d, "articleEdit")->setText(QStringLiteral("10001"));
    runSearch(d);
    EXPECT_EQ(prompt.lastText(), QStringLiteral("输入的条列号非法，请重新输入!"));
    EXPECT_TRUE(d.results().empty());
}

TEST_F(LawDialog, CopyAndInsertRequestsOnePaste) {
    CLawDlg d(nullptr, dir.path());
    d.show();
    find<QLineEdit>(d, "contentEdit")->setText(QStringLiteral("许可证"));
    runSearch(d);
    find<QListWidget>(d, "lawList")->setCurrentRow(0);
    d.resultView()->selectAll();
    // Invoked by name through the meta-object system because it is a slot.
    QMetaObject::invokeMethod(&d, "copyAndInsert");
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("第一条")));
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.takeInsertRequest());
    // The request is cleared by reading it, so it can be taken only once per copy.
    EXPECT_FALSE(d.takeInsertRequest()); // a later showing does not paste again
}

// With no folder, the combo box holds only the "all" entry, and a search finds nothing.
TEST_F(LawDialog, MissingFolderOffersOnlyAll) {
    CLawDlg d(nullptr, dir.filePath(QStringLiteral("none")));
    EXPECT_EQ(find<QComboBox>(d, "lawNames")->count(), 1);
    find<QLineEdit>(d, "contentEdit")->setText(QStringLiteral("许可证"));
    runSearch(d);
    EXPECT_TRUE(d.results().empty());
}

} // namespace
