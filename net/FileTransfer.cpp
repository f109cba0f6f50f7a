/*
 * Carries whole files over the file server's raw TCP protocol, one TcpSocket per transfer.
 * UploadFile and DownloadFile each connect through Open, which sets the cancel flag and a single
 * deadline for the whole transfer. They then send a request built by UploadPreamble or
 * DownloadRequest, move the content, and read the server's closing text with FinalText. Every
 * socket status other than Ok becomes a TransferResult through FromSocket or Failure, and
 * TransferFailureText turns a result into the words shown to the officer.
 */
#include "net/FileTransfer.h"

#include "net/ServerConventions.h"
#include "net/TcpSocket.h"
#include "text/TextCodec.h"

#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

using Status = TcpSocket::Status;

// A plain substring test, so an extension anywhere in the name counts: "a.png.bak" still counts as
// PNG.
bool Contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// The argument order differs from TransferResult's fields: the error comes second here but is
// stored last.
TransferResult Failure(TransferStatus status, std::string error, std::string answer = {}) {
    return {status, std::move(answer), std::move(error)};
}

// `doing` names the step for the message; a closed connection and any other socket error both
// count as Broken, the latter with the socket's own error text when it has one.
TransferResult FromSocket(Status s, const TcpSocket& socket, const char* doing) {
    switch (s) {
    case Status::TimedOut:
        return Failure(TransferStatus::TimedOut, std::string("time-out while ") + doing);
    case Status::Cancelled:
        return Failure(TransferStatus::Cancelled, "cancelled");
    case Status::Closed:
        return Failure(TransferStatus::Broken, std::string("connection closed while ") + doing);
    default:
        return Failure(TransferStatus::Broken,
                       std::string(doing) + ": " +
                           (socket.error().empty() ? "failed" : socket.error()));
    }
}

// Connects with the options' bounds; the deadline covers `size` bytes.
TransferResult Open(TcpSocket& socket, const std::string& host, int port,
                    const FileTransferOptions& o, std::size_t size) {
    socket.setCancelFlag(o.cancel);
    // max(1, …) keeps a rate of 0 from dividing by zero.
    const auto rate = std::max<std::size_t>(1, o.minBytesPerSecond);
    // This deadline stays on the socket for every later send and receive. With the defaults and a
    // 10 MiB file the budget is 60 s plus 10485760 / 65536 = 160 s, so 220 s.
    socket.setDeadline(TcpSocket::Clock::now() + o.timeout + std::chrono::seconds(size / rate));
    const Status s = socket.connect(host, port, o.connectTimeout);
    if (s == Status::Ok)
        return {TransferStatus::Done, {}, {}};
    // Only a cancel keeps its own status; a time-out or refusal while connecting both become
    // NoConnection.
    if (s == Status::Cancelled)
        return Failure(TransferStatus::Cancelled, "cancelled");
    return Failure(TransferStatus::NoConnection,
                   socket.error().empty() ? "no connection" : socket.error());
}

// The server's final text: up to 100 bytes, read until it closes or pauses.
std::string FinalText(TcpSocket& socket, std::string text = {}) {
    // The buffer size is also the cap on the text: each read asks only for what is left of the 100
    // bytes, so text that already holds 100 bytes gets no read at all.
    char buf[100];
    while (text.size() < sizeof buf) {
        std::size_t n = 0;
        // A 2 s pause, the connection closing, a cancel or the deadline all end the text with what
        // has arrived, so "ok" followed by a close gives "ok".
        if (socket.receiveWithin(buf, sizeof buf - text.size(), n, std::chrono::seconds(2)) !=
            Status::Ok)
            break;
        text.append(buf, n);
    }
    return text;
}

// The answer to an upload: the server sends it once it has stored the file,
// which on a busy server (several sharing one database) may take longer than
// a pause; it may come as late as the transfer's deadline.
std::string UploadAnswer(TcpSocket& socket, Status& status) {
    char buf[100];
    std::size_t n = 0;
    // The first read waits under the transfer's deadline rather than a 2 s pause; only once
    // something arrives does FinalText collect the rest with short pauses. On any other status the
    // answer is empty and `status` tells the caller why.
    status = socket.receive(buf, sizeof buf, n);
    return status == Status::Ok ? FinalText(socket, std::string(buf, n)) : std::string();
}

std::string NameLines(int kind, std::string_view wireName) {
    // Kind and name length as decimal lines, then the name's bytes with no terminator: kind 1 and
    // "a.png" give "1\r\n5\r\na.png".
    std::string s = std::to_string(kind) + "\r\n" + std::to_string(wireName.size()) + "\r\n";
    s.append(wireName);
    return s;
}

} // namespace

