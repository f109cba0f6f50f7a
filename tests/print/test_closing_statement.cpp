// The closing statement: the composed text for each state of the setting,
// the window's "自定义" against a real encrypted database (quotes, a
// cancelled input, a failing update, no configuration row), and the print
// dialog's "结束语".
#include "PrintTestSupport.h"
#include "app/test_officers_fixture.h"
#include "support/OnModal.h"

#include "print/CEndTextDlg.h"
#include "print/CPrintDlg.h"
#include "print/CPrintView.h"
#include "print/ClosingStatement.h"
#include "text/TextCodec.h"
#include "ui/CInputDlg.h"

#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

const QString kDefault = QStringLiteral("以上笔录我已看过，与我所说的相符。");
const QString kCustom = QStringLiteral("以上笔录已向我宣读，无误。");

class ClosingStatementTest : public StoreFixture {
protected:
    void setRow(const char* statement) {
        ASSERT_TRUE(db.insert(schema::jyx_config,
                              {{"jyx_endtext", statement}, {"jyx_id", "1"}, {"jyx_1", "0"}}));
    }
    std::optional<QString> stored() { return ClosingStatementStore(db).read(); }
    // Runs "自定义" answering the input dialog with `text` (OK or cancel).
    void customise(CEndTextDlg& window, const QString& text, bool ok = true) {
        OnModal<CInputDlg>([text, ok](CInputDlg* input) {
            input->setText(text);
            input->findChild<QPushButton*>(ok ? "okButton" : "cancelButton")->click();
        });
        window.findChild<QPushButton*>("customButton")->click();
    }
};

TEST(ClosingText, ComposedFromStatementNameAndDate) {
    EXPECT_EQ(ComposeClosingText({}, QStringLiteral("张三"), QStringLiteral("2024年3月5日")),
              kDefault + QStringLiteral("\n张三     \n2024年3月5日"));
    EXPECT_EQ(ComposeClosingText(kCustom, QStringLiteral("李四"), QStringLiteral("2026年1月2日")),
              kCustom + QStringLiteral("\n李四     \n2026年1月2日"));
    EXPECT_EQ(ClosingDate(QStringLiteral("2024/03/05 09:05")), QStringLiteral("2024年3月5日"));
    EXPECT_EQ(ClosingDate(QStringLiteral("2026/12/31")), QStringLiteral("2026年12月31日"));
    EXPECT_EQ(ClosingDate(QString()), QString());
}

// What the window shows for each state of the stored setting.
TEST_F(ClosingStatementTest, ShownTextForEachStateOfTheSetting) {
    struct Case {
        const char* what;
        std::optional<const char*> row; // nullopt: no configuration row
        QString shownStatement;
    };
    const Case cases[] = {
        {"delivered empty statement", "", kDefault},
        {"custom statement", "以上笔录已向我宣读，无误。", kCustom},
        {"no configuration row", std::nullopt, kDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db.exec("delete from jyx_config"));
        if (c.row)
            setRow(*c.row);
        CEndTextDlg window(nullptr, db, QStringLiteral("张三"), QStringLiteral("2024年3月5日"));
        EXPECT_EQ(window.shownText(),
                  c.shownStatement + QStringLiteral("\n张三     \n2024年3月5日"));
    }
}

TEST_F(ClosingStatementTest, CustomStatementIsStoredForLaterTranscripts) {
    setRow("");
    CEndTextDlg window(nullptr, db, QStringLiteral("张三"), QStringLiteral("2024年3月5日"));
    customise(window, kCustom);
    EXPECT_EQ(window.statement(), kCustom);
    EXPECT_EQ(stored(), kCustom);
    // Stored in the table's own encoding (GBK) and shown by the next window.
    EXPECT_EQ(rawValue("select jyx_endtext from jyx_config"), Utf8ToAnsi(kCustom.toStdString()));
    CEndTextDlg later(nullptr, db, QStringLiteral("李四"), QStringLiteral("2026年1月2日"));
    EXPECT_TRUE(later.shownText().startsWith(kCustom + u'\n'));
    EXPECT_TRUE(prompt.texts().isEmpty());

    // An empty entry goes back to the default.
    customise(window, QString());
    EXPECT_EQ(stored(), QString());
    EXPECT_TRUE(window.shownText().startsWith(kDefault + u'\n'));
}

