// The print dialog, the format dialog and the blank-form dialog driven
// headless: navigation and its messages, the page field, printing through a
// stand-in print system, exports, closing, the list encodings and the blank forms.
#include "PrintTestSupport.h"
#include "app/test_officers_fixture.h"

#include "print/CPrintDlg.h"
#include "print/CPrintFormat.h"
#include "print/CPrintView.h"
#include "print/PrintTranscript.h"
#include "transcript/CBlankDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

namespace {

// Each test runs with the program directory pointed at the fixture's own folder. The earlier value
// is kept so TearDown can put it back. Tests in one process share that setting, so a test that
// left it changed would move the files that later tests expect to find.
class PrintDialogTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        savedDir = ProgramDir();
        SetProgramDir(dir.path().toStdString());
    }
    void TearDown() override {
        // The setting is restored before the base fixture tears down, the reverse of the order in
        // SetUp.
        SetProgramDir(savedDir);
        StoreFixture::TearDown();
    }

    // BuildPrintLines fills the shared print lines from the same text passed as input.text, and it
    // must run before the dialog is built. The tests read pageCount right after open, so the
    // layout already exists by the end of construction. toEditor appends each (code, value) pair
    // to editorCalls in order. In these tests, 25 pairs lay out as three pages and 2 pairs as one.
    std::unique_ptr<CPrintDlg> open(int pairs) {
        BuildPrintLines(QuestionsAndAnswers(pairs), QStringLiteral("宋体"), 1, 0, 12);
        PrintDlgInput input;
        input.particulars = SampleParticulars();
        input.text = QuestionsAndAnswers(pairs);
        input.toEditor = [this](int code, int value) { editorCalls.push_back({code, value}); };
        auto dlg = std::make_unique<CPrintDlg>(nullptr, db, std::move(input));
        dlg->resize(1000, 900);
        return dlg;
    }
    // Looks the widget up by objectName. If it is missing, a non-fatal failure naming it is
    // recorded and nullptr comes back, which most callers then use straight away.
    template <class W> W* child(QWidget& w, const char* name) {
        W* found = w.findChild<W*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Every button here is reached as a QAbstractButton, so push buttons, tool buttons and radio
    // buttons all go through the same click().
    void click(QWidget& w, const char* name) { child<QAbstractButton>(w, name)->click(); }
    // Setting the text alone is not enough. The Return key press is the step after which the tests
    // expect the view to move and the field to be rewritten.
    void typePage(CPrintDlg& d, const QString& text) {
        QLineEdit* field = child<QLineEdit>(d, "pageField");
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    std::string savedDir;
    // These are the (code, value) pairs sent to the editor, in order. The tests expect (0, 0) when
    // a dialog opens, (1, 0) when it is closed with its button, and (2, 12) after a format change.
    std::vector<std::pair<int, int>> editorCalls;
};

// With a single page both ends are reached at once. Next gives the last-page message, previous
// gives the first-page message, and the field keeps showing 1.
TEST_F(PrintDialogTest, OnePageNavigationShowsBothEndMessages) {
    auto dlg = open(2);
    EXPECT_EQ(dlg->pageCount(), 1);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("PrintDlg"));
    EXPECT_EQ(dlg->titleText(), QStringLiteral("打印预览"));
    click(*dlg, "nextButton");
    EXPECT_EQ(prompt.lastText(), QStringLiteral("已到末页！"));
    click(*dlg, "previousButton");
    EXPECT_EQ(prompt.lastText(), QStringLiteral("已到首页！"));
    EXPECT_EQ(dlg->pageFieldText(), QStringLiteral("1"));
}

