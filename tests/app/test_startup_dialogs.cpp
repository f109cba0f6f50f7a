// Start-up, the login dialog and the main window driven as the user drives
// them: one running copy, the login form, the hand-over to the main window,
// the main window's buttons and menu, and the drag band of the frame.
#include "app/AppContext.h"
#include "app/CJyxApp.h"
#include "app/CLoginDlg.h"
#include "app/CMainDlg.h"
#include "app/Clock.h"
#include "app/Database.h"
#include "app/Schema.h"
#include "app/SingleInstance.h"
#include "tests/support/OnModal.h"
#include "ui/Prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Looks up a descendant by object name. A missing one records a non-fatal failure and returns
// null, so a caller that goes on to use it needs its own ASSERT, as the button loop does.
template <class T> T* Find(QWidget* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromUtf8(name));
    if (!w)
        ADD_FAILURE() << "no control " << name;
    return w;
}

// Builds a QStringList from UTF-8 literals, so expected Chinese texts can be compared with a
// QStringList result in one expression.
QStringList L(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// A program directory in a temporary folder holding an encrypted system
// database; the session, prompt and clock are the test's own.
class StartupTest : public ::testing::Test {
protected:
    // Order matters here. The program directory is switched to the temporary folder before the
    // system database is opened through ProgramPath, so SysReg.db and every schema table are
    // created there. The prompt and clock are installed before any dialog can use them.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedDir = ProgramDir();
        SetProgramDir(dir.path().toStdString());
        // Open returning 0 counts as success.
        ASSERT_EQ(setupConn.Open(ProgramPath("SysReg.db").c_str()), 0);
        for (const TableDef* table : schema::all())
            ASSERT_TRUE(setup.exec(table->createSql())) << setup.lastError();
        InstallPrompt(&prompt);
        InstallClock(&clock);
        // Session is global state that every test shares, so it is reset both here and in
        // TearDown.
        Session() = SessionValues();
    }
    // Closes the system database that the code under test may have opened and removes the scripted
    // prompt and fixed clock. It then restores the program directory saved in SetUp.
    void TearDown() override {
        SystemDb().Close();
        InstallPrompt(nullptr);
        InstallClock(nullptr);
        Session() = SessionValues();
        SetProgramDir(savedDir);
    }

    QTemporaryDir dir;
    std::string savedDir;
    CDBConnection setupConn;
    Database setup{setupConn};
    ScriptedPrompt prompt;
    FixedClock clock;
};

// Holding the lock in this process makes InitInstance see a running copy.
TEST_F(StartupTest, SecondCopyIsRefusedWhileTheFirstHoldsTheLock) {
    QTemporaryDir lockDir;
    SingleInstance first(lockDir.path());
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.acquire()); // asking again keeps the lock

    CJyxApp app;
    // A refused start returns 1 after exactly one warning prompt.
    EXPECT_EQ(app.InitInstance(MainCommands(), lockDir.path()), 1);
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown()[0].text, QString::fromUtf8("程序已经运行"));
    EXPECT_EQ(prompt.shown()[0].caption, QString::fromUtf8("笔录系统"));
    EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Warning);
    // Either no top-level widget exists or none is visible, so a refused start shows no window.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(),
                             QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->isVisible(); }));
    EXPECT_TRUE(first.acquire()); // the first copy goes on undisturbed
}

TEST_F(StartupTest, TheLockIsFreeAgainWhenItsHolderEnds) {
    QTemporaryDir lockDir;
    {
        // Inside the block, a second holder of the same folder is refused.
        SingleInstance first(lockDir.path());
        ASSERT_TRUE(first.acquire());
        SingleInstance second(lockDir.path());
        EXPECT_FALSE(second.acquire());
    }
    // Both objects are destroyed at the end of the block, so a new one gets the lock, and its file
    // is Jyx inside the given folder.
    SingleInstance later(lockDir.path());
    EXPECT_TRUE(later.acquire());
    EXPECT_EQ(later.lockPath(), QDir(lockDir.path()).filePath("Jyx"));
}

