#include "print/SignatureFiles.h"

#include "app/AppContext.h"
#include "app/Clock.h"
#include "app/Database.h"
#include "app/TranscriptVersions.h"

#include <QFile>

namespace {
// File suffix and blob column, in the order of SignatureImagePaths.
struct Image {
    const char* suffix;
    const char* column;
};
const Image kImages[] = {
    {"_sig.png", "jyx_sig"}, {"_sig1.png", "jyx_sig1"}, {"_fig.png", "jyx_fig"}};

// The three image blobs of the record, in the order of kImages.
std::vector<std::string> StoredImages(Database& db, const QString& recordId) {
    std::vector<std::string> blobs(3);
    CDBRecordSet set =
        db.query("select jyx_sig,jyx_sig1,jyx_fig from jyx_content where jyx_id=?",
                 SqlArgs().col(schema::jyx_content, "jyx_id", recordId.toStdString()));
    for (int i = 0; i < 3 && !set.IsEof(); ++i)
        blobs[std::size_t(i)] = ReadText(set, i, ColumnEncoding::Blob);
    return blobs;
}

const char* kNoRecord = "数据库中没有这份笔录。";

bool RecordExists(Database& db, const QString& recordId) {
    return !db.query("select jyx_id from jyx_content where jyx_id=?",
                     SqlArgs().col(schema::jyx_content, "jyx_id", recordId.toStdString()))
                .IsEof();
}

QString SealingOfficer() {
    const SessionValues& s = Session();
    return QString::fromStdString(s.officerName.empty() ? s.loginName : s.officerName);
}
} // namespace

QStringList SignatureImagePaths(const QString& dir, const QString& idNumber) {
    QStringList paths;
    for (const Image& image : kImages)
        paths << dir + u'/' + idNumber + QString::fromUtf8(image.suffix);
    return paths;
}

int RestoreSignatureImages(Database& db, const QString& recordId, const QString& dir,
                           const QString& idNumber) {
    if (recordId.isEmpty() || idNumber.isEmpty())
        return 0;
    CDBRecordSet set =
        db.query("select * from jyx_content where jyx_id=?",
                 SqlArgs().col(schema::jyx_content, "jyx_id", recordId.toStdString()));
    if (set.IsEof())
        return 0;
    const QStringList paths = SignatureImagePaths(dir, idNumber);
    int written = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string blob = ReadColumn(set, schema::jyx_content, kImages[i].column);
        if (!blob.empty() && WriteBlobToFile(paths[i].toStdString(), blob))
            ++written;
    }
    return written;
}

bool StoreSignatureImages(Database& db, const QString& recordId, const QString& dir,
                          const QString& idNumber, QString* error) {
    if (recordId.isEmpty() || idNumber.isEmpty())
        return true;
    const QStringList paths = SignatureImagePaths(dir, idNumber);
    // The images and the seal they make are written together or not at all.
    const bool transaction = db.exec("begin");
    TranscriptVersions versions(db);
    const TranscriptVersions::Before before = versions.before(recordId);
    const std::vector<std::string> stored = StoredImages(db, recordId);
    bool ok = true;
    int signedNow = 0;
    for (int i = 0; i < 3 && ok; ++i) {
        if (!QFile::exists(paths[i]))
            continue;
        const std::string blob = BlobFromFile(paths[i].toStdString());
        // A file restored for printing holds the stored bytes, trailing zero
        // and all: it is the same picture, not a new signature, and storing
        // it again would only grow the blob by a zero each time.
        const std::string_view file(blob.data(), blob.empty() ? 0 : blob.size() - 1);
        if (blob.empty() || blob == stored[std::size_t(i)] || file == stored[std::size_t(i)])
            continue;
        ok = db.update(schema::jyx_content, {{kImages[i].column, blob}},
                       {{"jyx_id", recordId.toStdString()}});
        ++signedNow;
    }
    if (ok && signedNow > 0 && !RecordExists(db, recordId)) {
        ok = false;
        if (error)
            *error = QString::fromUtf8(kNoRecord);
    } else if (ok && signedNow > 0) {
        ok = versions.recordSeal(before, recordId, SealingOfficer(), CurrentClock().now());
    }
    // The reason, before the rollback's own result replaces it.
    if (!ok && error && error->isEmpty())
        *error = QString::fromStdString(db.lastError());
    if (transaction)
        ok = db.exec(ok ? "commit" : "rollback") && ok;
    return ok;
}

void DeleteSignatureImages(const QString& dir, const QString& idNumber) {
    if (idNumber.isEmpty())
        return;
    for (const QString& path : SignatureImagePaths(dir, idNumber))
        QFile::remove(path);
}
