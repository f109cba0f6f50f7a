/*
 * Reads a record's row, transcript, print format and settings into a snapshot on the GUI thread.
 * From that snapshot alone it then renders the transcript to a PDF, sends the PDF and any
 * signature pictures over the file port, and posts the particulars to uploadJyx. RunUpload checks
 * the cancel flag at each step and maps every failure to an UploadOutcome with a message. Marking
 * the row uploaded is left to MarkUploaded, which the caller runs after success. The naming
 * helpers fix where the PDF is written locally and what it is called on the server.
 */
#include "records/UploadJob.h"

#include "app/Clock.h"
#include "app/Database.h"
#include "net/FileTransfer.h"
#include "net/HttpClient.h"
#include "print/CheckCode.h"
#include "print/PdfTranscript.h"
#include "print/PrintJob.h"
#include "print/PrintLines.h"
#include "print/QrBmp.h"
#include "transcript/TranscriptStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <json/json.h>

#include <memory>

namespace records {

namespace {

const TableDef& C = schema::jyx_content;

// A missing column reads as empty, so an absent particular is sent as an empty field.
std::string Get(const StoredRow& row, const char* column) {
    auto it = row.find(column);
    return it == row.end() ? std::string() : it->second;
}

// The record's particulars beyond those the request names, under the member
// names of the "downloadJyx" answer (and a few more the answer may carry).
const std::pair<const char*, const char*> kParticulars[] = {
    {"persontype", "jyx_persontype"},
    {"birthday", "jyx_birthday"},
    {"sex", "jyx_sex"},
    {"age", "jyx_age"},
    {"questionname", "jyx_questionname"},
    {"questionsfz", "jyx_questionsfz"},
    {"recordname", "jyx_recordname"},
    {"recordsfz", "jyx_recordsfz"},
    {"telphone", "jyx_telphone"},
    {"times", "jyx_times"},
    {"station", "jyx_station"},
    {"education", "jyx_education"},
    {"zzmm", "jyx_zzmm"},
    {"workunit", "jyx_workunit"},
    {"job", "jyx_job"},
    {"birthaddress", "jyx_birthaddress"},
    {"nowaddress", "jyx_nowaddress"},
    {"questionjob", "jyx_questionjob"},
    {"prename", "jyx_prename"},
    {"chuhao", "jyx_chuhao"},
    {"people", "jyx_people"},
    {"askname2", "jyx_askname2"},
    {"asksfz2", "jyx_asksfz2"},
    {"jfperson", "jyx_jfperson"},
    {"jfaddress", "jyx_jfaddress"},
    {"jyxaddress", "jyx_jyxaddress"},
    {"country", "jyx_country"},
    {"sedate", "jyx_1"},
    {"zuiming", "jyx_2"},
    {"workyear", "jyx_workyear"},
    {"askjob2", "jyx_askjob2"},
    {"relation", "jyx_relation"},
    {"jyxtype", "jyx_3"},
};

// The heading template of the record's kind, read without touching the one
// the open editors share.
QString HeadingTemplateOf(Database& db, const QString& type, const QString& kind) {
    const TableDef& t = schema::jyx_type;
    CDBRecordSet set = db.query(
        "select * from jyx_type where jyxtype=? and jyxname=?",
        SqlArgs().col(t, "jyxtype", type.toStdString()).col(t, "jyxname", kind.toStdString()));
    // When the type and kind pair matches no row, any type with the same kind name is used.
    if (set.IsEof())
        set = db.query("select * from jyx_type where jyxname=?",
                       SqlArgs().col(t, "jyxname", kind.toStdString()));
    // The template is the third column of the matched row, or empty when no row matched.
    return set.IsEof() ? QString() : QString::fromStdString(ReadColumn(set, t, 2));
}

// The stored bytes of a picture blob without the zero byte the database
// keeps after the file's bytes.
std::string PictureBytes(const std::string& blob) {
    // Only one trailing zero byte is dropped, so a 5-byte blob ending in zero yields 4 bytes. An
    // empty blob stays empty.
    if (!blob.empty() && blob.back() == '\0')
        return blob.substr(0, blob.size() - 1);
    return blob;
}

// The outcome is neither uploaded nor cancelled, so the caller shows the message as a warning.
UploadOutcome Failed(const QString& message) {
    UploadOutcome o;
    o.message = message;
    return o;
}

UploadOutcome Cancelled() {
    UploadOutcome o;
    o.cancelled = true;
    o.message = QStringLiteral("上传已取消，笔录未标记为已上传。");
    return o;
}

// A cancelled transfer is reported as a cancel, and a lost connection gets the fixed connect
// message. Any other failure names the part and adds the transfer's failure text.
UploadOutcome TransferFailed(const TransferResult& r, const char* what) {
    if (r.status == TransferStatus::Cancelled)
        return Cancelled();
    if (r.status == TransferStatus::NoConnection)
        return Failed(QString::fromUtf8(kUploadConnectFailed));
    return Failed(QStringLiteral("上传失败！") + QString::fromUtf8(what) +
                  QString::fromStdString(TransferFailureText(r)));
}

// Returns false when the file cannot be opened or fewer bytes were written than given.
bool WriteFile(const QString& path, const std::string& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) &&
           f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace

bool IsUploadable(Database& db, const QString& id) {
    if (id.isEmpty())
        return false;
    CDBRecordSet set = db.query("select jyx_isupload from jyx_content where jyx_id=?",
                                SqlArgs().col(C, "jyx_id", id.toStdString()));
    // A missing row or a stored "1" means the record may not be uploaded. Any other value,
    // including empty, allows it.
    return !set.IsEof() && ReadText(set, 0, C.column("jyx_isupload").encoding) != "1";
}

std::optional<UploadSnapshot> ReadUploadSnapshot(Database& db, const QString& id, QString* error) {
    UploadSnapshot s;
    s.id = id;
    {
        // This record set is scoped to the block and destroyed before the transcript is loaded.
        CDBRecordSet set = db.query("select * from jyx_content where jyx_id=?",
                                    SqlArgs().col(C, "jyx_id", id.toStdString()));
        if (set.IsEof()) {
            if (error)
                *error = QString::fromStdString(db.lastError());
            return std::nullopt;
        }
        // Every schema column is copied under its name, blob columns included, so the worker later
        // finds the pictures in s.row.
        for (int i = 0; i < int(C.columns.size()); ++i)
            s.row[C.columns[std::size_t(i)].name] = ReadColumn(set, C, i);
    }
    if (!TranscriptStore(db, SaveContext{}).load(id, s.record)) {
        if (error)
            *error = QString::fromStdString(db.lastError());
        return std::nullopt;
    }
    s.session = Session();
    QString type = QString::fromStdString(Get(s.row, "jyx_3"));
    // The record's own type column wins. The session's transcript type is used only when that
    // column is empty.
    if (type.isEmpty())
        type = QString::fromStdString(s.session.transcriptType);
    s.headingTemplate = HeadingTemplateOf(db, type, s.record.kind);
    s.format = LoadPrintFormatForType(db, s.record.kind);
    // Blank-line keeping comes from the current print format, while the layout flags come from the
    // type's format.
    s.keepBlankLines = CurrentPrintFormat().isBlank == 1;
    s.programDir = ProgramDir();
    if (CheckCodeEnabled(QString::fromStdString(s.programDir)))
        s.checkCode = CheckCodeFor(db, id);
    s.baseAddress = UploadBaseAddress();
    s.server = ReadServerSettings(s.programDir);
    return s;
}

bool MarkUploaded(Database& db, const QString& id) {
    // A statement that succeeds but changes no row, such as for an id that no longer exists, still
    // returns false.
    return db.exec("update jyx_content set jyx_isupload=? where jyx_id=?",
                   SqlArgs().col(C, "jyx_isupload", "1").col(C, "jyx_id", id.toStdString())) &&
           db.changes() == 1;
}

std::string RecordFileStem(const StoredRow& row) {
    // Empty columns keep their separators, so a row with all three columns empty gives "__".
    return Get(row, "jyx_answersfz") + "_" + Get(row, "jyx_format") + "_" +
           Get(row, "jyx_answername");
}

std::string RemotePdfName(const StoredRow& row, const std::string& id) {
    return "/jyx/" + RecordFileStem(row) + "_" + id + ".pdf";
}

std::string LocalPdfPath(const std::string& programDir, const StoredRow& row,
                         const std::string& id) {
    // Unlike the remote name, the local name puts no underscore between the stem and the id.
    return programDir + "/导出文档/" + RecordFileStem(row) + id + ".pdf";
}

std::vector<std::pair<std::string, std::string>> SignatureImageNames(const std::string& id) {
    return {
        {id + "_sig.png", "jyx_sig"}, {id + "_sig1.png", "jyx_sig1"}, {id + "_fig.png", "jyx_fig"}};
}

std::vector<std::pair<std::string, std::string>> UploadFields(const UploadSnapshot& s,
                                                              const std::string& timeText) {
    const SessionValues& u = s.session;
    std::vector<std::pair<std::string, std::string>> f = {
        {"username", u.loginName},
        {"usersfz", u.accountIdNumber},
        {"unitname", u.unitName},
        {"userxm", u.officerName},
        {"jyxformat", Get(s.row, "jyx_format")},
        {"answername", Get(s.row, "jyx_answername")},
        {"answersfz", Get(s.row, "jyx_answersfz")},
        {"starttime", Get(s.row, "jyx_starttime")},
        {"endtime", Get(s.row, "jyx_endtime")},
        {"strContent", Get(s.row, "jyx_content")},
        {"strcase", Get(s.row, "jyx_casename")},
        {"jyx_id", s.id.toStdString()},
        {"token", TimedToken(u.accountIdNumber, timeText)},
        {"version", kClientVersion},
        {"timeid", timeText},
    };
    // The particulars follow the fixed fields in table order.
    for (const auto& [member, column] : kParticulars)
        f.emplace_back(member, Get(s.row, column));
    return f;
}

bool UploadAccepted(const std::string& answer) {
    if (answer.empty())
        return false;
    Json::CharReaderBuilder builder;
    // This limits the nesting depth. A deeper answer makes the reader throw, and the exception is
    // caught below.
    builder["stackLimit"] = 64;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(answer.data(), answer.data() + answer.size(), &root, &errors) ||
            !root.isObject())
            return false;
    } catch (const std::exception&) {
        return false; // an answer nested too deep
    }
    const Json::Value& code = root["code"];
    // A numeric 0 is not accepted; the code must be the string "0".
    return code.isString() && code.asString() == "0";
}

