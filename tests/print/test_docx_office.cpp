// The Word export as a word processor lays it out: LibreOffice converts the
// .docx to PDF, and each page must hold what the program's own PDF of the
// same transcript holds, on as many pages.
#include "PdfText.h"
#include "PrintTestSupport.h"

#include "print/DocxExport.h"
#include "print/PdfExport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString office() {
    for (const char* name : {"soffice", "libreoffice"})
        if (QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
            !path.isEmpty())
            return path;
    return {};
}

// A page's lines without blanks: LibreOffice widens the gap between Chinese
// and Latin characters (its .docx import ignores w:autoSpaceDE), which
// pdftotext reads as a blank. Every other character and every line break
// must be the same.
QStringList linesWithoutBlanks(const QString& page) {
    QStringList lines = page.split(u'\n');
    for (QString& line : lines)
        line.remove(u' ');
    return lines;
}

// Transcripts of two and of five pages, with long digit runs (ID numbers,
// telephone numbers) in the text.
QString transcript(int pairs) {
    QString text = QStringLiteral("问：你的身份证号码和电话？\r\n"
                                  "答：身份证号码110101199001011234，电话13800000000，"
                                  "另一部电话13912345678。\r\n");
    return text + QuestionsAndAnswers(pairs);
}

TEST(DocxInOffice, SamePagesAndTextAsThePdf) {
    const QString soffice = office();
    if (soffice.isEmpty() || !HavePdfToText())
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<const char*, int> cases[] = {{"two", 9}, {"five", 39}};
    QStringList documents;
    std::vector<DocumentLayout> layouts;
    for (const auto& [name, pairs] : cases) {
        layouts.push_back(LayOutDocument(SampleDocument(transcript(pairs))));
        const QString base = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(WritePdf(base + ".pdf", layouts.back()));
        ASSERT_TRUE(WriteDocx(base + ".docx", layouts.back()));
        documents << base + ".docx";
    }
    ASSERT_EQ(layouts[0].pages.size(), 2u);
    ASSERT_EQ(layouts[1].pages.size(), 5u);

    QProcess lo;
    lo.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("-env:UserInstallation=") +
                         QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                     QStringLiteral("--headless"),
                     QStringLiteral("--convert-to"),
                     QStringLiteral("pdf"),
                     QStringLiteral("--outdir"),
                     dir.filePath("office")};
    lo.start(soffice, args + documents);
    ASSERT_TRUE(lo.waitForFinished(300000)) << "LibreOffice did not finish";
    ASSERT_EQ(lo.exitCode(), 0) << lo.readAll().toStdString();

    for (std::size_t d = 0; d < layouts.size(); ++d) {
        const QString name = QString::fromLatin1(cases[d].first);
        SCOPED_TRACE(name.toStdString());
        const QStringList ours = PdfPageTexts(dir.filePath(name + ".pdf"));
        const QStringList office = PdfPageTexts(dir.filePath("office/" + name + ".pdf"));
        ASSERT_EQ(ours.size(), qsizetype(layouts[d].pages.size()));
        ASSERT_EQ(office.size(), ours.size());
        for (qsizetype p = 0; p < ours.size(); ++p) {
            // The document writes the page mark as Word typed it.
            const PageLayout& page = layouts[d].pages[std::size_t(p)];
            QString want = ours[p];
            if (!page.mark.isEmpty())
                want.replace(page.mark, DocxMark(page));
            EXPECT_EQ(linesWithoutBlanks(office[p]), linesWithoutBlanks(want)) << "page " << p + 1;
        }
    }
}

} // namespace