// The real program, twice: the second process says so and ends with code 1
// while the first keeps waiting at its login form.
TEST_F(StartupTest, SecondProgramProcessEndsAtOnce) {
    // The executable path comes from the JYX_PROGRAM_DIR macro. Without a built program the test
    // is skipped rather than failed.
    const QString program = QStringLiteral(JYX_PROGRAM_DIR "/jyx");
    if (!QFile::exists(program))
        GTEST_SKIP() << "jyx not built";
    QTemporaryDir runtime, home;
    // A screen wide enough for the login form (the offscreen default is 800 wide).
    QFile screens(home.filePath("screens.json"));
    ASSERT_TRUE(screens.open(QIODevice::WriteOnly));
    // One 1920 by 1080 screen at 96 dpi, passed to the offscreen platform through its configfile
    // option.
    screens.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1920,
                      "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.close();
    // Both processes get the same screen, runtime folder and home, and each gets its own prompt
    // log, so the two copies' messages can be told apart.
    auto environment = [&](const QString& log) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("JYX_HOME", home.path());
        env.insert("JYX_PROMPT_LOG", log);
        return env;
    };
    QProcess first;
    first.setProcessEnvironment(environment(home.filePath("first.log")));
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted());
    // The first copy has its lock once it reported the missing database.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath("first.log")), 20000);

    QProcess second;
    second.setProcessEnvironment(environment(home.filePath("second.log")));
    second.start(program, {});
    // The second copy must finish on its own within 20 seconds; if it hangs, the test fails.
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 1);
    QFile log(home.filePath("second.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Each prompt line in the log is the caption, a tab and the text. The second copy wrote
    // exactly one line.
    EXPECT_EQ(QString::fromUtf8(log.readAll()), QString::fromUtf8("笔录系统\t程序已经运行\n"));
    EXPECT_EQ(first.state(), QProcess::Running);
    // The first copy never ends by itself at its login form, so it is killed and then waited for.
    first.kill();
    first.waitForFinished();
}

// Transcripts are saved in the program directory: one this user cannot read
// and write stops the start with a message naming it, before the login.
TEST_F(StartupTest, ProgramDirectoryThatCannotBeUsedStopsTheStart) {
    // The fixture's temporary folder is usable, so it yields an empty message.
    EXPECT_TRUE(CJyxApp::ProgramDirProblem(dir.path().toStdString()).isEmpty());
    const std::string missing = dir.filePath(QString::fromUtf8("不在")).toStdString();
    // SysReg.db exists as a file after SetUp, so it stands for a path that is not a folder.
    const std::string notAFolder = ProgramPath("SysReg.db");
    for (const std::string& bad : {missing, notAFolder}) {
        const QString problem = CJyxApp::ProgramDirProblem(bad);
        EXPECT_TRUE(problem.startsWith(QString::fromUtf8("无法读写程序目录 ")) &&
                    problem.contains(QString::fromStdString(bad)))
            << problem.toStdString();
    }

    QTemporaryDir lockDir;
    // TearDown puts the saved directory back, so this change does not reach later tests.
    SetProgramDir(missing);
    CJyxApp app;
    EXPECT_EQ(app.InitInstance(MainCommands(), lockDir.path()), 1);
    ASSERT_EQ(prompt.shown().size(), 1u);
    // The start prompt carries the same message that ProgramDirProblem gives for that path.
    EXPECT_EQ(prompt.shown()[0].text, CJyxApp::ProgramDirProblem(missing));
    EXPECT_EQ(prompt.shown()[0].caption, QString::fromUtf8("笔录系统"));
    EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Warning);
    EXPECT_TRUE(std::none_of(QApplication::topLevelWidgets().begin(),
                             QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->isVisible(); }));
}

