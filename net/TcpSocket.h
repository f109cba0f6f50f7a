// A TCP client connection whose every wait is bounded: by a deadline for the
// whole exchange and by a flag another thread may set to cancel it. The one
// place of the program that uses the sockets API directly.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

class TcpSocket {
public:
    using Clock = std::chrono::steady_clock;
    enum class Status { Ok, Closed, TimedOut, Cancelled, Failed };

    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Resolves `host` (a dotted address or a name) and connects to the first
    // of its addresses that answers within `timeout`. Failed when the name
    // does not resolve or nothing accepts.
    Status connect(const std::string& host, int port, std::chrono::milliseconds timeout);
    void setDeadline(Clock::time_point deadline) { m_deadline = deadline; }
    Clock::time_point deadline() const { return m_deadline; }
    void setCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }

    Status sendAll(std::string_view bytes);
    // Receives what arrives next (at most `size` bytes) into `out`; Closed
    // when the peer has closed its end.
    Status receive(char* out, std::size_t size, std::size_t& received);
    // Like receive, but gives up quietly (TimedOut) after `wait` even when
    // the deadline is later.
    Status receiveWithin(char* out, std::size_t size, std::size_t& received,
                         std::chrono::milliseconds wait);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // The system's text for the last failure.
    const std::string& error() const { return m_error; }

private:
    Status waitFor(short events, Clock::time_point until);

    int m_fd = -1;
    Clock::time_point m_deadline = Clock::time_point::max();
    const std::atomic<bool>* m_cancel = nullptr;
    std::string m_error;
};
