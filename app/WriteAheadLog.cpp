#include "app/WriteAheadLog.h"

#include <chrono>
#include <cstring>

WriteAheadLog::WriteAheadLog(CDBConnection& connection, std::string path)
    : m_connection(connection), m_path(std::move(path)) {}

WriteAheadLog::~WriteAheadLog() {
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    if (!m_active)
        return;
    m_connection.ExecuteCmd("pragma wal_autocheckpoint=1000");
    // Fails while a read is still open; the file then stays in log mode and
    // the log is emptied when the connection closes.
    CDBRecordSet mode = m_connection.ExecuteQuery("pragma journal_mode=delete");
}

bool WriteAheadLog::start() {
    if (m_active)
        return true;
    {
        CDBRecordSet mode = m_connection.ExecuteQuery("pragma journal_mode=wal");
        if (mode.IsEof() || std::strcmp(mode.GetStringValue(0), "wal") != 0)
            return false;
    }
    m_active = true;
    // The log is emptied by the thread; should it not run, by the connection
    // itself every thousand pages as usual.
    CDBConnection probe;
    if (probe.Open(m_path.c_str()) != 0)
        return true;
    probe.Close();
    m_connection.ExecuteCmd("pragma wal_autocheckpoint=0");
    // After a checkpoint the log starts over at the front; this keeps its
    // file from staying at the size of its busiest moment.
    CDBRecordSet limit = m_connection.ExecuteQuery("pragma journal_size_limit=4194304");
    m_thread = std::thread(&WriteAheadLog::run, this, m_path);
    return true;
}

int WriteAheadLog::checkpoints() const {
    std::lock_guard lock(m_mutex);
    return m_checkpoints;
}

void WriteAheadLog::run(std::string path) {
    CDBConnection connection;
    if (connection.Open(path.c_str()) != 0)
        return;
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        m_wake.wait_for(lock, std::chrono::milliseconds(kCheckpointMs), [this] { return m_stop; });
        lock.unlock();
        // A passive checkpoint never waits for a reader or a writer; what it
        // cannot copy now it copies next time.
        CDBRecordSet done = connection.ExecuteQuery("pragma wal_checkpoint(passive)");
        done.FreeRecordSet();
        lock.lock();
        ++m_checkpoints;
    }
    lock.unlock();
    // The last of the log goes into the file before the program ends.
    CDBRecordSet done = connection.ExecuteQuery("pragma wal_checkpoint(passive)");
}
