// Cloud synchronisation ("数据云同步"): the current user's records that the
// record server has and this database lacks come down ("downloadJyx"), each
// with its signature and fingerprint pictures from the file port.
//
// The request and the transfers run on a worker thread; every record it
// fetched reaches the GUI thread, which inserts it (row and pictures in one
// transaction). A record whose id is already here is never inserted again
// nor overwritten; a record whose pictures could not be fetched is left for
// the next synchronisation rather than inserted without them.
#pragma once

#include "app/AppContext.h"
#include "net/ServerConventions.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Database;

namespace records {

inline constexpr const char* kSyncFailed = "更新失败，请联系管理员(13100000000)！";
inline constexpr const char* kUpToDate = "已是最新数据！";
inline constexpr const char* kSyncDone = "数据更新完毕！";

// The ids of every local record, in table order.
std::vector<std::string> LocalRecordIds(Database& db);
// Each id followed by "," (empty for no ids).
std::string IdList(const std::vector<std::string>& ids);
// The "downloadJyx" form fields in order: username, usersfz, jyxidlist,
// token (timed), timeid, version.
std::vector<std::pair<std::string, std::string>> DownloadFields(const SessionValues& session,
                                                                const std::vector<std::string>& ids,
                                                                const std::string& timeText);

// One record of the answer: its members as text (non-text members read as "").
struct DownloadedRecord {
    std::map<std::string, std::string> members;
    std::string id() const;
    bool has(const std::string& member) const { return members.count(member) > 0; }
    std::string get(const std::string& member) const;
};

struct DownloadAnswer {
    std::string code;
    std::vector<DownloadedRecord> records;
};
// nullopt for an empty answer or one that is not a JSON object.
std::optional<DownloadAnswer> ParseDownloadAnswer(const std::string& answer);

// Whether the picture file `name` ("<id>_sig.png", ...) is to be fetched: the
// answer's "pictures" member lists the kinds the server holds ("sig,fig");
// without it, every picture is asked for.
bool PictureListed(const DownloadedRecord& r, const std::string& name);
// An id that can name files in the program directory and a row.
bool UsableRecordId(const std::string& id);
// The jyx_content columns of a downloaded record (UTF-8 values; the
// database stores each in its column's encoding).
std::vector<std::pair<std::string, std::string>> DownloadedColumns(const DownloadedRecord& r);

// A fetched record on its way to the database.
struct FetchedRecord {
    int index = 0;
    DownloadedRecord record;
    // The picture files fetched into the program directory, by blob column.
    std::vector<std::pair<std::string, std::string>> pictures;
    QString error; // why the record is not to be inserted (pictures missing)
};

enum class InsertResult { Inserted, AlreadyHere, Refused, Failed };
// Inserts each record with its pictures unless its id is already in the
// table, all in one transaction; a record whose insert fails is left out
// whole (the others still go in). One result per record.
std::vector<InsertResult> InsertDownloaded(Database& db,
                                           const std::vector<const FetchedRecord*>& records,
                                           std::string* error = nullptr);
InsertResult InsertDownloaded(Database& db, const FetchedRecord& f, std::string* error = nullptr);

// What the worker reports, in order: the answer (or why there is none), then
// one FetchedRecord per record, then the end.
struct SyncEvent {
    enum Kind { Answer, Record, End } kind = End;
    // Answer: the request failed (message), the server refused (code), or
    // the number of records to come.
    bool failed = false;
    QString message;
    std::string code;
    int count = 0;
    FetchedRecord fetched;  // Record
    bool cancelled = false; // End
};

struct SyncRequest {
    SessionValues session;
    std::vector<std::string> localIds;
    std::string programDir;
    std::string baseAddress;
    ServerSettings server;
};

// The worker's part; touches neither the database nor a widget.
void RunSync(const SyncRequest& request, const std::atomic<bool>* cancel,
             const std::function<void(SyncEvent)>& post);

} // namespace records
