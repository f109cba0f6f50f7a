// The upload of one saved transcript to the record server ("上传"): what is
// read from the database on the GUI thread (a snapshot), and the work done on
// a worker thread with that snapshot alone — the transcript rendered to PDF,
// the PDF and the signature images sent over the file port, and the
// particulars posted to "uploadJyx". The record is marked as uploaded (on the
// GUI thread) only after both the files and the particulars reached the
// server; a retry replaces what an earlier attempt left there.
#pragma once

#include "app/AppContext.h"
#include "app/TranscriptRecord.h"
#include "net/ServerConventions.h"
#include "print/PrintFormat.h"

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Database;
class CHttpClient;

namespace records {

inline constexpr const char* kAlreadyUploaded = "该笔录已上传！";
inline constexpr const char* kUploaded = "上传成功！";
inline constexpr const char* kNeedNetwork = "请连接网络再操作！";

// A jyx_content row as stored: column name -> UTF-8 text, or the stored
// bytes of a blob column.
using StoredRow = std::map<std::string, std::string>;

// Everything the upload worker needs; read on the GUI thread.
struct UploadSnapshot {
    QString id;
    StoredRow row;
    TranscriptRecord record;
    QString headingTemplate;
    PrintFormat format; // the type's print format: page numbers, count, date, QR
    bool keepBlankLines = true;
    QString checkCode; // under the page numbers when print.conf asks for it
    SessionValues session;
    std::string programDir;
    std::string baseAddress; // the upload/download base address
    ServerSettings server;   // the time-outs of requests and transfers
};

// Whether the record may be uploaded: it exists and is not marked uploaded.
bool IsUploadable(Database& db, const QString& id);
// Reads the row `id` with everything the worker needs; nullopt when there
// is none (`error` says why when the read failed).
std::optional<UploadSnapshot> ReadUploadSnapshot(Database& db, const QString& id,
                                                 QString* error = nullptr);
// Marks the record uploaded; false when the write failed or found no row.
bool MarkUploaded(Database& db, const QString& id);

// "<answersfz>_<format>_<answername>"
std::string RecordFileStem(const StoredRow& row);
// "/jyx/" + stem + "_" + id + ".pdf": the PDF's name on the file port.
std::string RemotePdfName(const StoredRow& row, const std::string& id);
// "<program dir>/导出文档/<stem><id>.pdf": where the PDF is written.
std::string LocalPdfPath(const std::string& programDir, const StoredRow& row,
                         const std::string& id);
// id + "_sig.png", "_sig1.png", "_fig.png" with their blob columns.
std::vector<std::pair<std::string, std::string>> SignatureImageNames(const std::string& id);

// The "uploadJyx" form fields in the order they are sent: username, usersfz,
// unitname, userxm, jyxformat, answername, answersfz, starttime, endtime,
// strContent, strcase, jyx_id, token (timed), version; then "timeid" and
// every other particular of the record under the member names "downloadJyx"
// answers with, so a synchronised copy prints the same pages.
std::vector<std::pair<std::string, std::string>> UploadFields(const UploadSnapshot& s,
                                                              const std::string& timeText);
// True for an answer that parses as a JSON object whose "code" is "0".
bool UploadAccepted(const std::string& answer);

struct UploadOutcome {
    bool uploaded = false; // the server has the file and the particulars
    bool cancelled = false;
    QString message;      // what the officer is told when it failed
    QStringList warnings; // pictures that could not be drawn
};

// The steps of an upload, for the progress window.
enum class UploadStep { Render, SendPdf, SendImages, Post, Done };
using UploadProgress = std::function<void(UploadStep)>;

// The worker's part; touches neither the database nor a widget.
UploadOutcome RunUpload(const UploadSnapshot& s, const std::atomic<bool>* cancel,
                        const UploadProgress& progress = {});

} // namespace records