// Navigation cannot go past page 3, and going past it only produces the message. The page number
// shown in the field always follows the button pressed.
TEST_F(PrintDialogTest, NavigationAndThePageField) {
    auto dlg = open(25); // three pages
    ASSERT_EQ(dlg->pageCount(), 3);
    click(*dlg, "nextButton");
    EXPECT_EQ(dlg->view()->currentPage(), 2);
    EXPECT_EQ(dlg->pageFieldText(), QStringLiteral("2"));
    click(*dlg, "lastButton");
    EXPECT_EQ(dlg->view()->currentPage(), 3);
    click(*dlg, "nextButton");
    EXPECT_EQ(prompt.lastText(), QStringLiteral("已到末页！"));
    EXPECT_EQ(dlg->view()->currentPage(), 3);
    click(*dlg, "firstButton");
    EXPECT_EQ(dlg->pageFieldText(), QStringLiteral("1"));
    prompt.clear();

    // Each entry is the text typed and the page expected afterwards, starting from page 1. "0" and
    // "4" lie outside 1..3 and "x" is not a number, so the page stays at 1. "3" moves to page 3,
    // "-1" leaves it there, and "2" moves to page 2. After every Return the field is rewritten
    // with the current page, so rejected text does not stay visible.
    const std::pair<const char*, int> typed[] = {{"0", 1}, {"4", 1},  {"x", 1},
                                                 {"3", 3}, {"-1", 3}, {"2", 2}};
    for (auto [text, page] : typed) {
        typePage(*dlg, QString::fromUtf8(text));
        EXPECT_EQ(dlg->view()->currentPage(), page) << text;
        EXPECT_EQ(dlg->pageFieldText(), QString::number(page)) << text;
    }
    // The prompt log was cleared before the loop, so only messages caused by typing are counted
    // here.
    EXPECT_TRUE(prompt.texts().isEmpty()); // out of range is silent
}

// The zoom list has six entries, starts at 100%, and maps index 0 to 0.25 and index 5 to 2.0. The
// signing and capture controls are present but hidden.
TEST_F(PrintDialogTest, ZoomListAndHiddenSignatureControls) {
    auto dlg = open(2);
    QComboBox* zoom = child<QComboBox>(*dlg, "zoomList");
    EXPECT_EQ(zoom->currentText(), QStringLiteral("100%"));
    EXPECT_EQ(zoom->count(), 6);
    zoom->setCurrentIndex(5);
    EXPECT_DOUBLE_EQ(dlg->view()->zoom(), 2.0);
    zoom->setCurrentIndex(0);
    EXPECT_DOUBLE_EQ(dlg->view()->zoom(), 0.25);
    for (const char* name : {"signButton", "fingerprintButton", "cameraButton", "uploadButton",
                             "padKindList", "screenScaleList"}) {
        QWidget* w = child<QWidget>(*dlg, name);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isHidden()) << name;
    }
    // "结束语" shows the closing statement (test_closing_statement).
    EXPECT_FALSE(child<QWidget>(*dlg, "closingSignButton")->isHidden());
    EXPECT_EQ(child<QToolButton>(*dlg, "exportButton")->toolTip(), QStringLiteral("导出Word文档"));
    EXPECT_EQ(child<QToolButton>(*dlg, "formatButton")->toolTip(), QStringLiteral("打印格式设置"));
}

// A jyx_config row with jyx_1 set to "1" selects the five-inch pad and locks the screen scale
// list. The row is inserted before open because the test expects the dialog to pick it up while it
// is being built.
TEST_F(PrintDialogTest, FiveInchPadSelectedFromTheConfig) {
    ASSERT_TRUE(
        db.insert(schema::jyx_config, {{"jyx_endtext", ""}, {"jyx_id", "1"}, {"jyx_1", "1"}}));
    auto dlg = open(2);
    EXPECT_EQ(child<QComboBox>(*dlg, "padKindList")->currentText(), QStringLiteral("5寸手写屏"));
    EXPECT_FALSE(child<QComboBox>(*dlg, "screenScaleList")->isEnabled());
}

// The image names are the id number plus _sig/_fig. That number is linked to the dialog only
// through the jyx_content row whose jyx_id is the sample record id.
TEST_F(PrintDialogTest, EditorIsToldAndImagesAreRemovedOnClose) {
    const QStringList images{dir.filePath("110101199001011234_sig.png"),
                             dir.filePath("110101199001011234_fig.png")};
    // The files go once the record holds them.
    ASSERT_TRUE(
        db.insert(schema::jyx_content, {{"jyx_id", SampleParticulars().recordId.toStdString()},
                                        {"jyx_answersfz", "110101199001011234"}}));
    // The files are written only after the dialog exists, so their removal at close cannot come
    // from construction.
    auto dlg = open(2);
    EXPECT_EQ(editorCalls, (std::vector<std::pair<int, int>>{{0, 0}}));
    for (const QString& path : images) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png");
    }
    dlg->show();
    // Esc is swallowed. The dialog stays visible and sends no second editor call.
    QTest::keyClick(dlg.get(), Qt::Key_Escape); // Esc does not close
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(editorCalls.size(), 1u);
    // Only the close button hides the dialog. It then sends (1, 0) to the editor and deletes both
    // image files.
    dlg->closeButton()->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(editorCalls.back(), std::make_pair(1, 0));
    for (const QString& path : images)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
}

