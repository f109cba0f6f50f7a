// While the program runs, the system database keeps its changes in a
// write-ahead log beside the file, so a commit costs one append without a
// disk flush where the caller allows it (the crash journal does), and a
// checkpoint thread with a connection of its own copies the log into the
// file and flushes it every few seconds. Nothing of the data changes: when
// the program ends, the database goes back to its rollback journal and the
// log is emptied into the file, so the file at rest is the delivered format.
//
// Why not a second connection that writes the journal: the records browser
// keeps a read open on the one connection while it lists, and a second
// writer would then either wait for ever or make the officer's own saves
// fail with "database is locked". The checkpoint connection only reads the
// log and writes the file's pages, which no reader or writer waits for.
#pragma once

#include "storage/Kavra.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class WriteAheadLog {
public:
    static constexpr int kCheckpointMs = 2000;

    // `connection` is the program's connection to the file at `path`.
    WriteAheadLog(CDBConnection& connection, std::string path);
    // Back to the rollback journal, the log emptied into the file.
    ~WriteAheadLog();
    WriteAheadLog(const WriteAheadLog&) = delete;
    WriteAheadLog& operator=(const WriteAheadLog&) = delete;

    // Switches the database to the log and starts the checkpoint thread.
    // False (the database keeps its rollback journal) when the file system
    // cannot hold the log's shared memory, or a read is open.
    bool start();
    bool active() const { return m_active; }
    // Checkpoints done by the thread so far (tests).
    int checkpoints() const;

private:
    void run(std::string path);

    CDBConnection& m_connection;
    std::string m_path;
    bool m_active = false;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    int m_checkpoints = 0;
};
