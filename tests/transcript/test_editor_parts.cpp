// The editor's parts that features build on: the "菜单>" entries and where
// optional buttons go in the command row, alone and as the editor sets them up.
#include "test_store_fixture.h"

#include "transcript/CJyxMakeDlg.h"
#include "transcript/EditorCommandRow.h"
#include "transcript/EditorMenu.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

// Tests the menu model behind the editor's "菜单>" button and the order of optional buttons in the
// command row, first on their own and then as a full CJyxMakeDlg sets them up. Captions and
// Enabled turn a filled QMenu into two parallel lists, with separators shown as "-", so each check
// compares a whole menu at once. EditorMenu keeps entries and submenu factories, and fill puts
// them into whichever QMenu is passed in each time the menu is opened.
QStringList Captions(const QMenu& menu) {
    QStringList captions;
    for (QAction* a : menu.actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return captions;
}

// Index i here matches index i of Captions, since both walk menu.actions() in order.
QList<bool> Enabled(const QMenu& menu) {
    QList<bool> enabled;
    for (QAction* a : menu.actions())
        enabled << a->isEnabled();
    return enabled;
}

} // namespace

TEST(EditorMenuTest, EntriesKeepTheirOrderAndSubmenusAreMadeForEachOpening) {
    QWidget owner;
    EditorMenu menu(&owner);
    QStringList ran;
    int submenusMade = 0;
    // Each entry's callback appends its own caption to ran, so the final check shows which actions
    // were triggered and in what order.
    menu.addItem("甲", [&] { ran << "甲"; });
    // Passing false as the third argument makes the entry appear disabled, which is the second
    // value Enabled reports.
    menu.addItem(
        "乙", [&] { ran << "乙"; }, false);
    menu.addSeparator();
    // The factory receives the QMenu being filled and makes the submenu its child, so the submenu
    // is destroyed with that menu; submenusMade counts every call.
    menu.addSubmenu([&](QMenu& parent) {
        ++submenusMade;
        auto* sub = new QMenu(QStringLiteral("丙"), &parent);
        sub->addAction(QStringLiteral("丙一"));
        return sub;
    });
    menu.addItem("丁", [&] { ran << "丁"; });

    // Two fills of the same EditorMenu must give the same captions, and the factory must run again
    // on each fill instead of being reused: after opening n, submenusMade is n.
    for (int opening = 1; opening <= 2; ++opening) {
        QMenu shown;
        menu.fill(shown);
        EXPECT_EQ(Captions(shown), (QStringList{"甲", "乙", "-", "丙", "丁"}));
        EXPECT_EQ(Enabled(shown), (QList<bool>{true, false, true, true, true}));
        ASSERT_TRUE(shown.actions().at(3)->menu());
        EXPECT_EQ(shown.actions().at(3)->menu()->parent(), &shown);
        EXPECT_EQ(submenusMade, opening);
        // Triggering index 4 and then index 0 records 丁 then 甲 on each opening, so ran ends with
        // four entries.
        shown.actions().at(4)->trigger();
        shown.actions().at(0)->trigger();
    }
    EXPECT_EQ(ran, (QStringList{"丁", "甲", "丁", "甲"}));
}

TEST(EditorCommandRowTest, FeatureButtonsFollowTheLawLookupInTheOrderAdded) {
    EditorCommandRow row;
    QPushButton* first = row.addFeatureButton("firstFeature", "一");
    QPushButton* second = row.addFeatureButton("secondFeature", "二");
    EXPECT_EQ(first->objectName(), "firstFeature");
    EXPECT_EQ(second->text(), "二");
    // addFeatureButton takes the object name and the text from its two arguments and turns
    // autoDefault off.
    EXPECT_FALSE(first->autoDefault());
    // The row is sized and shown so the layout gives every child an x position; left to right the
    // order must be the law lookup, the feature buttons in the order added, the save status, then
    // the menu button.
    row.resize(1200, 40);
    row.show();
    auto x = [&](const char* name) { return row.findChild<QWidget*>(name)->x(); };
    EXPECT_LT(x("lawButton"), first->x());
    EXPECT_LT(first->x(), second->x());
    EXPECT_LT(second->x(), x("saveStatus"));
    EXPECT_LT(x("saveStatus"), x("menuButton"));
    bool clicked = false;
    QObject::connect(second, &QPushButton::clicked, [&] { clicked = true; });
    second->click();
    EXPECT_TRUE(clicked);
}

class EditorMenuOfEditorTest : public StoreFixture {};

// The editor's own entries lead to its commands; one it was not given is
// shown disabled; the read-aloud submenu follows them, then the classic
// cases and the letters.
TEST_F(EditorMenuOfEditorTest, OffersTheEditorsCommands) {
    int lookups = 0;
    EditorCommands commands;
    commands.lawLookup = [&](CJyxMakeDlg&) { ++lookups; };
    // Only lawLookup is given, so the three entries after it have no command and show disabled,
    // while 语音朗读 and the entries after the separator stay enabled.
    CJyxMakeDlg editor(nullptr, {}, commands, conn);
    QMenu shown;
    editor.menu()->fill(shown);
    EXPECT_EQ(Captions(shown),
              (QStringList{"法规查询", "笔录地址管理", "询问人管理", "打印设置", "语音朗读", "-",
                           "设为经典案例", "导入经典笔录", "告知书"}));
    EXPECT_EQ(Enabled(shown),
              (QList<bool>{true, false, false, false, true, true, true, true, true}));
    shown.actions().at(0)->trigger();
    EXPECT_EQ(lookups, 1);
    editor.stopReading();
}