// The statement is a bound value: a quote is stored like any other character.
TEST_F(ClosingStatementTest, StatementWithAQuoteIsStored) {
    setRow("");
    CEndTextDlg window(nullptr, db, QStringLiteral("张三"), QString());
    const QString quoted = QStringLiteral("以上笔录我已看过，'与我所说的相符'。");
    customise(window, quoted);
    EXPECT_EQ(stored(), quoted);
    EXPECT_EQ(window.statement(), quoted);
}

// Cancelling the input leaves the statement as it was.
TEST_F(ClosingStatementTest, CancelledInputChangesNothing) {
    setRow("以上笔录已向我宣读，无误。");
    CEndTextDlg window(nullptr, db, QStringLiteral("张三"), QString());
    customise(window, QStringLiteral("不要保存这句"), false);
    EXPECT_EQ(stored(), kCustom);
    EXPECT_EQ(window.statement(), kCustom);
}

// A failing update says so and keeps the old statement, in the window and
// in the database.
TEST_F(ClosingStatementTest, FailedUpdateIsReportedAndOldStatementStays) {
    setRow("以上笔录已向我宣读，无误。");
    ASSERT_TRUE(db.exec("create trigger keep before update on jyx_config "
                        "begin select raise(abort, 'read only'); end"));
    CEndTextDlg window(nullptr, db, QStringLiteral("张三"), QString());
    customise(window, QStringLiteral("新的结束语"));
    EXPECT_EQ(stored(), kCustom);
    EXPECT_EQ(window.statement(), kCustom);
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_TRUE(prompt.lastText().startsWith(QStringLiteral("结束语保存失败")));
    EXPECT_TRUE(prompt.lastText().contains(QStringLiteral("read only")));
    EXPECT_EQ(prompt.shown().back().icon, Prompt::Icon::Error);
}

// Without the configuration row the window shows the entry, nothing is
// stored, and the officer is told.
TEST_F(ClosingStatementTest, WithoutAConfigurationRowTheEntryIsShownOnly) {
    CEndTextDlg window(nullptr, db, QStringLiteral("张三"), QString());
    customise(window, kCustom);
    EXPECT_EQ(window.statement(), kCustom);
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(count("select * from jyx_config"), 0);
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_TRUE(prompt.lastText().contains(QStringLiteral("只在本窗口中显示")));
}

TEST_F(ClosingStatementTest, PrintDialogShowsTheWindowOverThePreview) {
    setRow("");
    BuildPrintLines(QuestionsAndAnswers(3), QStringLiteral("宋体"), 1, 0, 12);
    PrintDlgInput input;
    input.particulars = SampleParticulars();
    input.text = QuestionsAndAnswers(3);
    CPrintDlg dlg(nullptr, db, std::move(input));
    dlg.resize(1000, 900);
    dlg.show();
    EXPECT_EQ(dlg.closingStatement(), nullptr);
    auto* button = dlg.findChild<QPushButton*>("closingSignButton");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("结束语"));
    button->click();
    CEndTextDlg* window = dlg.closingStatement();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->shownText(), kDefault + QStringLiteral("\n张三     \n2026年1月2日"));
    const QRect preview(dlg.view()->mapTo(&dlg, QPoint(0, 0)), dlg.view()->size());
    EXPECT_EQ(window->geometry(), QRect(preview.x() + 30, preview.y(), preview.width() - 60,
                                        preview.height() / 4 + 30));

    // "关闭" hides it; "结束语" shows the same window again.
    window->findChild<QPushButton*>("closeButton")->click();
    EXPECT_FALSE(window->isVisible());
    button->click();
    EXPECT_EQ(dlg.closingStatement(), window);
    EXPECT_TRUE(window->isVisible());
}

} // namespace