TEST_F(StartupTest, LoginFormOpensWithItsFontsAndPrefill) {
    CLoginDlg login{MainCommands()};
    // The first argument acts as the screen width: 1920 passes without a prompt, while 800 below
    // fails with the resolution warning.
    ASSERT_TRUE(login.initialise(1920, 96));
    // With the register table empty, these are the prefilled account and password. The test with a
    // stored user shows that user prefilled instead.
    EXPECT_EQ(login.userEdit()->text(), "admin");
    EXPECT_EQ(login.passwordEdit()->text(), "804271");
    EXPECT_EQ(login.passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(login.loginButton()->text(), QString::fromUtf8("登  录"));
    for (QLineEdit* edit : {login.userEdit(), login.passwordEdit()}) {
        EXPECT_EQ(edit->font().pixelSize(), 28);
        EXPECT_EQ(edit->font().weight(), QFont::Bold);
        EXPECT_EQ(edit->font().family(), QString::fromUtf8("宋体"));
    }
    EXPECT_EQ(Find<QLabel>(&login, "title")->text(),
              QString::fromUtf8("青岚市烟草专卖局专卖办案笔录软件"));
    // 96 dots per inch divided by 25.4 mm per inch gives about 3.78 pixels per mm.
    EXPECT_DOUBLE_EQ(Session().pixelsPerMm, 96 * 10 / 254.0);
    EXPECT_TRUE(prompt.shown().empty());

    CLoginDlg narrow{MainCommands()};
    // A narrow screen makes initialise return false after one prompt, with the application title
    // as its caption.
    EXPECT_FALSE(narrow.initialise(800, 96));
    EXPECT_EQ(prompt.texts(), L({"分辨率过低，建议使用1024*768以上分辨率设置！"}));
    EXPECT_EQ(prompt.shown()[0].caption, QString::fromUtf8(kAppTitle));
}

TEST_F(StartupTest, EnterRunsTheLoginAndTheMainWindowRunsWithTheLoginHidden) {
    CLoginDlg login{MainCommands()};
    ASSERT_TRUE(login.initialise(1920, 96));
    bool loginVisibleDuringMain = true;
    int runs = 0;
    // The runner stands in for running the main window. It counts its calls and records whether
    // the login dialog was still visible when it was called.
    login.setMainRunner([&](QWidget* dlg) {
        ++runs;
        loginVisibleDuringMain = dlg->isVisible();
    });
    login.show();
    login.userEdit()->setText("nobody");
    // Return in the password field starts the login. The unknown user gets a prompt, the runner is
    // not called and the form stays up.
    QTest::keyClick(login.passwordEdit(), Qt::Key_Return);
    EXPECT_EQ(prompt.texts(), L({"用户:nobody 不存在!"}));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(login.isVisible());

    // The name is trimmed, so " admin " logs in as admin. Enter in the user field also starts the
    // login.
    login.userEdit()->setText(" admin ");
    QTest::keyClick(login.userEdit(), Qt::Key_Enter);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(loginVisibleDuringMain);
    EXPECT_FALSE(login.isVisible());
    // After the runner returns, the login dialog ends accepted and hidden, and the session names
    // the user and the default unit.
    EXPECT_EQ(login.result(), QDialog::Accepted);
    EXPECT_EQ(Session().loginName, "admin");
    EXPECT_EQ(Session().unitName, kDefaultUnitName);
}

TEST_F(StartupTest, MainWindowShowsTheUnitAndClosingItEndsTheLogin) {
    // A stored user makes the form prefill that name. After login, its jyx_userxm and jyx_sfz
    // values reach the session as officerName and accountIdNumber.
    ASSERT_TRUE(setup.insert(schema::jyx_register, {{"jyx_username", "zhang"},
                                                    {"jyx_password", "pw1234"},
                                                    {"jyx_userxm", "张三"},
                                                    {"jyx_sfz", "370200198001010011"}}));
    int checks = 0;
    MainCommands commands;
    // Counts server checks; one login runs exactly one.
    commands.serverCheck = [&](QWidget*) { ++checks; };
    CLoginDlg login(commands);
    ASSERT_TRUE(login.initialise(1920, 96));
    EXPECT_EQ(login.userEdit()->text(), "zhang");
    login.show();
    login.passwordEdit()->setText("pw1234");
    bool seen = false;
    // The callback runs on the main window while it is up. Clicking its close button ends that
    // window, which lets the login button's click return.
    OnModal<CMainDlg>([&](CMainDlg* main) {
        seen = true;
        EXPECT_FALSE(login.isVisible());
        EXPECT_EQ(Find<QLabel>(main, "unitName")->text(), QString::fromUtf8(kDefaultUnitName));
        EXPECT_EQ(Find<QLabel>(main, "title")->text(), QString::fromUtf8("烟草专卖办案笔录V2.0"));
        EXPECT_EQ(Find<QLabel>(main, "supportLine")->text(),
                  QString::fromUtf8("客服：13100000000(微信同号)"));
        main->closeButton()->click();
    });
    login.loginButton()->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(login.result(), QDialog::Accepted);
    EXPECT_EQ(Session().officerName, "张三");
    EXPECT_EQ(Session().accountIdNumber, "370200198001010011");
}

class MainWindowTest : public StartupTest {
protected:
    // Records, for each opener, whether the main window was visible while it ran.
    MainCommands recording() {
        // Each command appends its name to calls and the parent's visibility to visibleDuring, in
        // call order. The names are string literals, so the captured pointers stay valid.
        MainCommands c;
        auto opener = [this](const char* name) {
            return [this, name](QWidget* parent) {
                calls << QString::fromUtf8(name);
                visibleDuring << parent->isVisible();
            };
        };
        c.newTranscript = opener("new");
        c.myTranscripts = opener("mine");
        c.blankTranscript = opener("blank");
        c.templates = opener("templates");
        c.lawLookup = opener("law");
        c.addressManager = opener("places");
        c.userManager = opener("users");
        c.printSettings = opener("print");
        return c;
    }
    QStringList calls;
    QList<bool> visibleDuring;
};

TEST_F(MainWindowTest, ButtonsHideTheWindowWhileTheirDialogRuns) {
    CMainDlg main(recording());
    main.show();
    const char* buttons[][2] = {{"newTranscript", "新建笔录"},
                                {"myTranscripts", "我的笔录"},
                                {"blankTranscript", "空白笔录"},
                                {"templates", "笔录模板"}};
    for (auto& b : buttons) {
        auto* button = Find<QAbstractButton>(&main, b[0]);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), QString::fromUtf8(b[1]));
        button->click();
        // Once the recorded dialog returns, the main window is shown again.
        EXPECT_TRUE(main.isVisible()) << b[0];
    }
    EXPECT_EQ(calls, L({"new", "mine", "blank", "templates"}));
    // Each of the four commands ran while the main window was hidden.
    EXPECT_EQ(visibleDuring, QList<bool>({false, false, false, false}));
    // After the clicks, the session holds this transcript type and kind.
    EXPECT_EQ(Session().transcriptType, "烟草局笔录");
    EXPECT_EQ(Session().transcriptKind, "询问笔录");
}

