/*
 * Extracts the plain text of Word letters for reading aloud. For a .docx, libzip opens the archive
 * and word/document.xml is read whole, within a size cap. QXmlStreamReader then collects the
 * paragraph text of that part. A .doc goes through the external converter with a timeout.
 * ReadLetterText dispatches on the file extension, and every path returns a LetterFileText whose
 * error holds the message for the user when ok is false.
 */
#include "print/LetterFile.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace {

LetterFileText Failed(const QString& error) {
    return {false, {}, error};
}

// Deleters for unique_ptr: zip_discard closes the read-only archive without writing anything, and
// zip_fclose closes one entry.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// word/document.xml of a .docx, at most kMaxLetterDocumentBytes.
bool ReadDocumentPart(const QString& path, QByteArray& xml, QString& error) {
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!archive) {
        error = QStringLiteral("不是有效的 Word 文档（.docx）。");
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be known before the buffer is allocated; a missing entry and a missing size
    // both count as a document without a body.
    if (zip_stat(archive.get(), "word/document.xml", 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE)) {
        error = QStringLiteral("文档中没有正文。");
        return false;
    }
    // The cap is checked before the resize, so a huge declared size never gets allocated.
    if (stat.size > zip_uint64_t(kMaxLetterDocumentBytes)) {
        error = QStringLiteral("文档过大，无法读取。");
        return false;
    }
    // Declared after archive, so it is destroyed first and the entry is closed before the archive
    // is discarded.
    std::unique_ptr<zip_file_t, ZipFileCloser> part(
        zip_fopen(archive.get(), "word/document.xml", 0));
    if (!part) {
        error = QStringLiteral("文档的正文无法读取。");
        return false;
    }
    xml.resize(qsizetype(stat.size));
    const zip_int64_t got = zip_fread(part.get(), xml.data(), stat.size);
    // A short read counts as a failure as well as an error, so a partial XML part is never parsed.
    if (got < 0 || zip_uint64_t(got) != stat.size) {
        error = QStringLiteral("文档的正文无法读取。");
        return false;
    }
    return true;
}

} // namespace

LetterFileKind LetterFileKindOf(const QString& path) {
    // The suffix after the last dot, lower-cased, so "a.DOCX" is Docx.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("docx"))
        return LetterFileKind::Docx;
    if (suffix == QStringLiteral("doc"))
        return LetterFileKind::Doc;
    return LetterFileKind::Other;
}

LetterFileText DocxXmlText(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    QStringList paragraphs;
    // Paragraphs nest (a text box inside a paragraph): the outer one goes on
    // after the inner one ends.
    QStringList open;
    // A counter rather than a flag, because skipped elements can nest (a del holding delText), and
    // only the outermost one's end resumes collecting.
    int skipDepth = 0; // inside deleted text, a field code or a fallback copy
    auto skipped = [](QStringView name) {
        return name == u"del" || name == u"delText" || name == u"instrText" || name == u"Fallback";
    };
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Elements outside the WordprocessingML namespaces (strict or transitional) get an empty
        // name and match nothing. Fallback matches in any namespace, so its copy of the content is
        // skipped.
        const QStringView uri = reader.namespaceUri();
        // Only WordprocessingML text: DrawingML has paragraphs and runs of its own.
        const QStringView name = uri.endsWith(u"wordprocessingml/2006/main") ||
                                         uri.endsWith(u"wordprocessingml/main") ||
                                         reader.name() == u"Fallback"
                                     ? reader.name()
                                     : QStringView();
        // Skipped elements are checked first so their depth stays balanced. Text outside any
        // paragraph is ignored. readElementText consumes up to the end of w:t, so that end tag
        // never reaches the EndElement branch.
        if (token == QXmlStreamReader::StartElement) {
            if (skipped(name))
                ++skipDepth;
            else if (skipDepth > 0)
                continue;
            else if (name == u"p")
                open << QString();
            else if (open.isEmpty())
                continue;
            else if (name == u"t")
                open.last() += reader.readElementText();
            else if (name == u"tab")
                open.last() += u'\t';
            else if (name == u"br" || name == u"cr")
                open.last() += u'\n';
        } else if (token == QXmlStreamReader::EndElement) {
            // A paragraph's end pops the innermost open paragraph, so a text box's paragraph comes
            // out before the one holding it. For outer "A", inner "B", then outer "C", the result
            // is "B" and then "AC".
            if (skipped(name))
                --skipDepth;
            else if (skipDepth == 0 && name == u"p" && !open.isEmpty())
                paragraphs << open.takeLast();
        }
    }
    // Malformed XML fails the whole read, even when some text was gathered.
    if (reader.hasError())
        return Failed(QStringLiteral("文档的正文已损坏。"));
    // trimmed drops the line breaks of leading and trailing empty paragraphs.
    return {true, paragraphs.join(u'\n').trimmed(), {}};
}

LetterFileText DocxText(const QString& path) {
    QByteArray xml;
    QString error;
    if (!ReadDocumentPart(path, xml, error))
        return Failed(error);
    return DocxXmlText(xml);
}

// findExecutable searches the PATH.
bool DocConverterInstalled() {
    return !QStandardPaths::findExecutable(QString::fromUtf8(kDocConverter)).isEmpty();
}

LetterFileText DocText(const QString& path, int timeoutMs) {
    // The check comes first, so the user learns that the converter is missing rather than that it
    // failed.
    if (!DocConverterInstalled())
        return Failed(QStringLiteral("未安装 catdoc，无法读取 .doc 文档的文字。"));
    QProcess converter;
    // -d utf-8: the output encoding; -w: one line per paragraph.
    converter.start(QString::fromUtf8(kDocConverter),
                    {QStringLiteral("-d"), QStringLiteral("utf-8"), QStringLiteral("-w"), path});
    if (!converter.waitForStarted(timeoutMs))
        return Failed(QStringLiteral("catdoc 无法启动。"));
    // The timeout applies separately to starting and to finishing. On timeout the process is
    // killed and then waited for up to one second more.
    if (!converter.waitForFinished(timeoutMs)) {
        converter.kill();
        converter.waitForFinished(1000);
        return Failed(QStringLiteral("读取 .doc 文档超时。"));
    }
    // A crash or a nonzero exit code is reported as an invalid .doc.
    if (converter.exitStatus() != QProcess::NormalExit || converter.exitCode() != 0)
        return Failed(QStringLiteral("不是有效的 Word 文档（.doc）。"));
    QString text = QString::fromUtf8(converter.readAllStandardOutput());
    // The cap counts QString (UTF-16) units, not bytes.
    if (text.size() > kMaxLetterTextChars)
        text.truncate(qsizetype(kMaxLetterTextChars));
    return {true, text.trimmed(), {}};
}

LetterFileText ReadLetterText(const QString& path) {
    // Only Docx and Doc return here; Other falls through to the error below.
    switch (LetterFileKindOf(path)) {
    case LetterFileKind::Docx:
        return DocxText(path);
    case LetterFileKind::Doc:
        return DocText(path);
    case LetterFileKind::Other:
        break;
    }
    return Failed(QStringLiteral("不是 Word 文档。"));
}
