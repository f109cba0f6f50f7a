/*
 * Serves the raw TCP file port. One accept thread polls the listening socket in 100 ms steps,
 * joins finished workers, admits each connection through ConnectionLimits and starts a worker
 * thread for it. The worker runs serve, then releases and closes the socket. serve reads the token
 * header, the kind, the name length and the name, then maps the name to a store key and hands the
 * connection to ReceiveFile or SendFile. Connection adds line and exact-length reading over the
 * DeadlineSocket, and it keeps the one byte that skipZeroByte may read ahead. stop must run before
 * the object goes away: it ends the accept thread first, then cuts the open transfers and joins
 * their workers.
 */
#include "FilePort.h"

#include "ServerTokens.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <iconv.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Download content is read from the store and written to the socket in pieces of this size.
constexpr std::size_t kPiece = 10240;
constexpr std::size_t kMaxNameLength = 1024;
// One second, used both to tell an upload of kind 0 from a download and to wait for the zero byte
// after the size line.
constexpr int kKindPollMs = 1000;

// Line and exact-length reading over a socket with a deadline.
class Connection {
public:
    explicit Connection(DeadlineSocket& socket) : m_socket(socket) {}

    // A line up to "\n" ("\r" dropped); nullopt when the peer closed, the
    // time ran out or the line is longer than `maxLength`.
    std::optional<std::string> readLine(std::size_t maxLength) {
        std::string line;
        for (char c;;) {
            // Byte-wise reads cost little because DeadlineSocket buffers, and bytes after the "\n"
            // stay buffered for readExact.
            if (m_socket.read(&c, 1) != 1)
                return std::nullopt;
            if (c == '\n')
                break;
            // The limit counts the "\r" too: with maxLength 16 a line of 16 characters plus "\r"
            // is refused, and 15 plus "\r" passes.
            if (line.size() >= maxLength)
                return std::nullopt;
            line.push_back(c);
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

    // Exactly n bytes, handed to `sink` piece by piece.
    bool readExact(std::size_t n, const std::function<bool(const char*, std::size_t)>& sink) {
        char piece[16384];
        while (n > 0) {
            const long got = m_socket.read(piece, std::min(n, sizeof piece));
            // A closed peer, a time-out or a sink that refuses more bytes each ends the read as a
            // failure.
            if (got <= 0 || !sink(piece, std::size_t(got)))
                return false;
            n -= std::size_t(got);
        }
        return true;
    }

    // Drops one zero byte when it comes next.
    void skipZeroByte() {
        if (m_socket.readableWithin(kKindPollMs)) {
            char c = 1;
            // A nonzero byte means the client sent no zero byte, so the byte is kept as the first
            // byte of the content; if nothing arrives in time, nothing is consumed.
            if (m_socket.read(&c, 1) == 1 && c != '\0')
                m_pending = c;
        }
    }
    // A byte taken by skipZeroByte that belongs to the content.
    std::optional<char> takePending() { return std::exchange(m_pending, std::nullopt); }

    bool dataWithin(int ms) { return m_socket.readableWithin(ms); }
    bool write(std::string_view bytes) { return m_socket.writeAll(bytes); }
    DeadlineSocket& socket() { return m_socket; }

private:
    DeadlineSocket& m_socket;
    std::optional<char> m_pending;
};

std::optional<long long> Number(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    long long value = 0;
    auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be digits with an optional leading minus: "" and "12 " are refused, and
    // "-5" parses, so callers check the sign.
    if (text->empty() || ec != std::errc() || ptr != text->data() + text->size())
        return std::nullopt;
    return value;
}

std::string Printable(std::string_view name) {
    std::string out;
    for (char c : name)
        out.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
    return out;
}

// Receives an upload's content into a writer of the store, which makes it
// visible only whole: a broken transfer leaves the old file, and parallel
// transfers of one name never mix.
std::string ReceiveFile(Connection& c, const std::string& key, const FilePortOptions& o) {
    const auto size = Number(c.readLine(32));
    if (!size || *size < 0)
        return "bad size";
    if (std::size_t(*size) > o.maxFileBytes)
        return "too large";
    // The transfer may take as long as its size needs at the lowest rate.
    c.socket().setDeadline(
        c.socket().deadline() +
        std::chrono::seconds(std::size_t(*size) /
                             std::max<std::size_t>(1, o.minTransferBytesPerSecond)));
    // The size line travels with its terminating zero byte.
    std::size_t left = std::size_t(*size);
    // An empty upload is not followed by a zero byte, so none is looked for.
    if (left > 0)
        c.skipZeroByte();
    const auto writer = o.files->create(key, std::uint64_t(*size));
    if (!writer)
        return "cannot write";
    bool writable = true;
    // The byte read ahead counts as content and lowers what is left to read.
    if (const auto first = c.takePending(); first && left > 0) {
        writable = writer->write(&*first, 1);
        --left;
    }
    const bool received = c.readExact(left, [&](const char* p, std::size_t n) {
        // After the first failed write the sink refuses further pieces, so the transfer stops
        // instead of reading into nowhere.
        writable = writable && writer->write(p, n);
        return writable;
    });
    if (!received)
        return writable ? "incomplete" : "cannot write";
    // Only a commit after all bytes have arrived makes the upload visible under its name.
    return writer->commit() ? "ok" : "cannot write";
}

std::string SendFile(Connection& c, FileStore& files, const std::string& key) {
    const auto reader = files.open(key);
    if (!reader) {
        // A missing file is sent as size 0 followed by the final text.
        c.write("0\r\n");
        c.write("no file");
        return "no file";
    }
    const std::uint64_t size = reader->size();
    // Clients read the size with one receive and take all of it as the size
    // text: give it a moment to arrive on its own before the content follows.
    if (!c.write(std::to_string(size) + "\r\n"))
        return "peer gone";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::array<char, kPiece> piece{};
    std::uint64_t sent = 0;
    while (sent < size) {
        const auto n = reader->read(piece.data(), std::min<std::uint64_t>(kPiece, size - sent));
        // A store read of 0 bytes before the size is reached also ends the download with "peer
        // gone".
        if (n == 0 || !c.write(std::string_view(piece.data(), n)))
            return "peer gone";
        sent += n;
    }
    // The final text follows the content; the result is "ok" even when that last write fails.
    c.write("ok");
    return "ok";
}

} // namespace

std::optional<std::string> WireNameToUtf8(std::string_view name) {
    if (std::all_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(name);
    iconv_t cd = ::iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Room for four UTF-8 bytes per input byte covers the longest output any GB18030 sequence
    // needs.
    std::string out(name.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(name.data());
    std::size_t srcLeft = name.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    const std::size_t rc = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    ::iconv_close(cd);
    // An invalid sequence, or one cut off at the end (bytes left in the source), refuses the whole
    // name.
    if (rc == std::size_t(-1) || srcLeft != 0)
        return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
}

FilePortServer::FilePortServer(FilePortOptions options)
    : m_options(std::move(options)),
      m_limits(m_options.maxConnectionsPerAddress, m_options.maxConnections) {
    // Without a given clock, token times are checked against the system time.
    if (!m_options.now)
        m_options.now = [] { return std::time(nullptr); };
}

FilePortServer::~FilePortServer() {
    stop();
}

bool FilePortServer::start(std::string* error) {
    // Every failure path records the step with errno's text and closes any listening socket, so a
    // failed start leaves m_listen at -1.
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what + ": " + std::strerror(errno);
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
        return false;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_PASSIVE lets an empty bind host mean every local address; AI_NUMERICSERV matches the
    // numeric service string.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(m_options.port);
    if (::getaddrinfo(m_options.bindHost.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return fail("cannot resolve " + m_options.bindHost);
    // Only the first resolved address is tried.
    m_listen = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    if (m_listen >= 0)
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const bool bound = m_listen >= 0 && ::bind(m_listen, found->ai_addr, found->ai_addrlen) == 0;
    ::freeaddrinfo(found);
    if (!bound || ::listen(m_listen, 128) != 0)
        return fail("cannot listen on file port " + service);
    // The bound port is read back so port() reports the real port when 0 asked for any free one.
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    // Cleared before the thread starts so a server stopped earlier accepts again.
    m_stop = false;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

// Transfers in progress are cut off: their sockets are shut down and every
// wait notices the stop within a fraction of a second.
void FilePortServer::stop() {
    // A server never started or already stopped returns at once, which lets the destructor call
    // stop unconditionally.
    if (!m_acceptThread.joinable())
        return;
    m_stop = true;
    // The accept thread is joined first so no connection is admitted after shutdownAll has swept
    // the registered sockets.
    m_acceptThread.join();
    m_limits.shutdownAll();
    reapWorkers(true);
    ::close(m_listen);
    m_listen = -1;
}

// Only the accept thread and stop, after that thread is joined, call this, so m_workers has one
// user at a time.
void FilePortServer::reapWorkers(bool all) {
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (all || it->done) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void FilePortServer::acceptLoop() {
    while (!m_stop) {
        reapWorkers(false);
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const std::string peer = PeerAddress(fd);
        // One address may hold only a few transfers; the rest of the office
        // is served whatever it does.
        if (!m_limits.admit(fd, peer)) {
            if (m_options.log)
                m_options.log(peer + " FILE refused: too many connections");
            ::close(fd);
            continue;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // A std::list keeps &w valid while other workers are erased around it.
        Worker& w = m_workers.emplace_back();
        w.thread = std::thread([this, fd, peer, &w] {
            serve(fd, peer);
            m_limits.release(fd, peer);
            ::close(fd);
            // Set last, after the socket is closed, so a reaped worker has nothing left to do but
            // return.
            w.done = true;
        });
    }
}

void FilePortServer::serve(int fd, const std::string& peer) {
    // The connection deadline starts at accept; an upload later extends it by its size.
    DeadlineSocket socket(fd,
                          Clock::now() + std::chrono::seconds(m_options.transferDeadlineSeconds),
                          m_stop, std::chrono::seconds(m_options.idleSeconds));
    Connection c(socket);
    std::string direction = "?";
    std::string name;
    std::string result;
    auto log = [&] {
        if (socket.timedOut())
            result += " (time-out)";
        if (m_options.log)
            m_options.log(peer + " FILE " + direction + " " + Printable(name) + " " + result);
    };

    const auto header = c.readLine(256);
    const auto account =
        header ? CheckFileHeader(*header, m_options.now(), m_options.tokenWindowSeconds)
               : std::nullopt;
    if (!account) {
        // Every refused header gets the same reply, whether the line never came or the token
        // failed.
        result = header ? "token refused" : "no header";
        c.write("token error");
        return log();
    }
    const auto kind = Number(c.readLine(16));
    const auto length = Number(c.readLine(16));
    // The kind is not range-checked here; the name length must lie between 1 and kMaxNameLength.
    if (!kind || !length || *length <= 0 || std::size_t(*length) > kMaxNameLength) {
        result = "bad request";
        c.write("bad request");
        return log();
    }
    std::string wireName;
    if (!c.readExact(std::size_t(*length), [&](const char* p, std::size_t n) {
            wireName.append(p, n);
            return true;
        })) {
        result = "no name";
        return log();
    }
    // For the log, a name that does not convert is shown in its raw bytes.
    name = WireNameToUtf8(wireName).value_or(wireName);
    // Kind 0 serves both directions: an upload goes on with its size line at once.
    const bool upload = *kind == 1 || (*kind == 0 && c.dataWithin(kKindPollMs));
    direction = upload ? "upload" : "download";
    const auto utf8 = WireNameToUtf8(wireName);
    const auto key = utf8 ? m_options.files->key(*utf8) : std::nullopt;
    if (!key) {
        result = "name refused";
        // A refused download is answered as an empty file.
        c.write(upload ? "bad name" : "0\r\n");
        return log();
    }
    result = upload ? ReceiveFile(c, *key, m_options) : SendFile(c, *m_options.files, *key);
    // Uploads get their result text as the reply; SendFile has already written a download's final
    // text.
    if (upload)
        c.write(result);
    log();
}
