// The record server's store: the transcripts uploaded per account, each with
// the key of its PDF among the stored files, and the files themselves. Two
// implementations behind this one interface: the embedded store (SQLite in
// the data folder, files in its "files" folder; nothing to set up) and
// PostgreSQL (records and files in the database, so several server
// instances share one store and keep no state of their own). Both keep the
// same tables, created and migrated by OpenRecordStore. Safe to use from the
// server's request threads.
#pragma once

#include "FileStore.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct StoredRecord {
    std::string id;
    std::string fields; // the uploaded form fields as a JSON object
    std::string pdf;    // the PDF's key among the stored files
};

struct StoreSettings {
    // A PostgreSQL connection string ("postgresql://user@host/db" or
    // "host=... dbname=..."); empty: the embedded store in `dataDir`.
    std::string database;
    // The embedded store's folder: records.db and files/.
    std::string dataDir;
    // Every change is on the disk before it is acknowledged; otherwise the
    // operating system (or PostgreSQL, without waiting) writes it soon after.
    bool durable = true;
    // PostgreSQL: connections kept open, and the longest a statement, a wait
    // for a connection or the connection itself may take.
    std::size_t connections = 8;
    std::chrono::seconds timeout{30};
    // Failures of the database, one line each.
    std::function<void(const std::string&)> log;
};

// What became of an upload's particulars.
enum class UploadResult { Stored, NoPdf, Failed };

class RecordStore {
public:
    virtual ~RecordStore() = default;

    // Inserts or replaces the record `id` of `account`: an upload repeated
    // after a failure, or arriving twice at once, leaves one record.
    virtual bool put(const std::string& account, const std::string& id, const std::string& fields,
                     const std::string& pdf, std::time_t now) = 0;
    // put() with the record's PDF: the file `pdfKey` when it is stored, else
    // the newest stored "jyx/…_<id>.pdf"; NoPdf (nothing stored) when neither
    // exists. `pdfOut` receives the key kept with the record.
    virtual UploadResult putUpload(const std::string& account, const std::string& id,
                                   const std::string& fields,
                                   const std::optional<std::string>& pdfKey, std::time_t now,
                                   std::string* pdfOut = nullptr) = 0;
    // The record `id` of `account`, or false.
    virtual bool get(const std::string& account, const std::string& id, StoredRecord& out) = 0;
    // How many records the store holds; -1 when it could not be read.
    virtual long long count() = 0;
    // The account's records whose ids are not in `known`, oldest upload
    // first (ids in order within one second). False when the store could
    // not be read.
    virtual bool missing(const std::string& account, const std::set<std::string>& known,
                         std::vector<StoredRecord>& out) = 0;
    // The stored files.
    virtual FileStore& files() = 0;
    // The schema version the store is at.
    virtual int schemaVersion() = 0;
};

// The schema version this server creates and migrates to.
int CurrentSchemaVersion();

// Opens the store (creating or migrating its tables); null with a message.
std::unique_ptr<RecordStore> OpenRecordStore(const StoreSettings& settings, std::string* error);
