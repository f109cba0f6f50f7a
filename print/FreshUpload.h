// The print dialog's "上传": a transcript signed or changed after it was
// uploaded is made ready to be sent again. The PDF an earlier upload
// rendered ("导出文档/<ID number>_<type>_<name><id>.pdf", the upload's own
// name) is deleted, and an uploaded record loses its mark so the records
// browser's "上传" sends it afresh.
#pragma once

#include <QString>

class Database;

inline constexpr const char* kAskUploadAgain = "该笔录已上传，确定再次上传？";
inline constexpr const char* kUploadPrepared =
    "笔录已准备好上传，请在“我的笔录”中选中本笔录后点击“上传”。";
inline constexpr const char* kUploadNotSaved = "请先保存笔录，再上传。";
inline constexpr const char* kUploadPrepareFailed = "上传准备失败：";

struct UploadMark {
    bool found = false;    // the record exists
    bool uploaded = false; // jyx_isupload is '1'
    QString pdfPath;       // where the upload renders its PDF
};

UploadMark ReadUploadMark(Database& db, const QString& recordId, const QString& programDir);
// Deletes the PDF when it exists and clears the uploaded mark. False with
// `error` set when either failed.
bool PrepareFreshUpload(Database& db, const QString& recordId, const UploadMark& mark,
                        QString* error);
