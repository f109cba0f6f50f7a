/*
 * Reads what an upload would find for a record and resets it so it can be sent again.
 * PrepareFreshUpload acts on the UploadMark that ReadUploadMark produced, so it uses the PDF path
 * and uploaded flag as they were read. The PDF is deleted before the flag is cleared, so a failed
 * deletion leaves the record marked as uploaded.
 */
#include "print/FreshUpload.h"

#include "app/Database.h"
#include "print/PrintJob.h"

#include <QDir>
#include <QFile>

UploadMark ReadUploadMark(Database& db, const QString& recordId, const QString& programDir) {
    UploadMark mark;
    const auto& c = schema::jyx_content;
    CDBRecordSet set = db.query("select * from jyx_content where jyx_id=?",
                                SqlArgs().col(c, "jyx_id", recordId.toStdString()));
    // An empty ID or a missing row returns found as false with no PDF path.
    if (recordId.isEmpty() || set.IsEof())
        return mark;
    auto value = [&](const char* column) {
        return QString::fromStdString(ReadColumn(set, c, column));
    };
    mark.found = true;
    mark.uploaded = value("jyx_isupload") == QStringLiteral("1");
    // The name joins ID number, type and name with underscores, then the record ID, inside the
    // export folder of the program directory.
    mark.pdfPath = QDir(programDir)
                       .filePath(QString::fromUtf8(print_text::kExportDir) + u'/' +
                                 value("jyx_answersfz") + u'_' + value("jyx_format") + u'_' +
                                 value("jyx_answername") + recordId + QStringLiteral(".pdf"));
    return mark;
}

bool PrepareFreshUpload(Database& db, const QString& recordId, const UploadMark& mark,
                        QString* error) {
    QFile pdf(mark.pdfPath);
    if (pdf.exists() && !pdf.remove()) {
        if (error)
            *error = mark.pdfPath + u'\n' + pdf.errorString();
        return false;
    }
    // A record that is not marked as uploaded only needs the PDF gone.
    if (!mark.uploaded)
        return true;
    const auto& c = schema::jyx_content;
    if (!db.exec("update jyx_content set jyx_isupload=? where jyx_id=?",
                 SqlArgs().col(c, "jyx_isupload", "0").col(c, "jyx_id", recordId.toStdString())) ||
        db.changes() != 1) {
        // Exactly one changed row counts as success; zero rows, as when the record has gone, fails
        // too.
        if (error)
            *error = QString::fromStdString(db.lastError());
        return false;
    }
    return true;
}
