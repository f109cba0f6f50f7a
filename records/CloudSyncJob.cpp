/*
 * Fetches the records the server holds that this database lacks, then inserts them. On the worker,
 * RunSync posts the form that DownloadFields builds from the local ids and parses the reply with
 * ParseDownloadAnswer. It then downloads each record's listed pictures and posts one SyncEvent per
 * record, with an Answer event before them and an End event after. On the receiving side,
 * InsertDownloaded takes the FetchedRecords and skips any id already present or marked with an
 * error. It writes each remaining row from DownloadedColumns, with its picture blobs and a version
 * entry, under its own savepoint inside one immediate transaction.
 */
#include "records/CloudSyncJob.h"

#include "app/AppContext.h"
#include "app/Clock.h"
#include "app/Database.h"
#include "app/TranscriptVersions.h"
#include "net/FileTransfer.h"
#include "net/HttpClient.h"
#include "records/UploadJob.h"

#include <json/json.h>

#include <algorithm>
#include <memory>

namespace records {

namespace {

const TableDef& C = schema::jyx_content;

// Turns every '-' into '/', so "a-b-c" becomes "a/b/c"; the start and end time columns are stored
// in this form.
std::string Dashes(std::string text) {
    std::replace(text.begin(), text.end(), '-', '/');
    return text;
}

} // namespace

// Reads jyx_id from every row in rowid order and decodes each one from the column's storage
// encoding; this is the id list that DownloadFields sends as jyxidlist.
std::vector<std::string> LocalRecordIds(Database& db) {
    std::vector<std::string> ids;
    for (CDBRecordSet set = db.query("select jyx_id from jyx_content order by rowid"); !set.IsEof();
         set.MoveNext())
        ids.push_back(ReadText(set, 0, C.column("jyx_id").encoding));
    return ids;
}

// Puts a comma after each id, so {"a","b"} gives "a,b," and no ids give an empty string.
std::string IdList(const std::vector<std::string>& ids) {
    std::string list;
    for (const std::string& id : ids)
        list += id + ",";
    return list;
}

// The token and timeid both come from the same timeText, so one call always sends a matching pair.
std::vector<std::pair<std::string, std::string>> DownloadFields(const SessionValues& session,
                                                                const std::vector<std::string>& ids,
                                                                const std::string& timeText) {
    return {
        {"username", session.loginName},
        {"usersfz", session.accountIdNumber},
        {"jyxidlist", IdList(ids)},
        {"token", TimedToken(session.accountIdNumber, timeText)},
        {"timeid", timeText},
        {"version", kClientVersion},
    };
}

std::string DownloadedRecord::id() const {
    return get("jyxid");
}

// A missing member reads as empty, just like a member that was present but not text; has() tells
// the two apart.
std::string DownloadedRecord::get(const std::string& member) const {
    auto it = members.find(member);
    return it == members.end() ? std::string() : it->second;
}

// Returns nullopt for empty text, malformed JSON, a nesting overflow or a non-object root. A
// missing or non-array "data" gives an answer with its code and no records.
std::optional<DownloadAnswer> ParseDownloadAnswer(const std::string& answer) {
    if (answer.empty())
        return std::nullopt;
    Json::CharReaderBuilder builder;
    // Deeper nesting makes the reader throw, and the catch below turns that into nullopt instead
    // of unbounded recursion.
    builder["stackLimit"] = 64;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(answer.data(), answer.data() + answer.size(), &root, &errors) ||
            !root.isObject())
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt; // nested too deep
    }
    DownloadAnswer a;
    const Json::Value& code = root["code"];
    // The code may come as a string or an integer: "0" and 0 both become "0", which is the value
    // RunSync compares against; any other type becomes empty.
    a.code = code.isString()     ? code.asString()
             : code.isIntegral() ? std::to_string(code.asInt64())
                                 : "";
    const Json::Value& data = root["data"];
    if (!data.isArray())
        return a;
    // Entries that are not objects are skipped, so there can be fewer records than array items;
    // number, bool or null members are kept as empty strings.
    for (const Json::Value& item : data) {
        if (!item.isObject())
            continue;
        DownloadedRecord r;
        for (const std::string& name : item.getMemberNames()) {
            const Json::Value& v = item[name];
            r.members[name] = v.isString() ? v.asString() : std::string();
        }
        a.records.push_back(std::move(r));
    }
    return a;
}

