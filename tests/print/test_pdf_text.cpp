// The text layer of the exported PDF: what a reader copies or searches must
// be exactly the transcript. Read back with pdftotext and compared as is.
#include "PdfText.h"
#include "PrintTestSupport.h"

#include "print/PdfExport.h"
#include "text/TextCodec.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs of blanks as one blank, none at the ends: how the footer's gaps read.
QString singleBlanks(const QString& s) {
    return s.simplified();
}

// The lines of each page in the order the painter draws them: title, type
// name and heading form on the first page, then the page mark, the body
// rows that hold text, the footer rows and the page number.
QStringList expectedPages(const DocumentLayout& layout) {
    QStringList pages;
    for (const PageLayout& page : layout.pages) {
        QStringList lines;
        if (page.number == 1) {
            lines << layout.unitName << layout.typeTitle;
            for (const HeadingRow& row : layout.heading) {
                QStringList items;
                for (const HeadingItem& item : row.items)
                    items << item.text;
                lines << items.join(u' ');
            }
        }
        if (!page.mark.isEmpty())
            lines << page.mark;
        for (const BodyRow& row : page.body)
            if (!row.text.isEmpty())
                lines << row.text.plain();
        for (const FooterRow& row : page.footer)
            lines << singleBlanks(row.text);
        lines << page.pageNumber.trimmed();
        pages << lines.join(u'\n') + u'\n';
    }
    return pages;
}

class PdfText : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HavePdfToText())
            GTEST_SKIP() << "pdftotext is not installed";
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

// Ideographs that the CJK faces draw with the glyph of a radical (人 青 女
// 月 页 ...), the city and the officers' words the issue could not find, a
// certificate number after a Latin letter and full-width punctuation.
TEST_F(PdfText, ExportedTranscriptReadsBackExactly) {
    PrintDocument doc =
        SampleDocument(QStringLiteral("问：青岚市的询问人是谁？女士月份页码，人民。\r\n"
                                      "答：询问人王强，执法证号A1001；记录人赵敏（女）。\r\n") +
                       QuestionsAndAnswers(12));
    doc.particulars.officer1Cert = QStringLiteral("A1001");
    const DocumentLayout layout = LayOutDocument(doc);
    ASSERT_EQ(layout.pages.size(), 2u);
    const QString path = dir.filePath("t.pdf");
    QString error;
    ASSERT_TRUE(WritePdf(path, layout, &error)) << error.toStdString();
    const QStringList got = PdfPageTexts(path);
    const QStringList want = expectedPages(layout);
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype p = 0; p < want.size(); ++p)
        EXPECT_EQ(got[p].toStdString(), want[p].toStdString()) << "page " << p + 1;
    EXPECT_TRUE(got[0].contains(QStringLiteral("青岚市")));
    EXPECT_TRUE(got[0].contains(QStringLiteral("询问人")));
}

// Every character of GB2312 (the hanzi and the symbols a transcript may
// hold), drawn the way the pages draw text, in each Chinese face the program
// names, reads back as drawn.
QStringList gb2312Lines(int perLine) {
    QString all;
    for (int hi = 0xA1; hi <= 0xF7; ++hi) {
        if (hi >= 0xAA && hi <= 0xAF)
            continue; // unassigned rows
        for (int lo = 0xA1; lo <= 0xFE; ++lo) {
            const char bytes[] = {char(hi), char(lo)};
            const QString c = QString::fromStdString(AnsiToUtf8(std::string_view(bytes, 2)));
            if (c.size() == 1 && c[0] != u'\x3000' && c[0] != u'?' && c[0].isPrint())
                all += c;
        }
    }
    QStringList lines;
    for (qsizetype i = 0; i < all.size(); i += perLine)
        lines << all.mid(i, perLine);
    return lines;
}

TEST_F(PdfText, EveryFaceKeepsTheCharactersOfGb2312) {
    const QStringList lines = gb2312Lines(40);
    ASSERT_GT(lines.size(), 180);
    struct Face {
        const char* family;
        bool bold;
    };
    const Face faces[] = {{"宋体", false}, {"宋体", true},  {"黑体", false},
                          {"仿宋", false}, {"楷体", false}, {"方正小标宋简体", false}};
    for (const Face& face : faces) {
        SCOPED_TRACE(std::string(face.family) + (face.bold ? " bold" : ""));
        const QString path = dir.filePath(QStringLiteral("gb.pdf"));
        {
            QPdfWriter writer(path);
            writer.setResolution(kPdfResolution);
            QPainter painter(&writer);
            QFont font(QString::fromUtf8(face.family));
            font.setPointSize(10);
            font.setBold(face.bold);
            font.setStyleStrategy(QFont::PreferNoShaping);
            painter.setFont(font);
            const int step = writer.height() / 60;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i && i % 55 == 0)
                    writer.newPage();
                painter.drawText(0, int(i % 55 + 1) * step, lines[i]);
            }
        }
        QStringList got = PdfPageTexts(path).join(QString()).split(u'\n');
        ASSERT_EQ(got.takeLast(), QString());
        ASSERT_EQ(got.size(), lines.size());
        int wrong = 0;
        for (qsizetype i = 0; i < lines.size() && wrong < 5; ++i)
            if (got[i] != lines[i]) {
                ++wrong;
                ADD_FAILURE() << "line " << i << ": " << got[i].toStdString() << " instead of "
                              << lines[i].toStdString();
            }
    }
}

// The faces the PDF uses are the system's Noto faces with some characters
// left out of their maps: the pages look exactly as before.
TEST(PdfFaces, DrawLikeTheSystemFaces) {
    auto draw = [](const QString& family, bool bold) {
        QImage image(900, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        QFont f(family);
        f.setPixelSize(36);
        f.setBold(bold);
        f.setStyleStrategy(QFont::PreferNoShaping);
        p.setFont(f);
        p.drawText(4, 44, QStringLiteral("青岚市询问人：女士月页A1001，（尾页）"));
        return image;
    };
    const std::pair<const char*, const char*> pairs[] = {{"宋体", "Noto Serif CJK SC"},
                                                         {"黑体", "Noto Sans CJK SC"}};
    for (const auto& [alias, system] : pairs)
        for (bool bold : {false, true}) {
            SCOPED_TRACE(std::string(alias) + (bold ? " bold" : ""));
            EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8(alias))).family(),
                      QString::fromUtf8(alias) == QStringLiteral("宋体")
                          ? QStringLiteral("Jyx Serif CJK SC")
                          : QStringLiteral("Jyx Sans CJK SC"));
            EXPECT_TRUE(draw(QString::fromUtf8(alias), bold) ==
                        draw(QString::fromUtf8(system), bold));
        }
}

} // namespace
