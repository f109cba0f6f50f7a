// The QR bitmap bytes, the Word document (unzipped) and the PDF (read back
// with pdftotext) of the page model.
#include "PrintTestSupport.h"

#include "print/DocxExport.h"
#include "print/PdfExport.h"
#include "print/QrBmp.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zip.h>

namespace {

quint32 le32(const QByteArray& b, int at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(b.constData()) + at);
}
quint16 le16(const QByteArray& b, int at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(b.constData()) + at);
}

TEST(QrBmp, HeaderAndPixels) {
    const QByteArray bmp = QrBmp(QStringLiteral("abc"));
    ASSERT_FALSE(bmp.isEmpty());
    // "abc" needs a version 1 symbol: 21 modules, 4 of quiet zone each side,
    // 4 pixels per module.
    const int side = (21 + 8) * 4;
    const int stride = (side + 31) / 32 * 4;
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(le32(bmp, 2), quint32(bmp.size()));
    EXPECT_EQ(bmp.size(), 62 + stride * side);
    EXPECT_EQ(le32(bmp, 10), 62u); // pixel data offset
    EXPECT_EQ(le32(bmp, 14), 40u); // info header
    EXPECT_EQ(le32(bmp, 18), quint32(side));
    EXPECT_EQ(le32(bmp, 22), quint32(side));
    EXPECT_EQ(le16(bmp, 26), 1);
    EXPECT_EQ(le16(bmp, 28), 1); // bits per pixel
    EXPECT_EQ(le32(bmp, 30), 0u);
    EXPECT_EQ(le32(bmp, 34), quint32(stride * side));
    EXPECT_EQ(le32(bmp, 38), 3780u);
    EXPECT_EQ(le32(bmp, 42), 3780u);
    EXPECT_EQ(le32(bmp, 46), 2u);
    EXPECT_EQ(le32(bmp, 54), 0x00000000u); // index 0 black
    EXPECT_EQ(le32(bmp, 58), 0x00ffffffu); // index 1 white

    // Rows are stored bottom up; a set bit is white.
    auto white = [&](int x, int y) {
        const int row = side - 1 - y;
        return (uchar(bmp[62 + row * stride + x / 8]) >> (7 - x % 8)) & 1;
    };
    EXPECT_TRUE(white(0, 0));           // quiet zone
    EXPECT_TRUE(white(15, 15));         // still quiet zone
    EXPECT_FALSE(white(16, 16));        // top-left finder pattern
    EXPECT_FALSE(white(19, 19));        // the same module, enlarged
    EXPECT_TRUE(white(20, 20));         // the finder's white ring
    EXPECT_FALSE(white(side - 17, 16)); // top-right finder
}

TEST(QrBmp, TextOfTheTranscript) {
    EXPECT_EQ(QrText(SampleParticulars()),
              QStringLiteral("110101199001011234_20260102030405_张三_询问笔录_第1次笔录"));
    QTemporaryDir dir;
    EXPECT_TRUE(WriteQrBmp(dir.filePath("2wm.bmp"), QStringLiteral("x")));
    EXPECT_FALSE(WriteQrBmp(dir.filePath("missing/2wm.bmp"), QStringLiteral("x")));
}

QByteArray unzipEntry(const QByteArray& zipBytes, const char* name) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src =
        zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &error);
    zip_t* archive = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(src);
        return {};
    }
    QByteArray out;
    if (zip_file_t* f = zip_fopen(archive, name, 0)) {
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buffer, sizeof buffer)) > 0)
            out.append(buffer, qsizetype(n));
        zip_fclose(f);
    }
    zip_close(archive);
    return out;
}

DocumentLayout TwoPages() {
    return LayOutDocument(SampleDocument(QuestionsAndAnswers(10)));
}

TEST(Docx, PagesMarksAndLinesInOrder) {
    const DocumentLayout layout = TwoPages();
    ASSERT_EQ(layout.pages.size(), 2u);
    const QByteArray package = DocxPackage(layout);
    ASSERT_FALSE(package.isEmpty());
    EXPECT_FALSE(unzipEntry(package, "[Content_Types].xml").isEmpty());
    EXPECT_FALSE(unzipEntry(package, "_rels/.rels").isEmpty());
    const QString xml = QString::fromUtf8(unzipEntry(package, "word/document.xml"));
    ASSERT_FALSE(xml.isEmpty());

    EXPECT_EQ(xml.count(QStringLiteral("<w:pageBreakBefore/>")), 1);
    EXPECT_EQ(xml.count(QStringLiteral("(尾页)")), 1);
    EXPECT_EQ(xml.count(QStringLiteral("(续页)")), 0);
    const qsizetype pageBreak = xml.indexOf(QStringLiteral("<w:pageBreakBefore/>"));
    EXPECT_LT(xml.indexOf(QStringLiteral("第 1 页 共 2 页")), pageBreak);
    EXPECT_GT(xml.indexOf(QStringLiteral("第 2 页 共 2 页")), pageBreak);
    EXPECT_TRUE(xml.contains(QStringLiteral("青岚市烟草专卖局")));
    EXPECT_TRUE(xml.contains(QStringLiteral("询 问 笔 录")));

    // Each text row in order, on the side of the page break it belongs to.
    const std::vector<QStringList> pages = TextRowsByPage(layout);
    qsizetype at = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const QString& row : pages[p]) {
            const qsizetype found = xml.indexOf(row.toHtmlEscaped(), at);
            ASSERT_GE(found, 0) << row.toStdString();
            EXPECT_EQ(found > pageBreak, p == 1) << row.toStdString();
            at = found;
        }
    }
}

