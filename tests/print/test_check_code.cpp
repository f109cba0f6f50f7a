// The check code beside the page number: the setting that switches it on,
// the page model, the Word document, and the print dialog that prints the
// code of the version the pages show, the sealed one once signed, read back
// from the printed PDF with pdftotext.
#include "PrintTestSupport.h"
#include "transcript/test_store_fixture.h"

#include "app/TranscriptVersions.h"
#include "print/CPrintDlg.h"
#include "print/CPrintView.h"
#include "print/CheckCode.h"
#include "print/DocxExport.h"
#include "print/PrintSystem.h"
#include "transcript/TranscriptStore.h"

#include <QAbstractButton>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

namespace {

// print.conf is opened with Truncate, so every call replaces the whole setting rather than adding
// a line. The ASSERT_TRUE only returns from this helper on failure: the calling test goes on and
// then sees whatever file was there before.
void WriteSetting(const QString& dir, const QByteArray& text) {
    QFile f(dir + "/print.conf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// pdftotext's text of a PDF, as it reads it.
QString PdfText(const QString& path) {
    // The trailing "-" makes pdftotext write to standard output. That output is read back as UTF-8
    // once the process ends or the 60-second wait runs out. Unlike PdfPageTexts there is no -raw
    // and no page split: the whole document comes back as one string.
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A print system with a printer, so that the print dialog goes on to the
// printer chooser (which here prints to a file).
class OnePrinter : public PrintSystem {
public:
    // Every printer is reported as present with an empty refusal, and each job is accepted with 1
    // without being sent anywhere. Only the chooser's PDF file holds the printed pages.
    bool hasPrinters() override { return true; }
    QString refusal(const QString&) override { return {}; }
    int submit(const QString&, const QString&, const QString&, const PrintJobOptions&,
               QString*) override {
        return 1;
    }
};

} // namespace

// The first check runs before any print.conf exists. Each case then truncates the file, so it sees
// only its own text. The cases show that blanks around the key and the value are tolerated and
// that "yes" counts as on. A commented line, a misspelt key or an empty value counts as off. When
// the key appears twice the later line decides: 1 then 0 gives off.
TEST(CheckCode, SettingFile) {
    QTemporaryDir dir;
    EXPECT_FALSE(CheckCodeEnabled(dir.path())) << "no print.conf";
    const struct {
        const char* text;
        bool on;
    } cases[] = {
        {"check_code=1\n", true},
        {" check_code = yes ", true},
        {"check_code=0\n", false},
        {"# check_code=1\n", false},
        {"checkcode=1\n", false},
        {"check_code=\n", false},
        {"check_code=1\ncheck_code=0", false},
    };
    for (const auto& c : cases) {
        WriteSetting(dir.path(), c.text);
        EXPECT_EQ(CheckCodeEnabled(dir.path()), c.on) << c.text;
    }
}

// The same document is laid out twice, differing only in checkCode, so each page's number is
// compared with its uncoded twin. Page 2 is expected as "第 2 页 共 3 页  校验码 1a2b3c4d" with two
// blanks. Adding " 校验码 …" to the plain number therefore means the plain number ends in a blank.
// The Word XML must hold the code once per page (3 times) and hold none when no code is set.
TEST(CheckCode, BesideEveryPageNumberAndInTheWordDocument) {
    PrintDocument doc = SampleDocument(QuestionsAndAnswers(25));
    const DocumentLayout plain = LayOutDocument(doc);
    doc.checkCode = QStringLiteral("1a2b3c4d");
    const DocumentLayout coded = LayOutDocument(doc);
    ASSERT_EQ(coded.pages.size(), 3u);
    for (std::size_t i = 0; i < coded.pages.size(); ++i)
        EXPECT_EQ(coded.pages[i].pageNumber,
                  plain.pages[i].pageNumber + QStringLiteral(" 校验码 1a2b3c4d"));
    EXPECT_EQ(coded.pages[1].pageNumber, QStringLiteral("第 2 页 共 3 页  校验码 1a2b3c4d"));
    const QString xml = QString::fromUtf8(DocxDocumentXml(coded));
    EXPECT_EQ(xml.count(QStringLiteral("校验码 1a2b3c4d")), 3);
    EXPECT_EQ(QString::fromUtf8(DocxDocumentXml(plain)).count(QStringLiteral("校验码")), 0);
}

// saveSample stores one transcript through an explicit save and returns its record id. open lays
// out the same 25 pairs and builds a print dialog for that id. pageNumber reads a page of the
// dialog's preview model; .at throws on a page that does not exist. lastCode turns the hash of the
// newest version in the record's chain into a check code.
class CheckCodePrintTest : public StoreFixture {
protected:
    QString saveSample() {
        TranscriptRecord r;
        r.idNumber = SampleParticulars().idNumber;
        r.name = QStringLiteral("张三");
        r.text = QuestionsAndAnswers(25);
        const SaveResult saved = TranscriptStore(db, {"admin", "李明", "烟草局笔录"})
                                     .save(r, {}, SaveKind::Explicit, QString());
        EXPECT_TRUE(saved.ok());
        return saved.recordId;
    }
    std::unique_ptr<CPrintDlg> open(const QString& id) {
        BuildPrintLines(QuestionsAndAnswers(25), QStringLiteral("宋体"), 1, 0, 12);
        PrintDlgInput input;
        input.particulars = SampleParticulars();
        input.particulars.recordId = id;
        input.text = QuestionsAndAnswers(25);
        return std::make_unique<CPrintDlg>(nullptr, db, std::move(input));
    }
    QString pageNumber(CPrintDlg& d, int page) {
        return d.findChild<CPrintView*>()->layoutModel().pages.at(std::size_t(page)).pageNumber;
    }
    QString lastCode(const QString& id) {
        return CheckCodeOf(TranscriptVersions(db).chain(id).back().hash);
    }
};

// The setting is written after the save but before the dialog opens. The first preview therefore
// already shows the code of the saved version.
TEST_F(CheckCodePrintTest, PrintedPagesCarryTheSealedVersionsCode) {
    const QString id = saveSample();
    WriteSetting(dir.path(), "check_code=1\n");
    auto dlg = open(id);
    const QString saved = lastCode(id);
    EXPECT_TRUE(pageNumber(*dlg, 0).endsWith(QStringLiteral("校验码 ") + saved));

    // Signed while the preview is open: printing stores the picture, which
    // seals a new version, and the paper carries that version's code.
    writeFile(SampleParticulars().idNumber + "_sig.png", "signature");
    const QString pdf = dir.filePath("printed.pdf");
    OnePrinter printers;
    dlg->setPrintSystem(&printers);
    dlg->setPrinterChooser([&](QPrinter& printer, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    dlg->findChild<QAbstractButton*>("printButton")->click();
    // This must hold before the codes are compared: without a sealed version the newest code could
    // still be the saved one.
    ASSERT_EQ(TranscriptVersions(db).check(id).state, Integrity::Sealed);
    const QString sealed = lastCode(id);
    ASSERT_NE(sealed, saved);
    for (int page = 0; page < 3; ++page)
        EXPECT_TRUE(pageNumber(*dlg, page).endsWith(QStringLiteral("校验码 ") + sealed)) << page;
    // The skip comes after the checks on the page model, so those still run on machines without
    // pdftotext.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString text = PdfText(pdf);
    EXPECT_EQ(text.count(QStringLiteral("校验码 ") + sealed), 3)
        << sealed.toStdString() << text.toStdString();
    EXPECT_FALSE(text.contains(saved));
}

// Each open builds a fresh dialog, dropped at the end of its statement, so every check reflects
// the database as it stands at that point. Changing jyx_age directly in jyx_content stands for a
// tampered record. The row inserted with only an id has no versions at all; in both cases no code
// may appear even with the setting on.
TEST_F(CheckCodePrintTest, NoCodeWithoutTheSettingOrAVersionThatVouches) {
    const QString id = saveSample();
    EXPECT_FALSE(pageNumber(*open(id), 0).contains(QStringLiteral("校验码"))) << "setting off";
    WriteSetting(dir.path(), "check_code=1\n");
    EXPECT_TRUE(pageNumber(*open(id), 0).contains(QStringLiteral("校验码")));
    ASSERT_TRUE(db.exec("update jyx_content set jyx_age='99'"));
    EXPECT_FALSE(pageNumber(*open(id), 0).contains(QStringLiteral("校验码"))) << "tampered";
    ASSERT_TRUE(db.exec("insert into jyx_content(jyx_id) values('legacy')"));
    EXPECT_FALSE(pageNumber(*open("legacy"), 0).contains(QStringLiteral("校验码")))
        << "no versions";
}