UploadOutcome RunUpload(const UploadSnapshot& s, const std::atomic<bool>* cancel,
                        const UploadProgress& progress) {
    // The step is reported first and cancel is checked after it, so a cancelled run has already
    // shown the step it stopped at.
    auto step = [&](UploadStep st) {
        if (progress)
            progress(st);
        return !(cancel && cancel->load());
    };
    const std::string host = UploadHost(s.baseAddress);
    if (host.empty())
        return Failed(QString::fromUtf8(kNeedNetwork));
    const std::string id = s.id.toStdString();
    // QTemporaryDir removes the directory, with the QR image and pictures in it, when scratch goes
    // out of scope on any return.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return Failed(QStringLiteral("上传失败！无法建立临时文件夹。"));

    // The transcript as a PDF, with this record's QR code (never a QR image
    // another transcript left in the program directory).
    if (!step(UploadStep::Render))
        return Cancelled();
    PdfTranscriptInput in;
    in.record = s.record;
    in.typeName = s.record.kind;
    in.unitName = QString::fromStdString(s.session.unitName);
    in.headingTemplate = s.headingTemplate;
    LineBreakOptions lb;
    // The body is always laid out in 仿宋 at size 16, whatever the print format says.
    lb.family = QStringLiteral("仿宋");
    lb.fontSize = 16;
    lb.indentCode = 0;
    lb.keepBlankLines = s.keepBlankLines;
    in.lines = LayOutPrintLines(s.record.text, lb);
    in.bodyFamily = lb.family;
    in.bodySize = lb.fontSize;
    in.lineDistance = s.format.distance;
    in.pageNumberPosition = s.format.pageNumPosition;
    in.countFlag = s.format.askTimes;
    in.dateFlag = s.format.nameTime;
    in.qrFlag = s.format.qr;
    in.today = CurrentClock().now().date();
    in.checkCode = s.checkCode;
    // A QR image is written only when the flag is exactly 1, and it is drawn from this record's
    // particulars.
    if (in.qrFlag == 1) {
        in.qrImagePath = scratch.filePath(QStringLiteral("2wm.bmp"));
        WriteQrBmp(in.qrImagePath,
                   QrText(ParticularsOf(s.record, s.id, in.unitName, s.record.kind)));
    }
    // The PDF is written to the program's export folder rather than the scratch directory, so it
    // remains after the upload.
    const std::string pdf = LocalPdfPath(s.programDir, s.row, id);
    QDir().mkpath(QFileInfo(QString::fromStdString(pdf)).path());
    const PdfWriteResult written =
        CPdfTranscript().WriteTranscript(QString::fromStdString(pdf), in);
    if (!written.ok)
        return Failed(QStringLiteral("上传失败！笔录PDF无法生成：") + written.message);

    FileTransferOptions o;
    o.account = s.session.accountIdNumber;
    o.connectTimeout = s.server.connectTimeout;
    o.timeout = s.server.totalTimeout;
    o.cancel = cancel;
    // The cancel flag also goes into the transfer options, so a cancel can stop a transfer already
    // under way.
    if (!step(UploadStep::SendPdf))
        return Cancelled();
    TransferResult sent = UploadFile(host, s.server.filePort, pdf, RemotePdfName(s.row, id), o);
    if (!sent.ok())
        return TransferFailed(sent, "笔录PDF未送达：");

    // The signature and fingerprint pictures, so a synchronisation brings
    // them back with the record.
    if (!step(UploadStep::SendImages))
        return Cancelled();
    // Pictures with an empty blob are skipped. Each other picture is written to scratch under its
    // remote name and sent under that name.
    for (const auto& [remote, column] : SignatureImageNames(id)) {
        const std::string bytes = PictureBytes(Get(s.row, column.c_str()));
        if (bytes.empty())
            continue;
        const QString local = scratch.filePath(QString::fromStdString(remote));
        if (!WriteFile(local, bytes))
            return Failed(QStringLiteral("上传失败！签名图片无法写入临时文件。"));
        sent = UploadFile(host, s.server.filePort, local.toStdString(), remote, o);
        if (!sent.ok())
            return TransferFailed(sent, "签名图片未送达：");
    }

    if (!step(UploadStep::Post))
        return Cancelled();
    CHttpClient client;
    for (const auto& [name, value] : UploadFields(s, CurrentTimeText()))
        client.AddParam(name, value);
    client.SetTimeouts(s.server.connectTimeout, s.server.totalTimeout);
    client.SetCancelFlag(cancel);
    const std::string answer = client.Post(s.baseAddress + "uploadJyx", false);
    // A cancel during the post is recognised by the client's failure kind, before the answer is
    // judged.
    if (client.LastFailure() == CHttpClient::Failure::Cancelled)
        return Cancelled();
    // An empty answer is reported differently from an answer the server sent but did not accept.
    if (!UploadAccepted(answer))
        return Failed(answer.empty()
                          ? QStringLiteral("上传失败！服务器没有回应，笔录未标记为已上传。")
                          : QStringLiteral("上传失败！服务器未接受笔录信息，笔录未标记为已上传。"));
    // The result of Done's cancel check is ignored, because the server has already accepted the
    // record.
    step(UploadStep::Done);
    UploadOutcome ok;
    ok.uploaded = true;
    // The rendering warnings are carried in the successful outcome.
    ok.warnings = written.warnings;
    return ok;
}

} // namespace records