TEST_F(MainWindowTest, MenuHoldsTheFourCommandsAndLeavesTheWindowShown) {
    CMainDlg main(recording());
    main.show();
    // The caller owns the returned menu, and its actions come in this order.
    std::unique_ptr<QMenu> menu = main.createMenu();
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts, L({"法规查询", "笔录地址管理", "询问人管理", "打印设置"}));
    for (QAction* action : menu->actions())
        action->trigger();
    EXPECT_EQ(calls, L({"law", "places", "users", "print"}));
    // Unlike the buttons, the menu commands run with the main window still shown.
    EXPECT_EQ(visibleDuring, QList<bool>({true, true, true, true}));
}

TEST_F(MainWindowTest, CommandsWithoutADialogAreDisabled) {
    // Only userManager is set. Commands left empty disable their button or menu action.
    MainCommands some;
    some.userManager = [](QWidget*) {};
    CMainDlg main(some);
    EXPECT_FALSE(Find<QAbstractButton>(&main, "newTranscript")->isEnabled());
    EXPECT_FALSE(Find<QAbstractButton>(&main, "templates")->isEnabled());
    std::unique_ptr<QMenu> menu = main.createMenu();
    QList<bool> enabled;
    for (QAction* action : menu->actions())
        enabled << action->isEnabled();
    // The third menu action, the user manager, is the only enabled one. The menu button itself
    // stays enabled.
    EXPECT_EQ(enabled, QList<bool>({false, false, true, false}));
    EXPECT_TRUE(Find<QAbstractButton>(&main, "menuButton")->isEnabled());
}

