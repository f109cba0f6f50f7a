// Whole files to and from the record server's raw TCP file port (port 8003
// of the upload host), one connection per transfer.
//
// Upload: the header line "account_timestamp_digest\r\n", the kind line, the
// name-length line, the name (GBK bytes, no terminator), the size line with
// one zero byte after it, the content in pieces of at most 10240 bytes, then
// the server's answer ("ok"). Download: header, kind, name length and name;
// the server sends the size as decimal text, the content and a final text.
//
// Transfers block the calling (worker) thread, but never for good: the
// connection, the whole transfer and every wait are bounded, and another
// thread can cancel. A download replaces its local file only when the file
// arrived whole.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kFilePiece = 10240;

struct FileTransferOptions {
    std::string account; // the current account ID number, for the header line
    std::chrono::milliseconds connectTimeout{5000};
    // The whole transfer may take this long plus the time its size needs at
    // `minBytesPerSecond`.
    std::chrono::milliseconds timeout{60000};
    std::size_t minBytesPerSecond = 64u * 1024;
    const std::atomic<bool>* cancel = nullptr;
};

enum class TransferStatus {
    Done,
    NoConnection, // the host did not resolve or nothing accepted the connection
    NoLocalFile,  // the local file cannot be read (upload) or written (download)
    EmptyFile,    // an empty local file is not sent
    NotFound,     // the server has no file of that name
    Refused,      // the server answered something other than "ok"
    Broken,       // the connection ended before the transfer was whole
    TimedOut,
    Cancelled,
};

struct TransferResult {
    TransferStatus status = TransferStatus::Broken;
    std::string answer; // the server's final text
    std::string error;  // what went wrong, for a log or a message
    bool ok() const { return status == TransferStatus::Done; }
};

// "account_timestamp_digest\r\n", digest = MD5 of account, timestamp, "=qv&kt".
std::string FileHeaderLine(std::string_view account, std::string_view timestamp);
// 1 for a name with ".png"/".PNG" and without ".pdf"/".PDF", else 0.
int UploadKind(std::string_view remoteName);
// 10 for ".pdf"/".PDF", else 11 for ".png"/".PNG", else 0.
int DownloadKind(std::string_view remoteName);
// What an upload sends before the content: header, kind, name length, name
// (the given bytes), size line and its zero byte.
std::string UploadPreamble(std::string_view account, std::string_view timestamp,
                           std::string_view wireName, std::size_t size);
// What a download sends: header, kind, name length and name.
std::string DownloadRequest(std::string_view account, std::string_view timestamp,
                            std::string_view wireName);

// The host of the upload/download base address: after the scheme, up to the
// port or the path ("http://10.1.2.3:8001/jyx/" gives "10.1.2.3"; IPv6 in
// brackets is unwrapped). Empty when there is none.
std::string UploadHost(const std::string& baseAddress);

// Sends `localPath` under `remoteName` (UTF-8; it travels in GBK). Done only
// when the server answered "ok".
TransferResult UploadFile(const std::string& host, int port, const std::string& localPath,
                          const std::string& remoteName, const FileTransferOptions& options);
// Fetches `remoteName` into `localPath` through a temporary file beside it.
// A name the server does not have gives NotFound and leaves no file.
TransferResult DownloadFile(const std::string& host, int port, const std::string& localPath,
                            const std::string& remoteName, const FileTransferOptions& options);

// The officer's words for a failed transfer: "上传失败!连接服务器失败！" when
// no connection was made, else what went wrong.
std::string TransferFailureText(const TransferResult& r);
inline constexpr const char* kFileServerUnreachable = "笔录文件服务器连接失败！";
inline constexpr const char* kUploadConnectFailed = "上传失败!连接服务器失败！";