// Returns -1 when pdfinfo is not on the PATH or prints no "Pages:" line, and waits up to 60 s for
// the process. For example, "Pages:          3" becomes "          3" after mid(6), which trims
// and converts to 3.
int pdfPageCount(const QString& path) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        return -1;
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// A print system that plays CUPS: printers or none, a queue that refuses
// jobs, a spooler that does not take the job; it keeps what it was given.
class FakePrintSystem : public PrintSystem {
public:
    // What hasPrinters reports. False makes the dialog give up before the printer chooser runs.
    bool printers = true;
    QString refuses;     // non-empty: the queue refuses jobs, with this reason
    QString submitError; // non-empty: the job is not taken
    // One record for each job submit accepted, with the page count read back from the PDF it was
    // given.
    struct Job {
        QString printer, title;
        int pages = 0;
        PrintJobOptions options;
    };
    std::vector<Job> jobs;

    bool hasPrinters() override { return printers; }
    QString refusal(const QString&) override { return refuses; }
    // When submitError is set, the error text goes out through *error and 0 is returned, with no
    // job recorded. Otherwise the job is stored and its 1-based position in jobs is returned, so
    // the first job gets 1.
    int submit(const QString& printer, const QString& pdf, const QString& title,
               const PrintJobOptions& options, QString* error) override {
        if (!submitError.isEmpty()) {
            *error = submitError;
            return 0;
        }
        jobs.push_back({printer, title, pdfPageCount(pdf), options});
        return int(jobs.size());
    }
};