TEST_F(MainWindowTest, UnitAndSupportFontsFollowTheScreenWidth) {
    // The unit name switches from 24 to 32 pixels between widths 1899 and 1900. The support line
    // is 18 pixels at 1899 and 22 at 1920.
    EXPECT_EQ(CMainDlg::unitNamePixels(1899), 24);
    EXPECT_EQ(CMainDlg::unitNamePixels(1900), 32);
    EXPECT_EQ(CMainDlg::supportLinePixels(1899), 18);
    EXPECT_EQ(CMainDlg::supportLinePixels(1920), 22);
    Session().unitName = kDefaultUnitName;
    CMainDlg main{MainCommands()};
    QLabel* unit = Find<QLabel>(&main, "unitName");
    EXPECT_EQ(unit->font().family(), QString::fromUtf8("仿宋"));
    EXPECT_TRUE(unit->font().bold());
    EXPECT_EQ(unit->palette().color(QPalette::WindowText), QColor(251, 45, 69));
    EXPECT_EQ(Find<QLabel>(&main, "supportLine")->palette().color(QPalette::WindowText),
              QColor(100, 45, 69));
}

// A press in the band and a move drag the window; a press below it does not.
TEST(FrameTest, DraggedByTheTopBandOnly) {
    // band is the drag band's height and pressY is the press's y inside the dialog. A press above
    // the band's lower edge drags and one exactly at it does not: with band 42, a press at 41
    // moves the dialog but a press at 42 leaves it in place.
    struct {
        int band;
        int pressY;
        bool moves;
    } cases[] = {{42, 0, true}, {42, 41, true}, {42, 42, false}, {82, 81, true}, {82, 82, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressY);
        // The third argument sets the band height.
        FramedDialog dlg(nullptr, FramedDialog::DragBand | FramedDialog::RoundCorners, c.band);
        dlg.resize(400, 300);
        dlg.move(100, 100);
        dlg.show();
        const QPoint start = dlg.pos();
        const QPointF local(200, c.pressY);
        const QPointF global = dlg.mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&dlg, &press);
        // The move carries the left button as held, as a drag does, and shifts the pointer by (30,
        // 20).
        QMouseEvent move(QEvent::MouseMove, local + QPointF(30, 20), global + QPointF(30, 20),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(30, 20),
                            global + QPointF(30, 20), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &release);
        // The dialog moved exactly when the case says it should.
        EXPECT_EQ(dlg.pos() != start, c.moves);
        EXPECT_FALSE(dlg.mask().isEmpty()); // the rounded corners
        // The top-left corner pixel lies outside the rounded mask.
        EXPECT_FALSE(dlg.mask().contains(QPoint(0, 0)));
    }
}

