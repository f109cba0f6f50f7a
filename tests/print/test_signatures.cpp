// Signatures, fingerprints and the document camera: where the images lie on
// the pages, the images through the encrypted database, the captures with
// the 10-inch pad (signature service), the 5-inch pad (its program) and the
// screen pad, the document camera's PDF, and the print dialog's controls --
// every outside party played by its stand-in on loopback or a local socket.
#include "PrintTestSupport.h"
#include "app/test_officers_fixture.h"
#include "support/StandinProcess.h"

#include "devices/DevicePrograms.h"
#include "print/CEndTextDlg.h"
#include "print/CPrintDlg.h"
#include "print/CPrintView.h"
#include "print/CScreenSignDlg.h"
#include "print/CSignaturePanel.h"
#include "print/CapturedImages.h"
#include "print/FreshUpload.h"
#include "print/InkStrokes.h"
#include "print/PagePainter.h"
#include "print/PdfExport.h"
#include "print/PdfTranscript.h"
#include "print/SignatureCanvas.h"
#include "print/SignatureCapture.h"
#include "print/SignatureFiles.h"
#include "records/UploadJob.h"

#include <QBuffer>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabletEvent>
#include <QTest>
#include <QToolButton>
#include <QUuid>

namespace {

// Directory of the helper executables the tests start (jyx-signservice, jyx-signpad,
// jyx-doccamera), fixed at build time through JYX_PROGRAM_DIR rather than looked up at run time.
const QString kBin = QStringLiteral(JYX_PROGRAM_DIR);
// kId is the id number that names the image files and goes into pad requests; kRecord begins with
// kId and an underscore and is the jyx_id of the one record the fixture inserts.
const QString kId = QStringLiteral("110101199001011234");
const QString kRecord = QStringLiteral("110101199001011234_20260102030405");

// Encodes an image as PNG bytes in memory, the same form the capture files and blob columns hold,
// so the bytes can be compared directly; a failed save gives an empty array.
QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// ARGB32, so a transparent fill keeps its alpha and the ink-trimming test can tell a transparent
// background from ink.
QImage Filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A missing or unreadable file reads as empty, so a blob compared with it then must hold only the
// single trailing zero byte.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Appends the first 10 hex digits of a fresh UUID (Id128 gives 32 digits with no braces or
// dashes), so every test gets its own local socket names and parallel runs never meet on the same
// name.
QString Unique(const char* stem) {
    return QString::fromUtf8(stem) + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// Output of a tool, or empty when it is missing.
QString RunTool(const QString& tool, const QStringList& args) {
    // Returns early when the tool is not on PATH; callers read the empty result as "skip this
    // check" rather than as a failure.
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return {};
    QProcess p;
    p.start(tool, args);
    // Waits up to 60 s; whatever the tool wrote by then is returned even if it had not finished.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the page count from pdfinfo's "Pages:" line; mid(6) skips exactly those six characters, so
// "Pages:   3" gives 3.
int PdfPages(const QString& path) {
    for (const QString& line : RunTool(QStringLiteral("pdfinfo"), {path}).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    // -1 when pdfinfo is missing or prints no such line, which never equals a real page count.
    return -1;
}

// --- The pages ---------------------------------------------------------------

SignaturePictures AllPictures() {
    // Three filled images of different sizes and colours, one per field of SignaturePictures in
    // declaration order; the 300x100 one has the 3:1 shape the painter test relies on.
    return {Filled(300, 100, Qt::red), Filled(600, 150, Qt::blue), Filled(80, 100, Qt::green)};
}

// Keeps only the pictures of one kind, in the order the layout listed them, so a test can compare
// a whole per-kind list at once.
std::vector<PlacedPicture> Placed(const PageLayout& page, PlacedPicture::Which which) {
    std::vector<PlacedPicture> out;
    for (const PlacedPicture& p : page.pictures)
        if (p.which == which)
            out.push_back(p);
    return out;
}

// The signature and the fingerprint sit in the interviewee's signature gap of
// every page; the closing statement only on the last page, in the rows the
// text left free.
TEST(SignaturePages, SignatureOnEveryPageClosingAfterTheLastLine) {
    // Thirty question-and-answer pairs are enough text to run over at least three pages, as the
    // assertion below requires.
    PrintDocument doc = SampleDocument(QuestionsAndAnswers(30));
    doc.pictures = AllPictures();
    const DocumentLayout layout = LayOutDocument(doc);
    ASSERT_GE(layout.pages.size(), 3u);
    for (const PageLayout& page : layout.pages) {
        // Pictures go in the row just after the first footer row; in the brace lists the third
        // value is 1 here, the next two are the column bounds (fromColumn/toColumn), and signature
        // and fingerprint share column 40 so they sit side by side.
        const int footer = page.footer.front().row;
        EXPECT_EQ(Placed(page, PlacedPicture::Signature),
                  (std::vector<PlacedPicture>{
                      {PlacedPicture::Signature, footer + 1.0, 1, 18, 40, false}}))
            << page.number;
        EXPECT_EQ(Placed(page, PlacedPicture::Fingerprint),
                  (std::vector<PlacedPicture>{
                      {PlacedPicture::Fingerprint, footer + 1.0, 1, 40, 47, false}}))
            << page.number;
        // Pages are numbered from 1, so the last page's number equals the page count.
        const bool last = page.number == int(layout.pages.size());
        EXPECT_EQ(Placed(page, PlacedPicture::Closing).size(), last ? 1u : 0u) << page.number;
    }
    const PageLayout& last = layout.pages.back();
    // Finds the last body row holding text; rows from there to the footer are what the closing may
    // use.
    int lastText = -1;
    for (const BodyRow& row : last.body)
        if (row.kind != BodyRow::Empty)
            lastText = row.row;
    // Worked example: last text in row 20 and footer at row 25 gives free = 25 - 21 = 4, so the
    // closing starts at row 21 and spans min(3, 4) = 3 rows across columns 0 to 76.
    const int free = last.footer.front().row - (lastText + 1);
    ASSERT_GT(free, 0);
    EXPECT_EQ(Placed(last, PlacedPicture::Closing).front(),
              (PlacedPicture{PlacedPicture::Closing, lastText + 1.0, double(std::min(3, free)), 0,
                             76, true}));
    // The layout carries the document's pictures through unchanged, which the painter draws from.
    EXPECT_EQ(layout.pictures.signature, doc.pictures.signature);
}

TEST(SignaturePages, FullLastPageHoldsTheClosingBesideTheFooterAndBlankFormsNothing) {
    // The first number of lines that fills the last page to its footer.
    std::optional<DocumentLayout> full;
    // Adds one line at a time until the last body row of the last page is no longer Empty, i.e.
    // the text reaches the footer; 80 lines bounds the search and the ASSERT catches a search that
    // never fills a page.
    for (int lines = 1; lines < 80 && !full; ++lines) {
        QString text;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("问：第%1行。\r\n").arg(i);
        PrintDocument doc = SampleDocument(text);
        doc.pictures = AllPictures();
        DocumentLayout layout = LayOutDocument(doc);
        if (layout.pages.back().body.back().kind != BodyRow::Empty)
            full = std::move(layout);
    }
    ASSERT_TRUE(full);
    const PageLayout& last = full->pages.back();
    // With no free rows the closing moves onto the footer row itself, one row high and narrowed to
    // columns 30 to 76, instead of taking rows above it.
    EXPECT_EQ(
        Placed(last, PlacedPicture::Closing).front(),
        (PlacedPicture{PlacedPicture::Closing, double(last.footer.front().row), 1, 30, 76, true}));

    // A blank form places no pictures even when all three are set.
    PrintDocument blank = SampleDocument(QString());
    blank.blankForm = true;
    blank.pictures = AllPictures();
    for (const PageLayout& page : LayOutDocument(blank).pages)
        EXPECT_TRUE(page.pictures.empty());
    // A document whose pictures were never set places none on its first page.
    PrintDocument unsigned_ = SampleDocument(QuestionsAndAnswers(3));
    EXPECT_TRUE(LayOutDocument(unsigned_).pages.front().pictures.empty());
}

// The page painter draws the stored signature into its gap, keeping its
// proportions, and nothing of it elsewhere.
TEST(SignaturePages, PainterDrawsTheSignatureInsideItsBox) {
    PrintDocument doc = SampleDocument(QuestionsAndAnswers(2));
    doc.pictures.signature = Filled(300, 100, Qt::red);
    const DocumentLayout layout = LayOutDocument(doc);
    // With scale 4 one column comes out as 12 * 25.4 / 72 / 2 * 4 = 8.47 px (half the width of a
    // 12 pt character, in millimetres times four), and the page origin is offset by 26 and 28
    // times 4, as the box below computes.
    const PageDevice device = PageDevice::screen(4.0);
    const PagePainter painter(layout, device);
    QImage page(int(painter.pageWidthPx()), int(painter.pageHeightPx()), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        painter.paintPage(p, 0, QPointF(0, 0));
    }
    const PlacedPicture& placed = layout.pages[0].pictures.front();
    const double col = 12.0 * 25.4 / 72.0 / 2.0 * 4.0;
    const int rowH = painter.rowHeight(layout.pages[0].rowCount);
    // The signature's box: for columns 18 to 40 it is (40 - 18) * 8.47 = 186.3 px wide and one row
    // high.
    const QRectF box(26 * 4.0 + placed.fromColumn * col, 28 * 4.0 + placed.row * rowH,
                     (placed.toColumn - placed.fromColumn) * col, rowH);
    int red = 0, outside = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) == qRgb(255, 0, 0)) {
                ++red;
                // One pixel of slack on every side lets antialiased edges land just outside the
                // box without counting.
                if (!box.adjusted(-1, -1, 1, 1).contains(QPointF(x, y)))
                    ++outside;
            }
    // 3:1 in a row-high box: as high as the row, three times as wide.
    EXPECT_NEAR(red, 3.0 * rowH * rowH, 0.1 * 3.0 * rowH * rowH);
    EXPECT_EQ(outside, 0);
}

// A picture shown many times smaller than it was written keeps every thin
// stroke: each is seen as ink in its place on the page, not sampled away.
TEST(SignaturePages, ThinStrokesSurviveASmallPreview) {
    // The signature is 1200x400 with four 3-pixel stripes; at scale 1 the page shows it many times
    // smaller, so a painter that only sampled every nth source row could skip a stripe entirely.
    PrintDocument doc = SampleDocument(QuestionsAndAnswers(2));
    QImage pen(1200, 400, QImage::Format_ARGB32);
    pen.fill(Qt::transparent);
    const int strokeTops[] = {41, 139, 233, 347};
    {
        QPainter p(&pen);
        for (int top : strokeTops)
            p.fillRect(QRect(0, top, 1200, 3), QColor(15, 15, 40));
    }
    doc.pictures.signature = pen;
    const DocumentLayout layout = LayOutDocument(doc);
    const PagePainter painter(layout, PageDevice::screen(1.0));
    QImage page(int(painter.pageWidthPx()), int(painter.pageHeightPx()), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        painter.paintPage(p, 0, QPointF(0, 0));
    }
    const PlacedPicture& placed = layout.pages[0].pictures.front();
    const double col = 12.0 * 25.4 / 72.0 / 2.0;
    const int rowH = painter.rowHeight(layout.pages[0].rowCount);
    const double left = 26 + placed.fromColumn * col;
    // The same fit the painter applies: the smaller of the width and height ratios, so the picture
    // keeps its 3:1 shape inside the box.
    const double scale =
        std::min((placed.toColumn - placed.fromColumn) * col / 1200.0, rowH / 400.0);
    // Vertical centring in the row: the unused height (rowH - 400 * scale) is split equally above
    // and below.
    const double shownTop = 28 + placed.row * rowH + (rowH - 400 * scale) / 2;
    for (int strokeTop : strokeTops) {
        // Maps the middle of each 3-pixel stripe (top + 1.5) to its page row.
        const int y = int(shownTop + (strokeTop + 1.5) * scale);
        int inked = 0;
        // Skips 2 px at each end of the shown width and checks the row above and below as well, so
        // rounding of the scaled position cannot hide a stroke; any grey below 250 counts as ink.
        for (int x = int(left) + 2; x < int(left + 1200 * scale) - 2; ++x)
            for (int dy = -1; dy <= 1; ++dy)
                if (qGray(page.pixel(x, y + dy)) < 250) {
                    ++inked;
                    break;
                }
        // At least 80% of the checked width must show ink for each stripe.
        EXPECT_GT(inked, 0.8 * (1200 * scale - 4)) << "stroke at " << strokeTop;
    }
}

// Pads deliver their whole writing area; the page shows the ink of it.
TEST(SignaturePages, PicturesAreCutToTheirInk) {
    // Both a white and a transparent background must count as "no ink".
    for (QColor ground : {QColor(Qt::white), QColor(Qt::transparent)}) {
        QImage pad(300, 120, QImage::Format_ARGB32);
        pad.fill(ground);
        {
            QPainter p(&pad);
            p.fillRect(QRect(50, 40, 100, 20), QColor(20, 20, 60));
        }
        // The 100x20 ink block comes back as 104x24, i.e. a margin of 2 px on each side, which is
        // why pixel (2, 2) is the block's first ink pixel.
        EXPECT_EQ(TrimmedToInk(pad).size(), QSize(104, 24)) << ground.alpha();
        EXPECT_EQ(TrimmedToInk(pad).pixel(2, 2), qRgb(20, 20, 60));
    }
    const QImage blank = Filled(30, 30, Qt::white);
    // An image with no ink at all is returned as it was rather than shrunk to nothing.
    EXPECT_EQ(TrimmedToInk(blank), blank);
}

// --- The database ----------------------------------------------------------

class SignatureFixture : public StoreFixture {
protected:
    // Points the program directory at the test's temporary directory, so image files,
    // signature.conf, server.conf and the pad program folder all land there; TearDown restores the
    // saved value.
    void SetUp() override {
        StoreFixture::SetUp();
        savedDir = ProgramDir();
        SetProgramDir(dir.path().toStdString());
        // One config row with jyx_1 = '0'; the captures overwrite jyx_1 with the pad kind they
        // used, which padKind() reads back.
        ASSERT_TRUE(
            db.insert(schema::jyx_config, {{"jyx_endtext", ""}, {"jyx_id", "1"}, {"jyx_1", "0"}}));
        // The record the captures attach to, marked not uploaded.
        addRecord(kRecord, "0");
        // Fresh socket names for the print dialog, the 5-inch pad and the camera, so helper
        // processes from other tests cannot answer this one.
        sockets.printDlg = Unique("PrintDlg-test-");
        sockets.pad = Unique("usbhid5inchdemo-test-");
        sockets.camera = Unique("camera-test-");
    }
    void TearDown() override {
        SetProgramDir(savedDir);
        StoreFixture::TearDown();
    }
    void addRecord(const QString& id, const char* uploaded) {
        ASSERT_TRUE(db.insert(schema::jyx_content, {{"jyx_id", id.toStdString()},
                                                    {"jyx_answersfz", kId.toStdString()},
                                                    {"jyx_answername", "张三"},
                                                    {"jyx_format", "询问笔录"},
                                                    {"jyx_isupload", uploaded}}));
    }
    // Reads one column of kRecord's row; an empty string means either an empty column or that the
    // row is gone.
    std::string column(const char* name) {
        CDBRecordSet set =
            db.query("select * from jyx_content where jyx_id=?",
                     SqlArgs().col(schema::jyx_content, "jyx_id", kRecord.toStdString()));
        return set.IsEof() ? std::string() : ReadColumn(set, schema::jyx_content, name);
    }
    // The tests expect "0" after a 10-inch capture, "1" after a 5-inch one and "2" after a screen
    // one.
    std::string padKind() { return rawValue("select jyx_1 from jyx_config where jyx_id='1'"); }
    QString image(CaptureKind kind) { return CaptureImagePath(dir.path(), kId, kind); }
    // Every store refuses from now on.
    void refuseStores() {
        // The trigger aborts any update of the three blob columns with the message 'refused',
        // which the tests then look for in the failure notice.
        ASSERT_TRUE(db.exec("create trigger refuse before update of jyx_sig, jyx_sig1, jyx_fig "
                            "on jyx_content begin select raise(abort, 'refused'); end"));
    }
    // A program that starts `standin` with the test's socket names.
    QString wrapper(const char* name, const QString& standin, const QStringList& options) {
        // Writes a shell script that execs the helper with the given options, each single-quoted,
        // followed by "$@" so arguments the capture passes when starting the program reach the
        // helper too.
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QString script = QStringLiteral("#!/bin/sh\nexec '%1'").arg(kBin + u'/' + standin);
        for (const QString& o : options)
            script += QStringLiteral(" '%1'").arg(o);
        f.write((script + QStringLiteral(" \"$@\"\n")).toUtf8());
        f.close();
        // Owner-execute is needed for the capture to be able to start the script as a program.
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }
    std::unique_ptr<SignatureCapture>
    makeCapture(SignatureSettings s, CaptureTarget t = {kRecord, kId, QStringLiteral("张三"),
                                                        QStringLiteral("询问笔录")}) {
        // The capture is bound to the test's database and program directory; sockets are set
        // before any capture starts, so every request uses this test's names.
        auto c = std::make_unique<SignatureCapture>(db, std::move(s), std::move(t), dir.path());
        c->setSockets(sockets);
        return c;
    }

    std::string savedDir;
    DeviceSockets sockets;
};

// Notices of a capture, waited for one by one.
struct Notices {
    // The spy is connected on construction, so a Notices object must exist before the capture is
    // started or the notice is missed.
    explicit Notices(SignatureCapture& c) : spy(&c, &SignatureCapture::notice) {}
    QString next(int timeoutMs = 20000) {
        // Waits until a notice past those already taken has arrived or a wait times out; with
        // timeoutMs 0 only a notice already emitted synchronously by the call is found.
        while (spy.size() <= taken && spy.wait(timeoutMs)) {
        }
        // Returns the oldest unread notice and marks it taken, or an empty string when none came.
        return spy.size() > taken ? spy[taken++][0].toString() : QString();
    }
    QSignalSpy spy;
    qsizetype taken = 0;
};

// The images go into the blob columns as the file's bytes and one zero byte,
// read back by the sqlcipher tool from the encrypted file, and come back
// into files for the next print.
TEST_F(SignatureFixture, ImagesThroughTheEncryptedDatabase) {
    // Blobs are stored as the file's bytes followed by one zero byte, so a 3-byte PNG would become
    // a 4-byte blob.
    const QByteArray sig = Png(Filled(30, 10, Qt::red)), fig = Png(Filled(10, 12, Qt::green));
    ASSERT_TRUE(WriteCaptureImage(image(CaptureKind::Signature), sig));
    ASSERT_TRUE(WriteCaptureImage(image(CaptureKind::Fingerprint), fig));
    ASSERT_TRUE(StoreSignatureImages(db, kRecord, dir.path(), kId));
    EXPECT_EQ(column("jyx_sig"), sig.toStdString() + '\0');
    EXPECT_EQ(column("jyx_fig"), fig.toStdString() + '\0');
    // No closing image file exists, so jyx_sig1 stays empty.
    EXPECT_EQ(column("jyx_sig1"), "");

    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (!tool.isEmpty()) {
        QProcess sqlcipher;
        sqlcipher.start(tool, {dir.filePath("SysReg.db")});
        sqlcipher.write("PRAGMA key='pem@tob';\nselect hex(jyx_sig) from jyx_content;\n");
        sqlcipher.closeWriteChannel();
        ASSERT_TRUE(sqlcipher.waitForFinished(30000));
        const QStringList lines =
            QString::fromUtf8(sqlcipher.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        // The last output line is the blob's hex, upper case, matching Qt's toHex().toUpper() of
        // the same bytes plus the zero byte.
        EXPECT_EQ(lines.last().trimmed(), QString::fromLatin1((sig + '\0').toHex().toUpper()));
    }

    DeleteSignatureImages(dir.path(), kId);
    // After deleting the files, restoring writes one file per non-empty blob: here signature and
    // fingerprint, so 2.
    EXPECT_EQ(RestoreSignatureImages(db, kRecord, dir.path(), kId), 2);
    const SignaturePictures back = LoadSignaturePictures(dir.path(), kId);
    EXPECT_EQ(back.signature.size(), QSize(30, 10));
    EXPECT_EQ(back.fingerprint.size(), QSize(10, 12));
    EXPECT_TRUE(back.closing.isNull());
}

// Each case must be refused before anything starts: the notice is emitted during the call (read
// with timeout 0), the capture is not busy afterwards and no PNG is written anywhere in the
// directory.
TEST_F(SignatureFixture, CapturesThatCannotBeKeptAreRefusedFirst) {
    struct Case {
        const char* idNumber;
        const char* record;
        const char* notice;
    } cases[] = {
        {"", "110101199001011234_20260102030405", signature_text::kNoIdNumber},
        {"../110101199001011234", "110101199001011234_20260102030405",
         signature_text::kBadIdNumber},
        {"110101199001011234", "not-saved", signature_text::kNotSaved},
    };
    for (const Case& c : cases) {
        auto capture = makeCapture({}, {QString::fromUtf8(c.record), QString::fromUtf8(c.idNumber),
                                        QStringLiteral("张三"), QStringLiteral("询问笔录")});
        Notices notices(*capture);
        capture->capture(CaptureKind::Signature, PadKind::TenInch, QStringLiteral("100"));
        EXPECT_TRUE(notices.next(0).startsWith(QString::fromUtf8(c.notice))) << c.idNumber;
        EXPECT_FALSE(capture->busy());
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.png"}).isEmpty());
}

// --- The 10-inch pad -------------------------------------------------------

class TenInchPad : public SignatureFixture {
protected:
    SignatureSettings startService(const QStringList& options = {}) {
        // Port 0 lets the system pick a free port; the service prints it at the end of its
        // listening line.
        service = std::make_unique<StandinProcess>(kBin + "/jyx-signservice",
                                                   QStringList{"--port", "0"} + options);
        const QString line = service->waitForLine(QStringLiteral("jyx-signservice: listening"));
        EXPECT_FALSE(line.isEmpty()) << service->errors().toStdString();
        SignatureSettings s;
        s.pads = {PadKind::TenInch};
        // The port is the text after the last colon of that line.
        s.servicePort = line.section(u':', -1).toInt();
        return s;
    }
    std::unique_ptr<StandinProcess> service;
};

TEST_F(TenInchPad, EachCaptureIsWrittenStoredAndAnnounced) {
    // With "--open 05" the service answers its open step with 05; the signature is refused with a
    // notice while the fingerprint still completes.
    auto capture = makeCapture(startService({"--open", "05"}));
    Notices notices(*capture);
    QSignalSpy redraw(capture.get(), &SignatureCapture::imagesChanged);
    // Sets jyx_1 to '1' so the later "0" proves the fingerprint capture wrote the pad kind.
    ASSERT_TRUE(db.exec("update jyx_config set jyx_1='1'"));

    const std::pair<CaptureKind, const char*> steps[] = {
        // The open reply "05" stops the signatures but not the fingerprint.
        {CaptureKind::Signature, "连接成功，但分辨率设置失败!"},
        {CaptureKind::Fingerprint, "指纹录制完成！"},
    };
    for (auto [kind, text] : steps) {
        capture->capture(kind, PadKind::TenInch, QStringLiteral("125"));
        EXPECT_EQ(notices.next(), QString::fromUtf8(text));
    }
    // The refused signature leaves no file behind.
    EXPECT_FALSE(QFile::exists(image(CaptureKind::Signature)));
    EXPECT_EQ(column("jyx_fig"), ReadFile(image(CaptureKind::Fingerprint)).toStdString() + '\0');
    EXPECT_EQ(padKind(), "0");
    // Only the completed fingerprint announces new images; the refused signature does not.
    EXPECT_EQ(redraw.size(), 1);

    // Replacing service ends the first process and starts one with default replies.
    auto ready = makeCapture(startService());
    Notices done(*ready);
    ready->capture(CaptureKind::Signature, PadKind::TenInch, QStringLiteral("125"));
    EXPECT_EQ(done.next(), QStringLiteral("签名完成！"));
    ready->capture(CaptureKind::Closing, PadKind::TenInch, QStringLiteral("100"));
    EXPECT_EQ(done.next(), QStringLiteral("结束语签写完成！"));
    for (CaptureKind kind : {CaptureKind::Signature, CaptureKind::Closing}) {
        const QByteArray png = ReadFile(image(kind));
        EXPECT_FALSE(QImage::fromData(png, "PNG").isNull());
        EXPECT_EQ(column(kind == CaptureKind::Signature ? "jyx_sig" : "jyx_sig1"),
                  png.toStdString() + '\0');
    }
    // The service logs each request; the two action "01" requests are the signature and the
    // closing in order, each carrying the interviewee's name and the scale passed to capture() as
    // SignPercentage.
    const QStringList signs =
        service->linesStartingWith(QStringLiteral("request {\"action\":\"01\""), 2);
    ASSERT_EQ(signs.size(), 2);
    EXPECT_TRUE(signs[0].contains(QStringLiteral("\"UserName\":\"张三\",\"SignPercentage\":125,")));
    EXPECT_TRUE(signs[1].contains(QStringLiteral("\"SignPercentage\":100,")));
}

// A second click while the interviewee still signs is refused with a note;
// only one request reaches the pad.
TEST_F(TenInchPad, SecondClickWhileSigningIsRefused) {
    // "--sign-delay 1500" keeps the first request open long enough for the second click to arrive
    // while busy.
    auto capture = makeCapture(startService({"--sign-delay", "1500"}));
    Notices notices(*capture);
    capture->capture(CaptureKind::Signature, PadKind::TenInch, QStringLiteral("100"));
    EXPECT_TRUE(capture->busy());
    capture->capture(CaptureKind::Fingerprint, PadKind::TenInch, QStringLiteral("100"));
    // The refusal is emitted synchronously, before the first capture's completion notice.
    EXPECT_EQ(notices.next(0), QString::fromUtf8(signature_text::kBusy));
    EXPECT_EQ(notices.next(), QStringLiteral("签名完成！"));
    EXPECT_FALSE(capture->busy());
    // The service logged the same two request lines as for an undisturbed capture, so the refused
    // fingerprint sent nothing.
    EXPECT_EQ(service->linesStartingWith(QStringLiteral("request "), 2).size(), 2);
}

// A broken reply writes nothing; a store the database refuses says so and
// keeps the picture for the next try.
TEST_F(TenInchPad, BrokenReplyWritesNothingAndAFailedStoreKeepsTheFile) {
    {
        // The reply claims success but carries no readable picture, so no file is written and the
        // column stays empty.
        auto capture = makeCapture(startService(
            {"--sign-reply", R"({"return":"00","retustring":"bm90IGEgcGljdHVyZQ=="})"}));
        Notices notices(*capture);
        capture->capture(CaptureKind::Signature, PadKind::TenInch, QStringLiteral("100"));
        EXPECT_EQ(notices.next(), QStringLiteral("网络错误"));
        EXPECT_FALSE(QFile::exists(image(CaptureKind::Signature)));
        EXPECT_EQ(column("jyx_sig"), "");
    }
    // From here every blob update is aborted, so the next capture reaches the store step and fails
    // there.
    refuseStores();
    auto capture = makeCapture(startService());
    Notices notices(*capture);
    capture->capture(CaptureKind::Signature, PadKind::TenInch, QStringLiteral("100"));
    const QString said = notices.next();
    EXPECT_TRUE(said.startsWith(QString::fromUtf8(signature_text::kStoreFailed)))
        << said.toStdString();
    // The notice carries the database's own message after the fixed failure text.
    EXPECT_TRUE(said.contains(QStringLiteral("refused")));
    // The PNG stays on disk so a later store can still use it.
    EXPECT_TRUE(IsReadableImage(image(CaptureKind::Signature)));
    EXPECT_EQ(column("jyx_sig"), "");
}

// --- The 5-inch pad -----------------------------------------------------------

class FiveInchPad : public SignatureFixture {
protected:
    SignatureSettings settings(const QString& program = QString()) {
        SignatureSettings s;
        s.pads = {PadKind::FiveInch};
        // The default program path names a file that does not exist in the directory, so in these
        // tests only a pad process already listening can answer.
        s.padProgram = program.isEmpty() ? dir.filePath("none") : program;
        return s;
    }
    // The pad's program, already running, writing into the program directory.
    std::unique_ptr<StandinProcess> runPad(const QStringList& options = {}) {
        // The helper listens on the pad socket, answers on the print dialog socket and writes its
        // images into the program directory, where the capture looks for them.
        auto pad = std::make_unique<StandinProcess>(
            kBin + "/jyx-signpad",
            QStringList{"--as", sockets.pad, "--to", sockets.printDlg, "--dir", dir.path()} +
                options);
        EXPECT_FALSE(pad->waitForLine(QStringLiteral("listening")).isEmpty());
        return pad;
    }
};

TEST_F(FiveInchPad, RunningPadAnswersEachCapture) {
    auto pad = runPad();
    auto capture = makeCapture(settings());
    Notices notices(*capture);
    // The pad receives "capture N " followed by the id number: 1 for the signature, 2 for the
    // closing, 3 for the fingerprint; each answer stores its file into the matching blob.
    const std::tuple<CaptureKind, const char*, const char*, const char*> steps[] = {
        {CaptureKind::Signature, "capture 1 ", "签名完成！", "jyx_sig"},
        {CaptureKind::Closing, "capture 2 ", "结束语签写完成！", "jyx_sig1"},
        {CaptureKind::Fingerprint, "capture 3 ", "指纹录制完成！", "jyx_fig"},
    };
    for (auto [kind, request, done, blob] : steps) {
        capture->capture(kind, PadKind::FiveInch, QStringLiteral("100"));
        EXPECT_EQ(pad->waitForLine(QString::fromUtf8(request)), QString::fromUtf8(request) + kId);
        EXPECT_EQ(notices.next(), QString::fromUtf8(done));
        EXPECT_EQ(column(blob), ReadFile(image(kind)).toStdString() + '\0');
    }
    EXPECT_EQ(padKind(), "1");
    EXPECT_FALSE(capture->busy());
}

// Not running: the print dialog starts the program (in the program
// directory's USBHID5inch folder) and waits for its window.
TEST_F(FiveInchPad, PadProgramIsStartedWhenNotRunning) {
    const QString program =
        wrapper("pad.sh", "jyx-signpad", {"--as", sockets.pad, "--to", sockets.printDlg, "--once"});
    auto capture = makeCapture(settings(program));
    Notices notices(*capture);
    capture->capture(CaptureKind::Fingerprint, PadKind::FiveInch, QStringLiteral("100"));
    EXPECT_EQ(notices.next(), QStringLiteral("指纹录制完成！"));
    // Starting the program also creates the USBHID5inch folder in the program directory.
    EXPECT_TRUE(QFileInfo(dir.filePath("USBHID5inch")).isDir());

    capture.reset(); // its print dialog closed
    // A pad name nobody listens on forces a start, and the program path inside the folder does not
    // exist, so the capture fails at once with a notice and is not left busy.
    sockets.pad = Unique("usbhid5inchdemo-none-");
    auto missing = makeCapture(settings(dir.filePath("USBHID5inch/usbhid5inchdemo")));
    Notices said(*missing);
    missing->capture(CaptureKind::Signature, PadKind::FiveInch, QStringLiteral("100"));
    EXPECT_TRUE(said.next(0).startsWith(QStringLiteral("找不到程序：")))
        << said.spy[0][0].toString().toStdString();
    EXPECT_FALSE(missing->busy());
}

// A pad that never answers holds its capture until the wait ends; answers
// nobody asked for change nothing.
TEST_F(FiveInchPad, SilentPadAndStrayAnswers) {
    auto pad = runPad({"--reply", "0"});
    auto capture = makeCapture(settings());
    // Shortens the capture's pad timings so the test does not wait for the normal durations.
    capture->setPadTimes(2000, 600);
    Notices notices(*capture);
    capture->capture(CaptureKind::Signature, PadKind::FiveInch, QStringLiteral("100"));
    // The silent pad ("--reply 0") got the request but will not answer.
    ASSERT_FALSE(pad->waitForLine(QStringLiteral("capture 1")).isEmpty());
    capture->capture(CaptureKind::Signature, PadKind::FiveInch, QStringLiteral("100"));
    EXPECT_EQ(notices.next(0), QString::fromUtf8(signature_text::kBusy));
    // The signature file is there, but a fingerprint answer is not the signature's.
    ASSERT_TRUE(SendCopyData(sockets.printDlg, {device_code::kFingerprintWritten, 0, {}}));
    // The capture ends only because its wait ran out; no new notice is emitted and nothing is
    // stored.
    QTRY_VERIFY_WITH_TIMEOUT(!capture->busy(), 5000); // the wait ended
    EXPECT_EQ(notices.spy.size(), 1);
    EXPECT_EQ(column("jyx_sig"), "");
    // Nothing asked for: a late "written" is ignored.
    ASSERT_TRUE(SendCopyData(sockets.printDlg, {device_code::kSignatureWritten, 0, {}}));
    QTest::qWait(200);
    EXPECT_EQ(notices.spy.size(), 1);
    // The capture still accepts work afterwards: the next request reaches the pad.
    capture->capture(CaptureKind::Closing, PadKind::FiveInch, QStringLiteral("100"));
    EXPECT_FALSE(pad->waitForLine(QStringLiteral("capture 2")).isEmpty());
}

// --- The document camera -------------------------------------------------

TEST_F(SignatureFixture, DocumentCameraPicturesBecomeOnePdfPagePerPicture) {
    SignatureSettings s;
    // The camera helper delivers three pictures and waits up to 30 s for the dialog.
    s.cameraProgram = wrapper("camera.sh", "jyx-doccamera",
                              {"--as", sockets.camera, "--to", sockets.printDlg, "--pictures", "3",
                               "--timeout", "30000"});
    auto capture = makeCapture(s);
    Notices notices(*capture);
    QSignalSpy done(capture.get(), &SignatureCapture::cameraPdfDone);
    // The PDF goes to the export folder under the program directory, named from id number, record
    // format and interviewee name.
    const QString pdf =
        dir.filePath(QStringLiteral("导出文档/") + kId + QStringLiteral("_询问笔录_张三.pdf"));
    // The user reads the notice in a modal box; the program has heard
    // "test" before it, so it does not wait for the box to close.
    bool toldFirst = false;
    // On the first notice before the PDF is done, waits up to 10 s for the camera socket to stop
    // listening; toldFirst records that the program had already been told to end before the notice
    // was shown.
    QObject::connect(capture.get(), &SignatureCapture::notice, [&] {
        if (done.isEmpty() && !toldFirst) {
            QDeadlineTimer box(10000);
            while (PeerListens(sockets.camera) && !box.hasExpired())
                QTest::qWait(50);
            toldFirst = !PeerListens(sockets.camera);
        }
    });
    capture->startDocumentCamera();
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(toldFirst);
    EXPECT_EQ(done[0][0].toString(), pdf);
    EXPECT_EQ(notices.next(), QString::fromUtf8(signature_text::kCameraSaved) + pdf);
    if (!QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
        EXPECT_EQ(PdfPages(pdf), 3);
    }
    // The pictures went into the PDF; the program heard "test" and ended.
    QDirIterator left(CameraPictureDir(dir.path()), QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(left.hasNext());
    QTRY_VERIFY_WITH_TIMEOUT(!PeerListens(sockets.camera), 10000);

    // A second round never replaces the first PDF, whose pictures are gone.
    const QByteArray first = ReadFile(pdf);
    capture->startDocumentCamera();
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(done[1][0].toString(), dir.filePath(QStringLiteral("导出文档/") + kId +
                                                  QStringLiteral("_询问笔录_张三(2).pdf")));
    EXPECT_EQ(ReadFile(pdf), first);
}

TEST_F(SignatureFixture, DocumentCameraWithoutPicturesSaysSo) {
    SignatureSettings s;
    // Zero pictures: the camera run ends with a notice and no PDF is created in the export folder.
    s.cameraProgram = wrapper(
        "camera.sh", "jyx-doccamera",
        {"--as", sockets.camera, "--to", sockets.printDlg, "--pictures", "0", "--timeout", "3000"});
    auto capture = makeCapture(s);
    Notices notices(*capture);
    capture->startDocumentCamera();
    EXPECT_EQ(notices.next(), QStringLiteral("高拍仪目录下没有图片!"));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("导出文档"))).entryList({"*.pdf"}).isEmpty());
}

// --- The screen pad -----------------------------------------------------------

TEST(ScreenPad, StrokesBecomeACutOutTransparentPicture) {
    InkStrokes ink;
    // No strokes yet gives an empty PNG, not an empty picture.
    EXPECT_TRUE(ink.png().isEmpty());
    ink.begin({100, 100}, 0.2);
    ink.extend({200, 120}, 0.9);
    ink.extend({300, 100}, 0.5);
    ink.end();
    ink.extend({400, 400}, 1);  // no stroke open: nothing added
    ink.begin({150, 150}, 0.5); // a dot
    ink.end();
    const QImage image = QImage::fromData(ink.png(), "PNG");
    ASSERT_FALSE(image.isNull());
    // The points span x 100 to 300; the cut-out picture is that 200 px plus allowances for pen
    // width and margin, within 4 px.
    EXPECT_NEAR(image.width(), 200 + 24 + InkStrokes::penWidth(0.5) + 2, 4);
    EXPECT_LT(image.height(), 120);
    // The corner lies outside the ink, so the background stays transparent.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    int ink_ = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink_ += qAlpha(image.pixel(x, y)) > 200;
    // More than 200 almost opaque pixels shows the strokes were actually drawn.
    EXPECT_GT(ink_, 200);
    // Higher pressure gives a wider pen.
    EXPECT_LT(InkStrokes::penWidth(0.1), InkStrokes::penWidth(0.9));
}

// The window takes the mouse and the pen alike; "确定" needs something
// written, "重写" starts again.
TEST(ScreenPad, WindowTakesMouseAndPen) {
    CScreenSignDlg dlg(nullptr, QStringLiteral("屏幕签名"), QStringLiteral("请张三在下方签名"));
    dlg.resize(900, 600);
    dlg.show();
    // The buttons are found by object name, so renaming them in the dialog breaks this test.
    auto* ok = dlg.findChild<QPushButton*>("okButton");
    auto* clear = dlg.findChild<QPushButton*>("clearButton");
    SignatureCanvas* canvas = dlg.canvas();
    ASSERT_TRUE(ok && clear && canvas);
    // OK stays disabled until at least one stroke exists.
    EXPECT_FALSE(ok->isEnabled());

    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(canvas, QPoint(120, 80));
    QTest::mouseMove(canvas, QPoint(200, 60));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(200, 60));
    EXPECT_EQ(canvas->strokes().strokeCount(), 1);
    EXPECT_TRUE(ok->isEnabled());

    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    auto tablet = [&](QEvent::Type type, QPointF at, double pressure) {
        // Tablet events are sent straight to the canvas with a pressure value; press, move and
        // release make one stroke, bringing the count to two.
        QTabletEvent e(type, pen, at, canvas->mapToGlobal(at), pressure, 0, 0, 0, 0, 0, {},
                       Qt::LeftButton, Qt::LeftButton);
        QCoreApplication::sendEvent(canvas, &e);
    };
    tablet(QEvent::TabletPress, {60, 150}, 0.3);
    tablet(QEvent::TabletMove, {160, 170}, 0.8);
    tablet(QEvent::TabletRelease, {160, 170}, 0);
    EXPECT_EQ(canvas->strokes().strokeCount(), 2);

    // Clearing empties the strokes and disables OK again.
    clear->click();
    EXPECT_TRUE(canvas->strokes().isEmpty());
    EXPECT_FALSE(ok->isEnabled());
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(70, 70));
    QTest::mouseMove(canvas, QPoint(170, 90));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(170, 90));
    ok->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(QImage::fromData(dlg.png(), "PNG").isNull());
}