std::string FileHeaderLine(std::string_view account, std::string_view timestamp) {
    std::string line(account);
    line += '_';
    line += timestamp;
    line += '_';
    // The third field comes from TimedToken over the same account and timestamp that lead the
    // line.
    line += TimedToken(account, timestamp);
    line += "\r\n";
    return line;
}

int UploadKind(std::string_view n) {
    const bool png = Contains(n, ".png") || Contains(n, ".PNG");
    const bool pdf = Contains(n, ".pdf") || Contains(n, ".PDF");
    // A name with both extensions, such as "x.pdf.png", gives 0; "x.png" gives 1.
    return png && !pdf ? 1 : 0;
}

int DownloadKind(std::string_view n) {
    // Unlike UploadKind, PDF is checked first, so "x.pdf.png" gives 10.
    if (Contains(n, ".pdf") || Contains(n, ".PDF"))
        return 10;
    if (Contains(n, ".png") || Contains(n, ".PNG"))
        return 11;
    return 0;
}

std::string UploadPreamble(std::string_view account, std::string_view timestamp,
                           std::string_view wireName, std::size_t size) {
    std::string s = FileHeaderLine(account, timestamp) + NameLines(UploadKind(wireName), wireName);
    // The size line follows the name directly because the name has no terminator: name "a.png" and
    // 300 bytes end the preamble with "a.png300\r\n" and a zero byte.
    s += std::to_string(size) + "\r\n";
    s.push_back('\0'); // the size line goes with its terminating zero
    return s;
}

std::string DownloadRequest(std::string_view account, std::string_view timestamp,
                            std::string_view wireName) {
    return FileHeaderLine(account, timestamp) + NameLines(DownloadKind(wireName), wireName);
}

std::string UploadHost(const std::string& base) {
    const auto scheme = base.find("://");
    std::string rest = scheme == std::string::npos ? base : base.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string::npos)
        rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        // An opening bracket with no closing one gives an empty host.
        return close == std::string::npos ? std::string() : rest.substr(1, close - 1);
    }
    return rest.substr(0, rest.find(':'));
}

TransferResult UploadFile(const std::string& host, int port, const std::string& localPath,
                          const std::string& remoteName, const FileTransferOptions& o) {
    // Opened at the end so tellg gives the size at once; a tellg of -1 after a failure falls into
    // the empty case below.
    std::ifstream in(localPath, std::ios::binary | std::ios::ate);
    if (!in)
        return Failure(TransferStatus::NoLocalFile, "cannot read " + localPath);
    const auto length = in.tellg();
    if (length <= 0)
        return Failure(TransferStatus::EmptyFile, localPath + " is empty");
    in.seekg(0);
    const std::size_t size = std::size_t(length);

    TcpSocket socket;
    if (TransferResult r = Open(socket, host, port, o, size); !r.ok())
        return r;
    // Converted before the preamble is built, so the length line counts the converted bytes, not
    // the UTF-8 ones.
    const std::string wireName = Utf8ToAnsi(remoteName);
    Status s = socket.sendAll(UploadPreamble(o.account, CurrentTimeText(), wireName, size));
    std::vector<char> piece(kFilePiece);
    for (std::size_t sent = 0; s == Status::Ok && sent < size;) {
        // Each piece is at most kFilePiece bytes, and the last holds only what is left of `size`.
        in.read(piece.data(), std::streamsize(std::min(kFilePiece, size - sent)));
        const auto n = std::size_t(in.gcount());
        // Nothing read means the file ended before the size measured above.
        if (n == 0)
            return Failure(TransferStatus::NoLocalFile, "cannot read " + localPath);
        s = socket.sendAll(std::string_view(piece.data(), n));
        sent += n;
    }
    if (s != Status::Ok)
        return FromSocket(s, socket, "sending");
    // Sending errors were handled above, so only a time-out or cancel is reported as such here; a
    // connection closed without text falls through as an empty answer.
    const std::string answer = UploadAnswer(socket, s);
    if (s == Status::TimedOut || s == Status::Cancelled)
        return FromSocket(s, socket, "waiting for the answer");
    if (answer != "ok")
        return Failure(answer.empty() ? TransferStatus::Broken : TransferStatus::Refused,
                       answer.empty() ? "no answer from the file server"
                                      : "the file server answered " + answer,
                       answer);
    return {TransferStatus::Done, answer, {}};
}