TEST(FrameTest, CloseButtonCancels) {
    // AllPieces includes the close button that the test clicks.
    FramedDialog dlg(nullptr, FramedDialog::AllPieces);
    dlg.setTitleText(QStringLiteral("笔录地址管理"));
    dlg.show();
    ASSERT_TRUE(dlg.closeButton());
    dlg.closeButton()->click();
    EXPECT_FALSE(dlg.isVisible());
    // The close button rejects the dialog rather than accepting it.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// The face names the program and its database use resolve, through the
// shipped aliases, to installed CJK fonts rather than to a Latin fallback.
TEST(FontAliases, ChineseFaceNamesResolveToCjkFonts) {
    // The test runs only when FONTCONFIG_FILE names a fonts.conf. Otherwise the system's own fonts
    // decide, and the test is skipped.
    if (!qEnvironmentVariable("FONTCONFIG_FILE").endsWith("fonts.conf"))
        GTEST_SKIP() << "the program's font aliases are not in use";
    for (const char* face :
         {"宋体", "仿宋", "黑体", "楷体", "方正小标宋简体", "华文行楷", "微软雅黑"}) {
        const QString family = QFontInfo(QFont(QString::fromUtf8(face))).family();
        // A family with CJK in its name, or one of the AR PL families, counts as a CJK font.
        EXPECT_TRUE(family.contains("CJK") || family.startsWith("AR PL"))
            << face << " -> " << family.toStdString();
    }
}

// A fonts folder the system refuses to enter (no permission, or as here a
// link that loops) counts as no aliases: the program used to end with an
// uncaught exception before its first window.
TEST(FontAliases, FontsFolderThatCannotBeEnteredIsNoAliasFile) {
    QTemporaryDir loop, readable;
    // A link named fonts that points to fonts resolves to itself, so entering it fails.
    ASSERT_TRUE(QFile::link(QStringLiteral("fonts"), loop.filePath("fonts")));
    ASSERT_TRUE(QDir(readable.path()).mkdir("fonts"));
    // An empty fonts.conf in a real fonts folder is enough for PrepareFonts to pick it.
    QFile conf(readable.filePath("fonts/fonts.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.close();

    // The variable is cleared first, so only PrepareFonts can set it.
    const QByteArray saved = qgetenv("FONTCONFIG_FILE");
    qunsetenv("FONTCONFIG_FILE");
    // The looping folder must not throw and must leave the variable unset.
    EXPECT_NO_THROW(CJyxApp::PrepareFonts(loop.path().toStdString()));
    EXPECT_FALSE(qEnvironmentVariableIsSet("FONTCONFIG_FILE"));
    CJyxApp::PrepareFonts(readable.path().toStdString());
    // With a readable fonts folder, the variable points at that folder's fonts.conf.
    EXPECT_EQ(qEnvironmentVariable("FONTCONFIG_FILE"), conf.fileName());
    // Puts back the value saved before the test.
    qputenv("FONTCONFIG_FILE", saved);
}

} // namespace

// Accepting an update while a dialog runs over the hidden main window ends
// the whole program: the dialog's run and the main window's run return.
TEST(EndProgram, EndsDialogsOverAHiddenMainWindow) {
    QDialog mainWindow;
    bool dialogEnded = false, mainEnded = false, ended = false;
    // The zero-delay timer fires once mainWindow's exec loop runs. Inside it, a nested editor
    // dialog is executed, and a second timer calls EndProgram from within that nested loop.
    QTimer::singleShot(0, &mainWindow, [&] {
        mainWindow.hide(); // as while a working dialog runs
        QDialog editor;
        QTimer::singleShot(0, &editor, [&] { ended = CJyxApp::EndProgram(); });
        // Returns only when EndProgram ends this dialog.
        editor.exec();
        dialogEnded = true;
    });
    mainWindow.exec();
    mainEnded = true;
    // EndProgram reported success, and both the nested and the outer exec returned.
    EXPECT_TRUE(ended);
    EXPECT_TRUE(dialogEnded);
    EXPECT_TRUE(mainEnded);
    // The next tests need event loops again: exec() starts afresh.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// A window that refuses to close (its user keeps an unsaved transcript)
// keeps the program running.
TEST(EndProgram, AWindowThatStaysOpenKeepsTheProgram) {
    // Ignoring every close event stands for a window that refuses to close.
    class Keeps : public QDialog {
    protected:
        void closeEvent(QCloseEvent* e) override { e->ignore(); }
    };
    Keeps editor;
    editor.show();
    // EndProgram returns false and leaves the refusing window shown.
    EXPECT_FALSE(CJyxApp::EndProgram());
    EXPECT_TRUE(editor.isVisible());
    // Hidden by hand so that no visible top-level window is left for later tests.
    editor.hide();
}

// Qt's own dialogs speak Chinese once its translations are installed.
TEST(QtTranslations, StandardButtonsAndFileDialogInChinese) {
    // Loads Qt's translations from the program directory; if loading fails, the test stops.
    ASSERT_TRUE(CJyxApp::InstallQtTranslations(JYX_PROGRAM_DIR));
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    for (auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
        const QString text = box.button(button)->text();
        // At least one character at or above U+4E00, the start of the CJK Unified Ideographs
        // block, marks a button text as Chinese.
        EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) {
            return c.unicode() >= 0x4E00;
        })) << text.toStdString();
    }
    QFileDialog files(nullptr, QStringLiteral("导出Word文档"));
    // Qt's own file dialog widgets are needed, because a native dialog's labels would not come
    // from the installed translations.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    // The labels must differ from Qt's English defaults.
    EXPECT_NE(files.labelText(QFileDialog::FileName), QStringLiteral("File &name:"));
    EXPECT_NE(files.labelText(QFileDialog::Reject), QStringLiteral("Cancel"));
}
