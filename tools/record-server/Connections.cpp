/*
 * Caps and times the connections of a server. ConnectionLimits keeps, under one mutex, a count per
 * peer address and the set of admitted sockets: a connection is admitted before it is served and
 * released after, and shutdownAll ends the reads of every connection still registered.
 * DeadlineSocket serves one socket. Each read or write first waits in poll slices of kSliceMs,
 * checking the shared stop flag and the earlier of the connection deadline and a per-call limit.
 * Only then does it do one recv into its buffer or one non-blocking send. m_timedOut records when
 * a wait ended at a time limit, so callers can tell a time-out from a closed peer.
 */
#include "Connections.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// Waits are cut into slices so a stop is noticed even when no shutdown
// reaches the socket.
constexpr int kSliceMs = 100;
} // namespace

bool ConnectionLimits::admit(int fd, const std::string& address) {
    std::lock_guard lock(m_mutex);
    // operator[] creates a zero count for an unseen address, so a refusal erases it again and
    // refused addresses do not pile up; a refused address that already holds connections (say 8 of
    // 8) keeps its entry.
    std::size_t& count = m_byAddress[address];
    if (count >= m_perAddress || m_fds.size() >= m_total) {
        if (count == 0)
            m_byAddress.erase(address);
        return false;
    }
    ++count;
    m_fds.insert(fd);
    return true;
}

void ConnectionLimits::release(int fd, const std::string& address) {
    std::lock_guard lock(m_mutex);
    m_fds.erase(fd);
    auto it = m_byAddress.find(address);
    // An address that was never admitted leaves the map unchanged; the count is lowered only when
    // an entry exists.
    if (it != m_byAddress.end() && --it->second == 0)
        m_byAddress.erase(it);
}

void ConnectionLimits::shutdownAll() {
    std::lock_guard lock(m_mutex);
    for (int fd : m_fds)
        ::shutdown(fd, SHUT_RDWR);
}

std::size_t ConnectionLimits::active() const {
    std::lock_guard lock(m_mutex);
    return m_fds.size();
}

std::string PeerAddress(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    char host[NI_MAXHOST] = "?";
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        ::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, nullptr, 0,
                      NI_NUMERICHOST);
    return host;
}

DeadlineSocket::DeadlineSocket(int fd, Clock::time_point deadline,
                               const std::atomic<bool>& stopping, std::chrono::milliseconds idle)
    : m_fd(fd), m_deadline(deadline), m_stopping(stopping), m_idle(idle) {}

bool DeadlineSocket::wait(short events, std::chrono::milliseconds limit) {
    const auto start = Clock::now();
    for (;;) {
        if (m_stopping)
            return false;
        const auto now = Clock::now();
        // The wait ends at whichever comes first: with the deadline 3 s away and a 10 s idle limit
        // it ends after 3 s.
        const auto end = std::min(m_deadline, start + limit);
        if (now >= end) {
            m_timedOut = true;
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        pollfd p{m_fd, events, 0};
        // The extra millisecond keeps a remainder that truncates to 0 ms (say 0.9 ms) from giving
        // a busy zero timeout, and the cap makes the loop recheck the stop flag at least every
        // slice.
        const int n = ::poll(&p, 1, int(std::min<long long>(left.count() + 1, kSliceMs)));
        if (n > 0)
            return true;
        // An expired slice or EINTR loops back to recheck the stop and the time; other poll errors
        // fail without marking a time-out.
        if (n < 0 && errno != EINTR)
            return false;
    }
}

bool DeadlineSocket::fill() {
    if (!wait(POLLIN, m_idle))
        return false;
    ssize_t n;
    do {
        n = ::recv(m_fd, m_buf, sizeof m_buf, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    m_pos = 0;
    m_end = std::size_t(n);
    return true;
}

long DeadlineSocket::read(char* out, std::size_t size) {
    if (m_pos == m_end && !fill())
        return m_timedOut || m_stopping ? -1 : 0;
    const std::size_t n = std::min(size, m_end - m_pos);
    std::memcpy(out, m_buf + m_pos, n);
    m_pos += n;
    return long(n);
}

bool DeadlineSocket::readableWithin(int ms) {
    if (buffered())
        return true;
    const auto before = m_timedOut;
    const bool ready = wait(POLLIN, std::chrono::milliseconds(ms));
    m_timedOut = before; // a short look is no time-out of the connection
    return ready;
}

bool DeadlineSocket::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        if (!wait(POLLOUT, m_idle))
            return false;
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE, and MSG_DONTWAIT
        // keeps send from blocking past the deadline; a partial send loops with the rest of the
        // bytes.
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}