TransferResult DownloadFile(const std::string& host, int port, const std::string& localPath,
                            const std::string& remoteName, const FileTransferOptions& o) {
    // QSaveFile writes to a temporary file and replaces `localPath` only on commit(); every return
    // before commit leaves any existing file as it was.
    QSaveFile file(QString::fromStdString(localPath));
    if (!file.open(QIODevice::WriteOnly))
        return Failure(TransferStatus::NoLocalFile,
                       "cannot write " + localPath + ": " + file.errorString().toStdString());
    TcpSocket socket;
    // Size 0 because the size is not known yet; the deadline is extended once the server has sent
    // it.
    if (TransferResult r = Open(socket, host, port, o, 0); !r.ok())
        return r;
    Status s =
        socket.sendAll(DownloadRequest(o.account, CurrentTimeText(), Utf8ToAnsi(remoteName)));
    if (s != Status::Ok)
        return FromSocket(s, socket, "sending the request");

    // The size comes first as decimal text, on a line of its own or alone in
    // the first segment; whatever follows its line break is content.
    std::vector<char> buf(64 * 1024);
    std::size_t n = 0;
    // Only up to 1024 bytes are read for the first segment, which must begin with the size.
    if (s = socket.receive(buf.data(), 1024, n); s != Status::Ok)
        return FromSocket(s, socket, "waiting for the file size");
    const std::string_view first(buf.data(), n);
    const auto digits = first.find_first_not_of("0123456789");
    const std::string_view sizeText = first.substr(0, digits);
    // More than 15 digits is refused before stoull, so the size cannot overflow; a segment like
    // "1234\r\nABC" gives size 1234 and leaves "ABC" as content.
    if (sizeText.empty() || sizeText.size() > 15)
        return Failure(TransferStatus::Broken, "no file size in the answer", std::string(first));
    std::size_t size = std::stoull(std::string(sizeText));
    std::string_view rest =
        digits == std::string_view::npos ? std::string_view() : first.substr(digits);
    // A size with no line break after it, as in a segment of just "1234", leaves `rest` empty, and
    // the content starts with the next read.
    if (rest.substr(0, 2) == "\r\n")
        rest.remove_prefix(2);
    else if (rest.substr(0, 1) == "\n")
        rest.remove_prefix(1);

    if (size == 0) {
        // An empty file ends with "ok"; a name the server lacks with another text.
        const std::string answer = FinalText(socket, std::string(rest));
        if (answer != "ok") {
            // Discards the temporary file, so no empty file is left under that name.
            file.cancelWriting();
            return Failure(TransferStatus::NotFound, "the server has no " + remoteName, answer);
        }
        if (!file.commit())
            return Failure(TransferStatus::NoLocalFile, "cannot write " + localPath);
        return {TransferStatus::Done, answer, {}};
    }

    // Now that the size is known, the deadline gets the same per-byte allowance that Open gives an
    // upload.
    socket.setDeadline(socket.deadline() +
                       std::chrono::seconds(size / std::max<std::size_t>(1, o.minBytesPerSecond)));
    // Content may already have come with the size; bytes beyond `size` in that segment belong to
    // the final text, kept in `after`.
    std::size_t got = std::min(size, rest.size());
    file.write(rest.data(), qint64(got));
    std::string after(rest.substr(got));
    while (got < size) {
        if (s = socket.receive(buf.data(), std::min(buf.size(), kFilePiece), n); s != Status::Ok) {
            file.cancelWriting();
            return FromSocket(s, socket, "receiving the file");
        }
        // A read that runs past the end of the content is split: the first `take` bytes go to the
        // file and the rest starts the final text.
        const std::size_t take = std::min(n, size - got);
        file.write(buf.data(), qint64(take));
        after.append(buf.data() + take, n - take);
        got += take;
    }
    // For a non-empty file the final text is only returned, not checked, and the transfer counts
    // as Done once commit succeeds.
    const std::string answer = FinalText(socket, after);
    if (!file.commit())
        return Failure(TransferStatus::NoLocalFile, "cannot write " + localPath);
    return {TransferStatus::Done, answer, {}};
}

// Done gives an empty text; NoLocalFile appends the local error and Refused the server's answer.
std::string TransferFailureText(const TransferResult& r) {
    switch (r.status) {
    case TransferStatus::Done:
        return {};
    case TransferStatus::NoConnection:
        return kUploadConnectFailed;
    case TransferStatus::TimedOut:
        return "笔录文件服务器响应超时！";
    case TransferStatus::Cancelled:
        return "传输已取消。";
    case TransferStatus::NotFound:
        return "服务器上没有该文件。";
    case TransferStatus::NoLocalFile:
        return "本地文件无法读写：" + r.error;
    case TransferStatus::EmptyFile:
        return "文件为空，未上传。";
    case TransferStatus::Refused:
        return "笔录文件服务器拒绝了文件：" + r.answer;
    case TransferStatus::Broken:
        return "与笔录文件服务器的连接中断，文件未传完整。";
    }
    // Reached only for a value outside the enum.
    return {};
}
