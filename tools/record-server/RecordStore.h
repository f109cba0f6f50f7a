// The record server's store: the transcripts uploaded per account, each with
// the name of its PDF under the file port's folder, in one SQLite file. Every
// operation on the store is a method of this class. Safe to use from the
// server's request threads.
#pragma once

#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

struct StoredRecord {
    std::string id;
    std::string fields; // the uploaded form fields as a JSON object
    std::string pdf;    // the PDF's path below the file folder
};

class RecordStore {
public:
    RecordStore() = default;
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Opens (creating when missing) the database file; false with a message.
    // Durable: every change is on the disk before it is acknowledged (one
    // flush per change); otherwise the operating system writes it later.
    bool open(const std::string& path, std::string* error, bool durable = true);
    // Inserts or replaces the record `id` of `account`: an upload repeated
    // after a failure never makes a second record.
    bool put(const std::string& account, const std::string& id, const std::string& fields,
             const std::string& pdf, std::time_t now);
    // The record `id` of `account`, or false.
    bool get(const std::string& account, const std::string& id, StoredRecord& out);
    // How many records the store holds.
    long long count();
    // The account's records whose ids are not in `known`, oldest upload first.
    // False when the store could not be read.
    bool missing(const std::string& account, const std::set<std::string>& known,
                 std::vector<StoredRecord>& out);

private:
    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
};