TEST(Docx, ThreePagesCarryContinuationMarks) {
    const DocumentLayout layout = LayOutDocument(SampleDocument(QuestionsAndAnswers(25)));
    ASSERT_EQ(layout.pages.size(), 3u);
    const QString xml = QString::fromUtf8(DocxDocumentXml(layout));
    EXPECT_EQ(xml.count(QStringLiteral("<w:pageBreakBefore/>")), 2);
    EXPECT_EQ(xml.count(QStringLiteral("(续页)")), 1);
    EXPECT_EQ(xml.count(QStringLiteral("(尾页)")), 1);
    EXPECT_LT(xml.indexOf(QStringLiteral("(续页)")), xml.indexOf(QStringLiteral("(尾页)")));
    EXPECT_TRUE(xml.contains(QStringLiteral("第 3 页 共 3 页")));
}

TEST(Docx, OnePageHasNoMark) {
    const QString xml =
        QString::fromUtf8(DocxDocumentXml(LayOutDocument(SampleDocument(QuestionsAndAnswers(2)))));
    EXPECT_FALSE(xml.contains(QStringLiteral("页)")));
    EXPECT_FALSE(xml.contains(QStringLiteral("pageBreakBefore")));
}

// Strict readers reject properties out of the schema's order: every run's
// and paragraph's properties follow the order of CT_RPr and CT_PPr.
TEST(Docx, PropertiesInSchemaOrder) {
    PrintDocument doc = SampleDocument(
        QStringLiteral("问：被询问人：身份证号码1101011990010112345678901234567890？\r\n") +
        QuestionsAndAnswers(20));
    const QString xml = QString::fromUtf8(DocxDocumentXml(LayOutDocument(doc)));
    const QStringList runOrder{"rFonts", "b", "bCs", "w", "sz", "szCs", "u"};
    const QStringList paraOrder{"pageBreakBefore", "widowControl", "tabs", "autoSpaceDE",
                                "autoSpaceDN",     "spacing",      "ind",  "jc"};
    auto checkOrder = [&](const QString& element, const QStringList& order) {
        const QRegularExpression block(QStringLiteral("<w:%1>(.*?)</w:%1>").arg(element));
        const QRegularExpression child(QStringLiteral("<w:(\\w+)[ />]"));
        int blocks = 0;
        for (const auto& m : block.globalMatch(xml)) {
            ++blocks;
            // Only the direct children: the tab stops inside w:tabs are skipped.
            QString inner = m.captured(1);
            inner.remove(QRegularExpression(QStringLiteral("<w:tabs>.*?</w:tabs>")));
            qsizetype last = -1;
            for (const auto& c : child.globalMatch(inner)) {
                const qsizetype at = order.indexOf(c.captured(1));
                ASSERT_GE(at, 0) << c.captured(1).toStdString();
                EXPECT_GT(at, last) << element.toStdString() << ": " << inner.toStdString();
                last = at;
            }
        }
        EXPECT_GT(blocks, 0);
    };
    checkOrder(QStringLiteral("rPr"), runOrder);
    checkOrder(QStringLiteral("pPr"), paraOrder);
    // A line too wide for the page is squeezed, never wrapped.
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:w w:val=")));
}

TEST(Docx, UnwritableTargetLeavesNothing) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(WriteDocx(dir.filePath("missing/x.docx"), TwoPages(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/x.docx")));
    // An existing file is replaced whole.
    const QString path = dir.filePath("x.docx");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(WriteDocx(path, TwoPages()));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.read(2), QByteArray("PK"));
}

// A transcript with characters beyond the BMP, one of them where a line
// ends: the Word document and the PDF carry every character whole.
TEST(Export, CharactersBeyondTheBmpStayWhole) {
    const QString line1 = QStringLiteral("问：") + QString(35, QChar(u'字')) + QStringLiteral("𠮷");
    const QString text = line1 + QStringLiteral("答：吉𠮷和😀\r\n");
    const DocumentLayout layout = LayOutDocument(SampleDocument(text));
    const QStringList rows = TextRowsByPage(layout).front();
    ASSERT_TRUE(rows.contains(line1));

    const QString xml = QString::fromUtf8(DocxDocumentXml(layout));
    EXPECT_TRUE(xml.contains(line1));
    EXPECT_TRUE(xml.contains(QStringLiteral("答：吉𠮷和😀")));
    EXPECT_FALSE(xml.contains(QChar(QChar::ReplacementCharacter)));

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath("t.pdf");
    ASSERT_TRUE(WritePdf(path, layout));
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Qt's PDF writer draws characters beyond the BMP but leaves them out of
    // the text layer, so the extracted text has the rest of each row whole.
    const QString pdf = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(pdf.contains(QStringLiteral("问：") + QString(35, QChar(u'字'))))
        << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("答：吉"))) << pdf.toStdString();
    EXPECT_FALSE(pdf.contains(QChar(QChar::ReplacementCharacter)));
}

TEST(Pdf, UnwritableTargetFails) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(WritePdf(dir.filePath("missing/t.pdf"), TwoPages(), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
