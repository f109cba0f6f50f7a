// The record server's raw TCP file port: whole files uploaded and downloaded
// under a storage folder, one connection per transfer.
//
// Every line below ends in "\r\n". The client sends the header line
// "account_timestamp_digest" (digest = MD5 of account, timestamp and the fixed
// suffix), a kind line, the name's length and the name. An upload (kind 1 or 0)
// goes on with the size line, one zero byte and the content, and the server
// answers "ok". A download (kind 10 or 11) gets the size line, the content
// and a final text. A client that sends kind 0 and then waits is served as a
// download.
//
// Names travel in the program's code page (GBK, with GB18030 four-byte forms
// for characters outside it); they are stored as UTF-8 file names.
#pragma once

#include "Connections.h"
#include "FileStore.h"

#include <atomic>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

struct FilePortOptions {
    std::string bindHost = "0.0.0.0";
    int port = 8003;            // 0: any free port
    FileStore* files = nullptr; // where the files are kept
    int tokenWindowSeconds = 300;
    std::size_t maxFileBytes = 256u * 1024 * 1024;
    // Every transfer ends by its deadline: this many seconds from the
    // connection, plus the time its size takes at the lowest rate served.
    int transferDeadlineSeconds = 60;
    std::size_t minTransferBytesPerSecond = 64u * 1024;
    int idleSeconds = 10; // the longest wait for the next byte
    std::size_t maxConnectionsPerAddress = 8;
    std::size_t maxConnections = 256;
    std::function<std::time_t()> now;
    std::function<void(const std::string&)> log;
};

// A name as it travels (GB18030) in UTF-8; nullopt when it is not GB18030.
std::optional<std::string> WireNameToUtf8(std::string_view name);

class FilePortServer {
public:
    explicit FilePortServer(FilePortOptions options);
    ~FilePortServer();
    FilePortServer(const FilePortServer&) = delete;
    FilePortServer& operator=(const FilePortServer&) = delete;

    bool start(std::string* error);
    void stop();
    int port() const { return m_port; }

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void acceptLoop();
    void serve(int fd, const std::string& peer);
    void reapWorkers(bool all);

    FilePortOptions m_options;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;
    ConnectionLimits m_limits;
    std::list<Worker> m_workers;
};
