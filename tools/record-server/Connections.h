// What both ports of the record server share to serve a whole office: a cap
// on the connections one address (and everyone together) may hold, a
// deadline for the whole of every request or transfer, and a stop that does
// not wait for slow clients.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

using Clock = std::chrono::steady_clock;

// The connections being served, counted per peer address.
class ConnectionLimits {
public:
    ConnectionLimits(std::size_t perAddress, std::size_t total)
        : m_perAddress(perAddress), m_total(total) {}

    // Registers `fd` of `address`; false (nothing registered) when the
    // address or the server is at its cap.
    bool admit(int fd, const std::string& address);
    void release(int fd, const std::string& address);
    // Shuts every registered connection down, so their reads end at once.
    void shutdownAll();
    std::size_t active() const;

private:
    const std::size_t m_perAddress;
    const std::size_t m_total;
    mutable std::mutex m_mutex;
    std::map<std::string, std::size_t> m_byAddress;
    std::set<int> m_fds;
};

// The numeric address of a connected socket's peer ("?" when unknown).
std::string PeerAddress(int fd);

// Blocking reads and writes on one connected socket that give up when the
// deadline passes, when the server stops, or when nothing moves for the idle
// time-out. Reads are buffered.
class DeadlineSocket {
public:
    DeadlineSocket(int fd, Clock::time_point deadline, const std::atomic<bool>& stopping,
                   std::chrono::milliseconds idle);

    int fd() const { return m_fd; }
    void setDeadline(Clock::time_point deadline) { m_deadline = deadline; }
    Clock::time_point deadline() const { return m_deadline; }
    // Why the last operation failed: the deadline or the idle time passed.
    bool timedOut() const { return m_timedOut; }

    // Up to `size` bytes; 0 when the peer closed, -1 on failure or time-out.
    long read(char* out, std::size_t size);
    // True when a byte is buffered or arrives within `ms` (not past the deadline).
    bool readableWithin(int ms);
    bool buffered() const { return m_pos < m_end; }
    bool writeAll(std::string_view bytes);

private:
    // Waits for `events`; false at the deadline, the idle limit or a stop.
    bool wait(short events, std::chrono::milliseconds limit);
    bool fill();

    int m_fd;
    Clock::time_point m_deadline;
    const std::atomic<bool>& m_stopping;
    std::chrono::milliseconds m_idle;
    bool m_timedOut = false;
    char m_buf[16384];
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
};