// --- The installation setting -------------------------------------------------

TEST(SignatureSettingsFile, WhatTheLinesSetUp) {
    // Relative program paths are resolved against this home directory.
    const QString home = QStringLiteral("/var/lib/jyx");
    using K = PadKind;
    // Each case gives the file text and the expected pads, port, pad program, camera program and
    // number of problems reported.
    const struct Case {
        const char* text;
        std::vector<PadKind> pads;
        int port;
        const char* padProgram;
        const char* cameraProgram;
        int problems;
    } cases[] = {
        {"", {}, 28810, "/var/lib/jyx/USBHID5inch/usbhid5inchdemo", "", 0},
        {"# pads=10inch\n", {}, 28810, "/var/lib/jyx/USBHID5inch/usbhid5inchdemo", "", 0},
        {" pads = screen, 10inch ,screen\nservice_port= 39000 \n",
         {K::Screen, K::TenInch},
         39000,
         "/var/lib/jyx/USBHID5inch/usbhid5inchdemo",
         "",
         0},
        {"pads=5inch,11inch\nservice_port=70000\npad_program=/opt/pad/run\n"
         "camera_program=高拍仪/../高拍仪/demo20\n",
         {K::FiveInch},
         28810,
         "/opt/pad/run",
         "/var/lib/jyx/高拍仪/demo20",
         2},
        {"pads=10inch\npad_program=\ncamera_program=\n",
         {K::TenInch},
         28810,
         "/var/lib/jyx/USBHID5inch/usbhid5inchdemo",
         "",
         0},
    };
    for (const Case& c : cases) {
        const SignatureSettings s = ParseSignatureSettings(c.text, home);
        EXPECT_EQ(s.pads, c.pads) << c.text;
        EXPECT_EQ(s.servicePort, c.port) << c.text;
        EXPECT_EQ(s.padProgram, QString::fromUtf8(c.padProgram)) << c.text;
        EXPECT_EQ(s.cameraProgram, QString::fromUtf8(c.cameraProgram)) << c.text;
        EXPECT_EQ(s.problems.size(), c.problems) << c.text;
    }
}