// The kind is the text between the last '_' and a four-character extension, so "<id>_sig.png"
// gives "sig". It must equal one comma-separated item exactly: "sig,fig" lists it, while "sigx"
// does not.
bool PictureListed(const DownloadedRecord& r, const std::string& name) {
    if (!r.has("pictures"))
        return true; // a server that does not say: ask for every picture
    const std::string kind = name.substr(name.rfind('_') + 1, name.size() - name.rfind('_') - 5);
    const std::string list = r.get("pictures");
    // Because the bound is from <= size, an empty list or a trailing comma still yields one final
    // empty item, and that item matches only an empty kind.
    for (std::size_t from = 0; from <= list.size();) {
        std::size_t comma = list.find(',', from);
        if (comma == std::string::npos)
            comma = list.size();
        if (list.compare(from, comma - from, kind) == 0)
            return true;
        from = comma + 1;
    }
    return false;
}

// Rejects empty ids, "." and "..", ids longer than 200 bytes, and any id containing a slash, a
// backslash or a control byte. The id becomes part of a file path under programDir and a row key.
bool UsableRecordId(const std::string& id) {
    if (id.empty() || id == "." || id == ".." || id.size() > 200)
        return false;
    return std::none_of(id.begin(), id.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}

// Members the server omits read as empty. jyx_image and jyx_headpic start empty because InsertOne
// writes the picture blobs afterwards. jyx_isupload is "1", which the record list shows as
// uploaded.
std::vector<std::pair<std::string, std::string>> DownloadedColumns(const DownloadedRecord& r) {
    // Tells an absent member from an empty one: an empty workyear stays empty, while an absent one
    // becomes a single space.
    auto either = [&](const char* member, std::string fallback) {
        return r.has(member) ? r.get(member) : fallback;
    };
    std::vector<std::pair<std::string, std::string>> c = {
        {"jyx_id", r.id()},
        {"jyx_persontype", r.get("persontype")},
        {"jyx_starttime", Dashes(r.get("starttime"))},
        {"jyx_endtime", Dashes(r.get("endtime"))},
        {"jyx_content", r.get("strContent")},
        {"jyx_sex", r.get("sex")},
        {"jyx_birthday", r.get("birthday")},
        {"jyx_answername", r.get("answername")},
        {"jyx_age", r.get("age")},
        {"jyx_answersfz", r.get("answersfz")},
        {"jyx_questionname", r.get("questionname")},
        {"jyx_questionsfz", r.get("questionsfz")},
        {"jyx_recordname", r.get("recordname")},
        {"jyx_recordsfz", r.get("recordsfz")},
        {"jyx_telphone", r.get("telphone")},
        {"jyx_times", r.get("times")},
        {"jyx_image", ""},
        {"jyx_casename", r.get("strcase")},
        {"jyx_station", r.get("station")},
        {"jyx_education", r.get("education")},
        {"jyx_zzmm", r.get("zzmm")},
        {"jyx_workyear", either("workyear", " ")},
        {"jyx_country", r.get("country")},
        // The interviewee's work unit when the server has it; the uploading
        // officer's unit ("unitname") only from servers that never had it.
        {"jyx_workunit", either("workunit", r.get("unitname"))},
        {"jyx_job", r.get("job")},
        {"jyx_birthaddress", r.get("birthaddress")},
        {"jyx_nowaddress", r.get("nowaddress")},
        {"jyx_format", r.get("jyxformat")},
        {"jyx_headpic", ""},
        {"jyx_questionjob", r.get("questionjob")},
        {"jyx_prename", r.get("prename")},
        {"jyx_chuhao", r.get("chuhao")},
        {"jyx_people", r.get("people")},
        {"jyx_askname2", r.get("askname2")},
        {"jyx_asksfz2", r.get("asksfz2")},
        {"jyx_askjob2", r.get("askjob2")},
        {"jyx_jfperson", r.get("jfperson")},
        {"jyx_jfaddress", r.get("jfaddress")},
        {"jyx_jyxaddress", r.get("jyxaddress")},
        {"jyx_isupload", "1"},
        {"jyx_1", r.get("sedate")},
        {"jyx_2", r.get("zuiming")},
    };
    // These two columns are part of the insert only when the server sends the member.
    if (r.has("relation"))
        c.emplace_back("jyx_relation", r.get("relation"));
    if (r.has("jyxtype"))
        c.emplace_back("jyx_3", r.get("jyxtype"));
    return c;
}

namespace {

// One record inside the open transaction, undone whole when a step fails.
InsertResult InsertOne(Database& db, const FetchedRecord& f, std::string* error) {
    // Refused covers an unusable id and a record whose picture download failed; both are checked
    // before any write.
    const std::string id = f.record.id();
    if (!UsableRecordId(id) || !f.error.isEmpty())
        return InsertResult::Refused;
    {
        CDBRecordSet here =
            db.query("select 1 from jyx_content where jyx_id=?", SqlArgs().col(C, "jyx_id", id));
        if (!here.IsEof())
            return InsertResult::AlreadyHere;
    }
    // This savepoint nests inside InsertDownloaded's transaction. Rolling back to it drops this
    // record's row, blobs and version entry, while earlier records stay.
    if (!db.exec("savepoint record"))
        return InsertResult::Failed;
    // The downloaded transcript starts (or, after a delete here, continues)
    // its version chain, so it is never taken for one written outside.
    TranscriptVersions versions(db);
    // The chain state is captured before the insert so that recordSave can tell a new chain from
    // one continuing after a delete.
    const TranscriptVersions::Before before = versions.before(QString::fromStdString(id));
    bool ok = db.insert(C, DownloadedColumns(f.record));
    for (const auto& [column, path] : f.pictures) {
        // Once a step has failed, the remaining pictures are not read. An empty blob (an
        // unreadable or empty file) is skipped without failing the record.
        const std::string blob = ok ? BlobFromFile(path) : std::string();
        if (!blob.empty())
            ok = db.update(C, {{column, blob}}, {{"jyx_id", id}});
    }
    if (ok) {
        const SessionValues& s = Session();
        ok = versions.recordSave(
            before, QString::fromStdString(id),
            QString::fromStdString(s.officerName.empty() ? s.loginName : s.officerName),
            CurrentClock().now());
    }
    if (!ok) {
        // The shared error keeps only the latest failure; a later failing record overwrites it.
        if (error)
            *error = db.lastError();
        db.exec("rollback to record");
    }
    // Release runs after a rollback too, because rolling back to a savepoint leaves it open;
    // releasing it lets the next record reuse the name.
    db.exec("release record");
    return ok ? InsertResult::Inserted : InsertResult::Failed;
}

} // namespace

std::vector<InsertResult> InsertDownloaded(Database& db,
                                           const std::vector<const FetchedRecord*>& records,
                                           std::string* error) {
    // Every record reports Failed when the transaction cannot begin.
    std::vector<InsertResult> results(records.size(), InsertResult::Failed);
    // Begin immediate takes the write lock at the start, so a busy database fails the whole batch
    // here rather than partway through.
    if (!db.exec("begin immediate")) {
        if (error)
            *error = db.lastError();
        return results;
    }
    for (std::size_t i = 0; i < records.size(); ++i)
        results[i] = InsertOne(db, *records[i], error);
    // When the commit fails, nothing was written, so each Inserted becomes Failed; AlreadyHere and
    // Refused keep their values.
    if (!db.exec("commit")) {
        if (error)
            *error = db.lastError();
        db.exec("rollback");
        for (InsertResult& r : results)
            if (r == InsertResult::Inserted)
                r = InsertResult::Failed;
    }
    return results;
}

InsertResult InsertDownloaded(Database& db, const FetchedRecord& f, std::string* error) {
    // A one-element batch in its own transaction.
    return InsertDownloaded(db, std::vector<const FetchedRecord*>{&f}, error).front();
}

// Every path ends with exactly one End event, whether cancelled or not. A failure posts an Answer
// event with failed set just before it.
void RunSync(const SyncRequest& q, const std::atomic<bool>* cancel,
             const std::function<void(SyncEvent)>& post) {
    auto cancelled = [&] { return cancel && cancel->load(); };
    auto end = [&](bool wasCancelled) {
        SyncEvent e;
        e.kind = SyncEvent::End;
        e.cancelled = wasCancelled;
        post(std::move(e));
    };
    auto failed = [&](const QString& message) {
        SyncEvent e;
        e.kind = SyncEvent::Answer;
        e.failed = true;
        e.message = message;
        post(std::move(e));
        end(false);
    };

    CHttpClient client;
    for (const auto& [name, value] : DownloadFields(q.session, q.localIds, CurrentTimeText()))
        client.AddParam(name, value);
    client.SetTimeouts(q.server.connectTimeout, q.server.totalTimeout);
    client.SetCancelFlag(cancel);
    // An empty base address sends nothing and yields empty text, which is then reported as no
    // reply.
    const std::string text =
        q.baseAddress.empty() ? std::string() : client.Post(q.baseAddress + "downloadJyx", false);
    // Cancellation is checked before empty text so that a cancelled request ends quietly instead
    // of being reported as a failure.
    if (client.LastFailure() == CHttpClient::Failure::Cancelled)
        return end(true);
    if (text.empty())
        return failed(QStringLiteral("同步失败！服务器没有回应，请稍后再试。"));
    const auto answer = ParseDownloadAnswer(text);
    if (!answer)
        return failed(QStringLiteral("同步失败！服务器的回答无法识别。"));

    // The head event is posted even when the code is not "0", so the receiver learns the refusing
    // code; count is the number of parsed records.
    SyncEvent head;
    head.kind = SyncEvent::Answer;
    head.code = answer->code;
    head.count = int(answer->records.size());
    post(head);
    if (answer->code != "0") {
        end(false);
        return;
    }

    FileTransferOptions o;
    o.account = q.session.accountIdNumber;
    o.connectTimeout = q.server.connectTimeout;
    o.timeout = q.server.totalTimeout;
    o.cancel = cancel;
    // Pictures come from the host that UploadHost derives from baseAddress, on the file port,
    // rather than through the HTTP client.
    const std::string host = UploadHost(q.baseAddress);
    for (std::size_t i = 0; i < answer->records.size(); ++i) {
        if (cancelled())
            return end(true);
        SyncEvent e;
        e.kind = SyncEvent::Record;
        e.fetched.index = int(i);
        e.fetched.record = answer->records[i];
        const std::string id = e.fetched.record.id();
        // An unusable id still produces a Record event, carrying an error so that InsertOne
        // refuses it, and no file is fetched under that id.
        if (!UsableRecordId(id)) {
            e.fetched.error = QStringLiteral("笔录编号无效");
        } else {
            for (const auto& [name, column] : SignatureImageNames(id)) {
                if (!PictureListed(e.fetched.record, name))
                    continue;
                const std::string local = q.programDir + "/" + name;
                const TransferResult r = DownloadFile(host, q.server.filePort, local, name, o);
                if (r.status == TransferStatus::Cancelled)
                    return end(true);
                // NotFound is not an error, so the record goes in without that picture. Any other
                // failure stops this record's pictures and marks it, leaving it for a later sync.
                if (r.ok())
                    e.fetched.pictures.emplace_back(column, local);
                else if (r.status != TransferStatus::NotFound) {
                    e.fetched.error = QString::fromStdString(TransferFailureText(r));
                    break;
                }
            }
        }
        post(std::move(e));
    }
    end(false);
}

} // namespace records