TEST_F(PrintDialogTest, PrintsOnlyWhenThePrintSystemTakesTheJob) {
    auto dlg = open(25);
    FakePrintSystem system;
    dlg->setPrintSystem(&system);
    int offeredPages = 0;
    int chooserRuns = 0;
    // This takes the place of the system print dialog. It counts its runs, remembers how many
    // pages it was offered, asks for two copies, and returns true so printing goes on.
    auto chooser = [&](QPrinter& printer, int pages) {
        ++chooserRuns;
        offeredPages = pages;
        printer.setCopyCount(2);
        return true;
    };
    dlg->setPrinterChooser(chooser);
    const QString failed = QStringLiteral("连接到打印机失败！");

    struct Case {
        const char* name;
        bool printers;
        QString refuses, submitError;
        QString message; // the start of what the user is told
        std::size_t jobs;
    };
    // Only a queue that has printers, accepts jobs and takes the submission produces a job and the
    // success message. Every other case produces the connection-failure line followed by the
    // reason on a new line.
    const Case cases[] = {
        {"no printer at all", false, {}, {}, failed + QStringLiteral("\n没有可用的打印机。"), 0},
        {"queue refuses jobs",
         true,
         QStringLiteral("打印机“Office”不接受打印任务"),
         {},
         failed + QStringLiteral("\n打印机“Office”不接受打印任务"),
         0},
        {"job not taken",
         true,
         {},
         QStringLiteral("client-error-not-possible"),
         failed + QStringLiteral("\nclient-error-not-possible"),
         0},
        {"job taken", true, {}, {}, QStringLiteral("已提交打印，请耐心等待！"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system.printers = c.printers;
        system.refuses = c.refuses;
        system.submitError = c.submitError;
        system.jobs.clear();
        chooserRuns = 0;
        prompt.clear();
        click(*dlg, "printButton");
        EXPECT_EQ(prompt.lastText(), c.message);
        EXPECT_EQ(system.jobs.size(), c.jobs);
        // The chooser is skipped only when there are no printers. The printer check comes first,
        // while a refusing queue and a failed submission are both found after the chooser has run.
        EXPECT_EQ(chooserRuns, c.printers ? 1 : 0);
    }
    // These values come from the last case, the one that was taken: all three pages were offered
    // and submitted, and the two copies set in the chooser reached the job options.
    EXPECT_EQ(offeredPages, 3);
    ASSERT_EQ(system.jobs.size(), 1u);
    EXPECT_EQ(system.jobs[0].pages, 3);
    EXPECT_EQ(system.jobs[0].options.copies, 2);
    // A name a person can tell apart in the queue.
    EXPECT_EQ(system.jobs[0].title,
              QStringLiteral("笔录打印 张三 110101199001011234_20260102030405"));

    // The current page alone.
    system.jobs.clear();
    // With the view on page 3 and the range set to CurrentPage, only one page reaches the
    // submitted PDF.
    dlg->lastPage();
    dlg->setPrinterChooser([](QPrinter& printer, int) {
        printer.setPrintRange(QPrinter::CurrentPage);
        return true;
    });
    click(*dlg, "printButton");
    ASSERT_EQ(system.jobs.size(), 1u);
    EXPECT_EQ(system.jobs[0].pages, 1);

    // Cancelling the system's dialog says nothing.
    prompt.clear();
    // A chooser that returns false stands for cancelling. Nothing is submitted and no message is
    // shown.
    dlg->setPrinterChooser([](QPrinter&, int) { return false; });
    click(*dlg, "printButton");
    EXPECT_TRUE(prompt.texts().isEmpty());
}

// When the chooser asks for PDF output to a file, the dialog writes the file itself, with all
// three pages, and names it in the message. Nothing goes to the print system.
TEST_F(PrintDialogTest, PrintToFileSaysWhereThePagesWent) {
    auto dlg = open(25);
    FakePrintSystem system;
    dlg->setPrintSystem(&system);
    const QString pdf = dir.filePath("printed.pdf");
    dlg->setPrinterChooser([&](QPrinter& printer, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    click(*dlg, "printButton");
    EXPECT_EQ(prompt.lastText(), QStringLiteral("已打印到文件：") + pdf);
    EXPECT_EQ(pdfPageCount(pdf), 3);
    EXPECT_TRUE(system.jobs.empty());

    // The parent folder "missing" does not exist, so writing fails and the export-failure message
    // is shown.
    dlg->setPrinterChooser([&](QPrinter& printer, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("missing/printed.pdf"));
        return true;
    });
    click(*dlg, "printButton");
    EXPECT_TRUE(prompt.lastText().startsWith(QStringLiteral("文档导出失败")));
}

// The export folder is created before the file dialog opens, and the file dialog starts inside it.
// The answer queued for the follow-up question decides whether the folder opener runs: No leaves
// it alone, Yes passes it the folder.
TEST_F(PrintDialogTest, ExportsWordAndPdfIntoTheExportFolder) {
    auto dlg = open(10);
    QStringList opened;
    dlg->setFolderOpener([&](const QString& d) { opened << d; });
    const QString exportDir = dir.filePath(QStringLiteral("导出文档"));

    // A name ending in .doc produces a file ending in .docx.
    prompt.queueFileName(exportDir + QStringLiteral("/笔录.doc"));
    prompt.queueAnswer(Prompt::Answer::No);
    click(*dlg, "exportButton");
    EXPECT_TRUE(QDir(exportDir).exists());
    EXPECT_TRUE(prompt.fileDialogDirs().value(0).startsWith(exportDir));
    EXPECT_TRUE(QFile::exists(exportDir + QStringLiteral("/笔录.docx")));
    EXPECT_EQ(prompt.lastText(), QStringLiteral("word文档已导出，是否打开导出文档目录？"));
    EXPECT_TRUE(opened.isEmpty());

    prompt.queueFileName(exportDir + QStringLiteral("/笔录.pdf"));
    prompt.queueAnswer(Prompt::Answer::Yes);
    click(*dlg, "exportButton");
    EXPECT_TRUE(QFile::exists(exportDir + QStringLiteral("/笔录.pdf")));
    EXPECT_EQ(prompt.lastText(), QStringLiteral("PDF文档已导出，是否打开导出文档目录？"));
    EXPECT_EQ(opened, QStringList{exportDir});

    // No answer is queued here because the write fails first. Nothing is left behind in the folder
    // that does not exist.
    prompt.queueFileName(dir.filePath("missing/笔录.docx"));
    click(*dlg, "exportButton");
    EXPECT_TRUE(prompt.lastText().startsWith(QStringLiteral("文档导出失败")));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/笔录.docx")));
}

// The format runner receives the format dialog in place of showing it. The dialog is expected to
// open on tab 10 for this record, and picks indent index 3 before confirming with OK.
TEST_F(PrintDialogTest, FormatChangeRedrawsWithTheNewSettings) {
    ASSERT_TRUE(db.insert(schema::jyx_format, {{"jyx_id", "1"},
                                               {"jyx_type", "社区矫正笔录"},
                                               {"jyx_font", "宋体"},
                                               {"jyx_fontsize", "12"},
                                               {"jyx_distance", "10"},
                                               {"jyx_isblank", "1"},
                                               {"jyx_sj", "0"}}));
    BuildPrintLines(QStringLiteral("这是一段叙述。\r\n"), QStringLiteral("宋体"), 1, 0, 12);
    PrintDlgInput input;
    input.particulars = SampleParticulars();
    input.text = QStringLiteral("这是一段叙述。\r\n");
    input.toEditor = [this](int code, int value) { editorCalls.push_back({code, value}); };
    CPrintDlg dlg(nullptr, db, std::move(input));
    dlg.setFormatRunner([&](CPrintFormat& format) {
        EXPECT_EQ(format.tabs()->currentIndex(), 10);
        child<QComboBox>(format, "indentList")->setCurrentIndex(3);
        click(format, "okButton");
    });
    click(dlg, "formatButton");
    EXPECT_EQ(prompt.lastText(), QStringLiteral("笔录格式设置成功!"));
    // Code 2 goes to the editor with value 12, the same number as the stored jyx_fontsize.
    EXPECT_EQ(editorCalls.back(), std::make_pair(2, 12));
    EXPECT_EQ(dlg.document().format.indent, 3);
    EXPECT_EQ(CurrentPrintFormat().indent, 3);
    // The new indent shows up as leading spaces both in the rebuilt print lines and in the first
    // page's text rows, so the change took effect without reopening the dialog.
    EXPECT_EQ(PrintLines(), QStringList{QStringLiteral("        这是一段叙述。\r\n")});
    EXPECT_EQ(TextRowsByPage(dlg.view()->layoutModel())[0],
              QStringList{QStringLiteral("        这是一段叙述。")});
    // CurrentPrintFormat is process-wide. It is reset from CurrentFormatValues so later tests do
    // not inherit indent 3.
    CurrentPrintFormat() = CurrentFormatValues();
}

// 3000 pairs give more than 200 pages, but a grab paints only one or two of them. lastPaintedRange
// is zero-based, so after jumping to the last page its first value is pageCount() - 1.
TEST_F(PrintDialogTest, ViewPaintsOnlyThePagesInView) {
    BuildPrintLines(QuestionsAndAnswers(3000), QStringLiteral("宋体"), 1, 0, 12);
    PrintDlgInput input;
    input.particulars = SampleParticulars();
    CPrintDlg dlg(nullptr, db, std::move(input));
    dlg.resize(1000, 900);
    ASSERT_GT(dlg.pageCount(), 200);
    dlg.view()->viewport()->grab();
    const auto [first, last] = dlg.view()->lastPaintedRange();
    EXPECT_EQ(first, 0);
    EXPECT_LE(last, 1);
    typePage(dlg, QString::number(dlg.pageCount()));
    dlg.view()->viewport()->grab();
    EXPECT_EQ(dlg.view()->lastPaintedRange().first, dlg.pageCount() - 1);
}

// Format dialog ---------------------------------------------------------------

TEST_F(PrintDialogTest, FormatDialogDefaultsTabsAndEncodings) {
    // Tab 10 is the default. Font and size are shown but locked, at 宋体 and 12.
    CPrintFormat dlg(nullptr, db);
    EXPECT_EQ(dlg.titleText(), QStringLiteral("打印格式设置"));
    EXPECT_EQ(dlg.tabs()->currentIndex(), 10);
    EXPECT_EQ(child<QComboBox>(dlg, "fontList")->currentText(), QStringLiteral("宋体"));
    EXPECT_FALSE(child<QComboBox>(dlg, "fontList")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(dlg, "sizeList")->isEnabled());
    EXPECT_EQ(child<QComboBox>(dlg, "sizeList")->currentText(), QStringLiteral("12 (小四)"));
    EXPECT_EQ(child<QComboBox>(dlg, "distanceList")->currentText(), QStringLiteral("10 mm"));
    EXPECT_EQ(child<QComboBox>(dlg, "blankList")->currentText(), QStringLiteral("打印"));

    dlg.tabs()->setCurrentIndex(1);
    EXPECT_EQ(dlg.titleText(), QStringLiteral("打印格式_违规调查笔录"));
    EXPECT_EQ(dlg.tabs()->currentIndex(), 1);

    // An empty table: nothing to update, the success message all the same.
    click(dlg, "okButton");
    EXPECT_EQ(prompt.lastText(), QStringLiteral("笔录格式设置成功!"));
    EXPECT_EQ(count("select * from jyx_format"), 0);

    for (const char* type : {"谈话笔录", "社区矫正笔录"})
        ASSERT_TRUE(db.insert(schema::jyx_format, {{"jyx_id", type}, {"jyx_type", type}}));
    child<QComboBox>(dlg, "pageNumPositionList")->setCurrentText(QStringLiteral("无"));
    child<QComboBox>(dlg, "nameTimeList")->setCurrentText(QStringLiteral("不打印"));
    child<QComboBox>(dlg, "blankList")->setCurrentText(QStringLiteral("不打印"));
    child<QComboBox>(dlg, "qrList")->setCurrentText(QStringLiteral("不显示"));
    child<QComboBox>(dlg, "askTimesList")->setCurrentText(QStringLiteral("打印"));
    child<QComboBox>(dlg, "endNameList")->setCurrentText(QStringLiteral("电子签名"));
    // OK writes the same codes into every row of jyx_format, whatever its type. Each list has its
    // own encoding: 无 gives "3", and 不打印 gives "1" on nameTimeList but "0" on blankList. 不显示 on
    // qrList is stored in jyx_1 as "0", 打印 on askTimesList gives "1", 电子签名 gives "1", and the font
    // stays 宋体.
    click(dlg, "okButton");
    for (CDBRecordSet set = db.query("select jyx_pagenumposition, jyx_nametime, jyx_isblank, "
                                     "jyx_1, jyx_asktimes, jyx_endname, jyx_font from jyx_format");
         !set.IsEof(); set.MoveNext()) {
        EXPECT_STREQ(set.GetStringValue(0), "3");
        EXPECT_STREQ(set.GetStringValue(1), "1");
        EXPECT_STREQ(set.GetStringValue(2), "0");
        EXPECT_STREQ(set.GetStringValue(3), "0");
        EXPECT_STREQ(set.GetStringValue(4), "1");
        EXPECT_STREQ(set.GetStringValue(5), "1");
        EXPECT_STREQ(set.GetStringValue(6), "宋体");
    }
    // Opening with a type name selects that type's tab, here 2, and reads the stored choices back
    // into the lists.
    CPrintFormat reopened(nullptr, db, QStringLiteral("违规询问笔录(旁证)"));
    EXPECT_EQ(reopened.tabs()->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>(reopened, "pageNumPositionList")->currentText(),
              QStringLiteral("无"));
    EXPECT_EQ(child<QComboBox>(reopened, "nameTimeList")->currentText(), QStringLiteral("不打印"));
    EXPECT_EQ(child<QComboBox>(reopened, "qrList")->currentText(), QStringLiteral("不显示"));
    CurrentPrintFormat() = CurrentFormatValues();
}

// Blank forms -----------------------------------------------------------------

TEST_F(PrintDialogTest, BlankFormsNeedAKindAndTakeThePageCount) {
    CBlankDlg dlg(nullptr, db);
    EXPECT_EQ(dlg.titleText(), QStringLiteral("空白笔录"));
    // There are eleven kinds, kind0 to kind10. Only kind0 is visible and none starts checked, so a
    // kind must be picked before printing.
    for (int i = 0; i < 11; ++i) {
        QRadioButton* r =
            child<QRadioButton>(dlg, QStringLiteral("kind%1").arg(i).toUtf8().constData());
        EXPECT_EQ(r->isHidden(), i != 0) << i;
        EXPECT_FALSE(r->isChecked());
    }
    EXPECT_EQ(child<QLineEdit>(dlg, "pageCountEdit")->text(), QStringLiteral("1"));
    int runs = 0;
    // With kind0 and a page count of 3, the runner gets a three-page preview marked as a blank
    // form. Its last page, index 2, carries the closing-page mark.
    dlg.setPrintRunner([&](CPrintDlg& print) {
        ++runs;
        EXPECT_EQ(print.pageCount(), 3);
        EXPECT_TRUE(print.document().blankForm);
        EXPECT_EQ(print.view()->layoutModel().typeTitle, QStringLiteral("询 问 笔 录"));
        EXPECT_EQ(print.view()->layoutModel().pages[2].mark, QStringLiteral("（尾页）"));
    });
    click(dlg, "printButton");
    EXPECT_EQ(prompt.lastText(), QStringLiteral("请选择笔录类型!"));
    EXPECT_EQ(runs, 0);
    // After the refused click, the shared print lines hold just this single line.
    EXPECT_EQ(PrintLines(), QStringList{QStringLiteral("被询问人：")});

    child<QRadioButton>(dlg, "kind0")->setChecked(true);
    child<QLineEdit>(dlg, "pageCountEdit")->setText(QStringLiteral("3"));
    click(dlg, "printButton");
    EXPECT_EQ(runs, 1);
}

TEST_F(PrintDialogTest, TranscriptPrintLaysOutAndOpensOverTheEditor) {
    TranscriptPrintJob job;
    job.recordId = QStringLiteral("r1");
    job.record.name = QStringLiteral("张三");
    job.record.idNumber = QStringLiteral("110101199001011234");
    job.record.askName1 = QStringLiteral("王强");
    job.record.asker1.certificate = QStringLiteral("A1001");
    job.text = QStringLiteral("问：你好\r\n\r\n答：好\r\n");
    ASSERT_TRUE(db.insert(schema::jyx_format, {{"jyx_id", "1"},
                                               {"jyx_type", "社区矫正笔录"},
                                               {"jyx_font", "宋体"},
                                               {"jyx_fontsize", "12"},
                                               {"jyx_isblank", "0"}}));
    int runs = 0;
    // The editor callback receives (0, 0) first. The runner gets the prepared dialog, whose
    // particulars take the type name from the job and officer1Cert from asker1.certificate.
    RunTranscriptPrint(
        nullptr, db, job,
        [this](int c, int v) {
            editorCalls.push_back({c, v});
        },
        [&](CPrintDlg& dlg) {
            ++runs;
            EXPECT_EQ(dlg.document().particulars.typeName, QStringLiteral("询问笔录"));
            EXPECT_EQ(dlg.document().particulars.officer1Cert, QStringLiteral("A1001"));
            // With jyx_isblank set to "0", the value blankList stores for 不打印, the empty line
            // between question and answer does not appear among the text rows.
            EXPECT_EQ(TextRowsByPage(dlg.view()->layoutModel())[0],
                      (QStringList{QStringLiteral("问：你好"), QStringLiteral("答：好")}));
        });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(editorCalls.front(), std::make_pair(0, 0));
}

// Screenshots for a look by eye, when a folder is given.
TEST_F(PrintDialogTest, Screenshots) {
    // Runs only when JYX_SHOTS_DIR names a folder. Each qWait lets pending layout and painting
    // finish before the grab.
    const QString shots = qEnvironmentVariable("JYX_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "JYX_SHOTS_DIR not set";
    auto dlg = open(10);
    dlg->resize(1100, 1250);
    dlg->show();
    child<QComboBox>(*dlg, "zoomList")->setCurrentIndex(2);
    QTest::qWait(50);
    EXPECT_TRUE(dlg->grab().save(shots + "/print-preview.png"));
    click(*dlg, "nextButton");
    QTest::qWait(50);
    EXPECT_TRUE(dlg->grab().save(shots + "/print-preview-page2.png"));
    // A single page at 100% zoom is shown before only the viewport is grabbed.
    dlg->view()->setZoom(1.0);
    dlg->view()->showPage(1);
    EXPECT_TRUE(dlg->view()->viewport()->grab().save(shots + "/print-page1-100.png"));

    CPrintFormat format(nullptr, db);
    format.show();
    QTest::qWait(50);
    EXPECT_TRUE(format.grab().save(shots + "/print-format.png"));

    CBlankDlg blank(nullptr, db);
    blank.show();
    QTest::qWait(50);
    EXPECT_TRUE(blank.grab().save(shots + "/print-blank.png"));
    child<QRadioButton>(blank, "kind0")->setChecked(true);
    child<QLineEdit>(blank, "pageCountEdit")->setText(QStringLiteral("2"));
    // The runner shows the blank-form preview and saves it at zoom index 2, the same setting used
    // for the transcript preview above.
    blank.setPrintRunner([&](CPrintDlg& print) {
        print.resize(1100, 1250);
        print.show();
        child<QComboBox>(print, "zoomList")->setCurrentIndex(2);
        QTest::qWait(50);
        EXPECT_TRUE(print.grab().save(shots + "/print-blank-preview.png"));
    });
    click(blank, "printButton");
}

} // namespace