// --- The print dialog ---------------------------------------------------

class PrintDialogSignatures : public SignatureFixture {
protected:
    void writeSettings(const QString& text) {
        // The dialog reads signature.conf from the program directory when it is built, so this
        // must run before open().
        QFile f(dir.filePath("signature.conf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    std::unique_ptr<CPrintDlg> open(int pairs = 3) {
        // Print lines are built from the same text before the dialog is created.
        BuildPrintLines(QuestionsAndAnswers(pairs), QStringLiteral("宋体"), 1, 0, 12);
        PrintDlgInput input;
        input.particulars = SampleParticulars();
        input.text = QuestionsAndAnswers(pairs);
        auto dlg = std::make_unique<CPrintDlg>(nullptr, db, std::move(input));
        dlg->resize(1200, 900);
        // The dialog's own capture is pointed at this test's socket names before anything is
        // clicked.
        dlg->signaturePanel()->capture()->setSockets(sockets);
        return dlg;
    }
    template <class W> W* child(QWidget& w, const char* name) {
        W* found = w.findChild<W*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
};

TEST_F(PrintDialogSignatures, ControlsShowAsTheSettingsSetThemUp) {
    writeSettings(QStringLiteral("pads=10inch,5inch,screen\ncamera_program=高拍仪/demo20\n"));
    // jyx_1 = '2' makes the pad list open on its third entry, as checked below.
    ASSERT_TRUE(db.exec("update jyx_config set jyx_1='2'"));
    auto dlg = open();
    for (const char* name : {"signButton", "fingerprintButton", "closingSignButton", "cameraButton",
                             "padKindList", "screenScaleList"})
        EXPECT_FALSE(child<QWidget>(*dlg, name)->isHidden()) << name;
    // The upload button is hidden while no server.conf exists.
    EXPECT_TRUE(child<QWidget>(*dlg, "uploadButton")->isHidden()); // no record server
    auto* pads = child<QComboBox>(*dlg, "padKindList");
    ASSERT_EQ(pads->count(), 3);
    EXPECT_EQ(pads->itemText(2), QStringLiteral("屏幕签名"));
    EXPECT_EQ(pads->currentText(), QStringLiteral("屏幕签名")); // jyx_1 = '2'
    auto* scale = child<QComboBox>(*dlg, "screenScaleList");
    auto* fingerprint = child<QPushButton>(*dlg, "fingerprintButton");
    // Per list index: 10-inch enables both the scale list and the fingerprint button, 5-inch only
    // the fingerprint, screen neither.
    const std::tuple<int, bool, bool> states[] = {
        {0, true, true}, {1, false, true}, {2, false, false}};
    for (auto [index, scaled, fingers] : states) {
        pads->setCurrentIndex(index);
        EXPECT_EQ(scale->isEnabled(), scaled) << index;
        EXPECT_EQ(fingerprint->isEnabled(), fingers) << index;
    }

    // Port 70000 is out of range, so the dialog prompts with the offending line; with no
    // camera_program the camera button hides, and server.conf makes the upload button appear.
    writeSettings(QStringLiteral("pads=5inch\nservice_port=70000\n"));
    QFile server(dir.filePath("server.conf"));
    ASSERT_TRUE(server.open(QIODevice::WriteOnly));
    server.write("host=127.0.0.1\nport=8001\n");
    server.close();
    auto other = open();
    EXPECT_TRUE(child<QWidget>(*other, "cameraButton")->isHidden());
    EXPECT_FALSE(child<QWidget>(*other, "uploadButton")->isHidden());
    EXPECT_EQ(child<QComboBox>(*other, "padKindList")->count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(prompt.lastText().contains(QStringLiteral("service_port=70000")),
                             2000);
}

// Signed on screen: the picture is in the file, the record and on every page
// of the preview, and in the PDF the dialog writes.
TEST_F(PrintDialogSignatures, ScreenSignatureShowsOnThePagesAndInThePdf) {
    writeSettings(QStringLiteral("pads=screen\n"));
    auto dlg = open(30);
    QStringList asked;
    // The screen pad is replaced by a function that records title and prompt and returns ink drawn
    // in code, so the click completes without a window.
    dlg->signaturePanel()->setScreenPad([&](const QString& title, const QString& prompt) {
        asked << title + u'|' + prompt;
        InkStrokes ink;
        ink.begin({10, 10}, 0.5);
        ink.extend({200, 60}, 0.9);
        ink.end();
        return ink.png();
    });
    child<QPushButton>(*dlg, "signButton")->click();
    // The screen capture completes within the click, so the notice is already there.
    EXPECT_EQ(prompt.lastText(), QStringLiteral("签名完成！"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("屏幕签名|请张三在下方签名")});
    EXPECT_EQ(padKind(), "2");
    EXPECT_EQ(column("jyx_sig"), ReadFile(image(CaptureKind::Signature)).toStdString() + '\0');
    const DocumentLayout& layout = dlg->view()->layoutModel();
    EXPECT_FALSE(layout.pictures.signature.isNull());
    // The signature appears on every page of the preview.
    for (const PageLayout& page : layout.pages)
        EXPECT_EQ(Placed(page, PlacedPicture::Signature).size(), 1u) << page.number;

    // 结束语 shows the statement and has it written on screen.
    child<QPushButton>(*dlg, "closingSignButton")->click();
    // The closing button shows the statement widget and asks for the statement with its text in
    // the prompt.
    ASSERT_TRUE(dlg->closingStatement());
    EXPECT_FALSE(dlg->closingStatement()->isHidden());
    EXPECT_TRUE(asked.last().startsWith(
        QStringLiteral("结束语|请在下方写下结束语并签名：\n以上笔录我已看过")));
    EXPECT_EQ(prompt.lastText(), QStringLiteral("结束语签写完成！"));
    EXPECT_FALSE(dlg->view()->layoutModel().pictures.closing.isNull());

    const QString pdf = dir.filePath("signed.pdf");
    QString error;
    ASSERT_TRUE(WritePdf(pdf, dlg->view()->layoutModel(), &error)) << error.toStdString();
    const QString list = RunTool(QStringLiteral("pdfimages"), {"-list", pdf});
    if (!list.isEmpty()) {
        // One picture (and its transparency mask) per signature on each page,
        // and the closing statement on the last.
        int pictures = 0;
        // In pdfimages -list the third column is "image" for pictures and "smask" for their masks;
        // counting only "image" gives one per page plus the closing, e.g. 4 pages make 5.
        for (const QString& line : list.split(u'\n'))
            pictures += line.simplified().section(u' ', 2, 2) == QStringLiteral("image");
        EXPECT_EQ(pictures, dlg->pageCount() + 1) << list.toStdString();
    }
}

TEST_F(PrintDialogSignatures, TenInchAndFiveInchFromTheButtons) {
    auto service =
        std::make_unique<StandinProcess>(kBin + "/jyx-signservice", QStringList{"--port", "0"});
    const QString port =
        service->waitForLine(QStringLiteral("jyx-signservice: listening")).section(u':', -1);
    // Both helpers run at once; the settings list 10-inch first, so index 0 uses the service and
    // index 1 the pad.
    auto pad = std::make_unique<StandinProcess>(
        kBin + "/jyx-signpad",
        QStringList{"--as", sockets.pad, "--to", sockets.printDlg, "--dir", dir.path()});
    ASSERT_FALSE(pad->waitForLine(QStringLiteral("listening")).isEmpty());
    writeSettings(QStringLiteral("pads=10inch,5inch\nservice_port=%1\n").arg(port));
    auto dlg = open();
    dlg->show();
    auto* pads = child<QComboBox>(*dlg, "padKindList");
    pads->setCurrentIndex(0);
    child<QPushButton>(*dlg, "signButton")->click();
    // These captures finish asynchronously, so the notice is polled for up to 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(prompt.lastText(), QStringLiteral("签名完成！"), 20000);
    EXPECT_FALSE(dlg->view()->layoutModel().pictures.signature.isNull());
    pads->setCurrentIndex(1);
    child<QPushButton>(*dlg, "fingerprintButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(prompt.lastText(), QStringLiteral("指纹录制完成！"), 20000);
    EXPECT_FALSE(dlg->view()->layoutModel().pictures.fingerprint.isNull());
    EXPECT_EQ(padKind(), "1");

    // Closing: the record keeps the images, the files go.
    dlg->closeButton()->click();
    EXPECT_FALSE(QFile::exists(image(CaptureKind::Signature)));
    EXPECT_FALSE(QFile::exists(image(CaptureKind::Fingerprint)));
    EXPECT_NE(column("jyx_sig"), "");
    EXPECT_NE(column("jyx_fig"), "");
    // Opened again, the preview shows them from the record.
    auto again = open();
    EXPECT_FALSE(again->view()->layoutModel().pictures.signature.isNull());
    EXPECT_FALSE(again->view()->layoutModel().pictures.fingerprint.isNull());
}

// A record that refuses the pictures, or that is gone, keeps nothing: the
// files stay and the user is told why.
TEST_F(PrintDialogSignatures, ClosingKeepsTheFilesWhenTheRecordRefusesThem) {
    // One case refuses the signature update, the other removes the record after the dialog opened;
    // both should make closing keep the file and name the reason.
    const std::pair<const char*, const char*> cases[] = {
        {"create trigger refuse before update of jyx_sig on jyx_content "
         "begin select raise(abort, 'refused'); end",
         "refused"},
        {"delete from jyx_content", "数据库中没有这份笔录"},
    };
    for (auto [sql, reason] : cases) {
        auto dlg = open();
        // The file is written after the dialog opened, so the dialog finds it when it closes.
        ASSERT_TRUE(WriteCaptureImage(image(CaptureKind::Signature), Png(Filled(20, 10, Qt::red))));
        ASSERT_TRUE(db.exec(sql));
        dlg->closeButton()->click();
        const QString said = prompt.lastText();
        EXPECT_TRUE(said.startsWith(QString::fromUtf8(signature_text::kStoreFailed)))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(reason))) << said.toStdString();
        EXPECT_TRUE(QFile::exists(image(CaptureKind::Signature))) << reason;
    }
}

// 上传 makes the transcript ready to be sent again: the PDF the upload
// rendered is deleted and an uploaded record loses its mark (after a question).
TEST_F(PrintDialogSignatures, UploadPreparesAFreshExport) {
    QFile server(dir.filePath("server.conf"));
    ASSERT_TRUE(server.open(QIODevice::WriteOnly));
    server.write("host=127.0.0.1\nport=8001\n");
    server.close();
    // The upload snapshot gives the row from which the local PDF path is derived; the upload mark
    // must point at that same path.
    auto snapshot = records::ReadUploadSnapshot(db, kRecord);
    ASSERT_TRUE(snapshot);
    const QString pdf = QString::fromStdString(
        records::LocalPdfPath(dir.path().toStdString(), snapshot->row, kRecord.toStdString()));
    EXPECT_EQ(ReadUploadMark(db, kRecord, dir.path()).pdfPath, pdf);
    auto makePdf = [&] {
        QDir().mkpath(QFileInfo(pdf).path());
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
    };

    auto dlg = open();
    auto* upload = child<QPushButton>(*dlg, "uploadButton");
    EXPECT_FALSE(upload->isHidden());
    makePdf();
    // A record not yet uploaded is prepared without a question: the PDF is deleted and the
    // prepared notice shown.
    upload->click(); // not uploaded yet: no question
    EXPECT_EQ(prompt.texts(), QStringList{QString::fromUtf8(kUploadPrepared)});
    EXPECT_FALSE(QFile::exists(pdf));

    ASSERT_TRUE(db.exec("update jyx_content set jyx_isupload='1'"));
    makePdf();
    prompt.clear();
    // A queued Cancel answers the question; the PDF and the upload mark both stay.
    prompt.queueAnswer(Prompt::Answer::Cancel);
    upload->click();
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("该笔录已上传，确定再次上传？")});
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(column("jyx_isupload"), "1");

    prompt.clear();
    // Ok deletes the PDF, resets jyx_isupload to "0" and makes the record uploadable again.
    prompt.queueAnswer(Prompt::Answer::Ok);
    upload->click();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(column("jyx_isupload"), "0");
    EXPECT_TRUE(records::IsUploadable(db, kRecord));
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8(kUploadPrepared));
}

} // namespace
