/*
 * Wraps one non-blocking TCP client socket. Every blocking step goes through waitFor, which polls
 * in slices of at most kSliceMs and checks the cancel flag and the time limit between slices.
 * connect tries each resolved address in turn under one shared limit. sendAll and receiveWithin
 * retry their call whenever the socket would block. Failures leave their text in m_error, and
 * close marks the socket closed with -1, which isOpen reads.
 */
#include "net/TcpSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// Waits are cut into slices so a cancel is noticed soon.
constexpr int kSliceMs = 100;
} // namespace

TcpSocket::~TcpSocket() {
    close();
}

// Can be called repeatedly; once m_fd is -1, nothing is closed again.
void TcpSocket::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

TcpSocket::Status TcpSocket::waitFor(short events, Clock::time_point until) {
    for (;;) {
        if (m_cancel && m_cancel->load())
            return Status::Cancelled;
        const auto now = Clock::now();
        if (now >= until)
            return Status::TimedOut;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        pollfd p{m_fd, events, 0};
        // The poll timeout is the time left plus one, capped at kSliceMs: with 250 ms left it
        // waits 100 ms, and with 30 ms left it waits 31 ms. The extra millisecond keeps a
        // remainder truncated to 0 ms from polling with no wait. A poll that times out (n == 0)
        // loops back to check the flag and the limit again.
        const int n = ::poll(&p, 1, int(std::min<long long>(left.count() + 1, kSliceMs)));
        if (n > 0)
            return Status::Ok;
        if (n < 0 && errno != EINTR) {
            m_error = std::strerror(errno);
            return Status::Failed;
        }
    }
}

TcpSocket::Status TcpSocket::connect(const std::string& host, int port,
                                     std::chrono::milliseconds timeout) {
    // Any earlier connection is dropped first, so m_fd only ever holds the socket being tried.
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (host.empty() || ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) {
        m_error = "cannot resolve " + host;
        return Status::Failed;
    }
    Status status = Status::Failed;
    // One limit covers every address tried: the earlier of the socket's deadline and now plus
    // timeout.
    const auto until = std::min(m_deadline, Clock::now() + timeout);
    for (addrinfo* a = found; a && status != Status::Ok; a = a->ai_next) {
        // The socket is non-blocking, so connect returns at once and the wait stays bounded. A
        // socket that cannot be made is skipped in favour of the next address.
        m_fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_fd < 0)
            continue;
        if (::connect(m_fd, a->ai_addr, a->ai_addrlen) == 0) {
            status = Status::Ok;
            break;
        }
        if (errno == EINPROGRESS) {
            // The connect finishes in the background. Writability marks its end, and SO_ERROR
            // tells whether it succeeded.
            status = waitFor(POLLOUT, until);
            int error = 0;
            socklen_t len = sizeof error;
            if (status == Status::Ok &&
                (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0)) {
                m_error = std::strerror(error);
                status = Status::Failed;
            }
        } else {
            m_error = std::strerror(errno);
        }
        if (status != Status::Ok)
            close();
        // A spent limit or a cancel ends the search, because the next address would share the same
        // limit. A plain failure moves on to the next address.
        if (status == Status::Cancelled || status == Status::TimedOut)
            break;
    }
    ::freeaddrinfo(found);
    if (status == Status::Ok) {
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    } else if (status == Status::TimedOut) {
        m_error = "no answer from " + host;
    }
    return status;
}

TcpSocket::Status TcpSocket::sendAll(std::string_view bytes) {
    while (!bytes.empty()) {
        // With MSG_NOSIGNAL, writing to a peer that has gone yields an error result instead of a
        // SIGPIPE signal.
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(std::size_t(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (const Status s = waitFor(POLLOUT, m_deadline); s != Status::Ok)
                return s;
            continue;
        }
        m_error = n < 0 ? std::strerror(errno) : "connection closed";
        return Status::Failed;
    }
    return Status::Ok;
}

TcpSocket::Status TcpSocket::receive(char* out, std::size_t size, std::size_t& received) {
    return receiveWithin(out, size, received, std::chrono::milliseconds::max());
}

TcpSocket::Status TcpSocket::receiveWithin(char* out, std::size_t size, std::size_t& received,
                                           std::chrono::milliseconds wait) {
    received = 0;
    const auto now = Clock::now();
    // The comparison comes first so that now + wait is never computed for a huge wait such as
    // receive's milliseconds::max(). With the deadline 5 s away, a 2 s wait ends at now + 2 s and
    // a 10 s wait ends at the deadline.
    const auto until =
        wait >= std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - now)
            ? m_deadline
            : now + wait;
    for (;;) {
        // Reading is tried before waiting, so data already buffered returns without a poll.
        const ssize_t n = ::recv(m_fd, out, size, 0);
        if (n > 0) {
            received = std::size_t(n);
            return Status::Ok;
        }
        if (n == 0)
            return Status::Closed;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            m_error = std::strerror(errno);
            return Status::Failed;
        }
        if (const Status s = waitFor(POLLIN, until); s != Status::Ok)
            return s;
    }
}
