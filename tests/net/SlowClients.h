// Clients that misbehave on loopback: connections from a chosen source
// address (127.0.0.1 to 127.0.0.254 all reach a server on 127.0.0.1), and
// slow clients that dribble a request one byte at a time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A TCP connection to 127.0.0.1:port made from `source`; -1 when refused.
inline int ConnectFrom(const char* source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the server has closed its end (a read sees the end or a reset),
// waiting at most `ms`.
inline bool ClosedByServer(int fd, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(std::max<long long>(0, left.count()))) > 0) {
            char c;
            const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n <= 0)
                return true;
            // The server said something (an error page): read it and go on.
            char buf[4096];
            if (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) <= 0)
                return true;
            continue;
        }
        if (left.count() <= 0)
            return false;
    }
}

// Sends `request` one byte every `pace` until the server closes the
// connection or the client is destroyed; never finishes the request when
// `request` is longer than it has time for.
class SlowClient {
public:
    SlowClient(const char* source, int port, std::string request,
               std::chrono::milliseconds pace = std::chrono::milliseconds(200))
        : m_fd(ConnectFrom(source, port)) {
        if (m_fd < 0) {
            m_closed = true;
            return;
        }
        m_thread = std::thread([this, request = std::move(request), pace] {
            for (char c : request) {
                if (m_quit || ::send(m_fd, &c, 1, MSG_NOSIGNAL) != 1)
                    break;
                for (auto slept = std::chrono::milliseconds(0); slept < pace && !m_quit;
                     slept += std::chrono::milliseconds(10))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (ClosedByServer(m_fd, 0))
                    break;
            }
            m_closed = true;
        });
    }
    ~SlowClient() {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // True once the server ended the connection (or it never connected).
    bool closed() const { return m_closed; }
    int fd() const { return m_fd; }

private:
    int m_fd;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_closed{false};
    std::thread m_thread;
};

// A request header that takes minutes at one byte per 200 ms.
inline std::string EndlessHttpHeader() {
    std::string h = "POST /jyx_command HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < 100; ++i)
        h += "X-Slow-" + std::to_string(i) + ": waiting\r\n";
    return h;
}

// A file-port header line that takes minutes at one byte per 200 ms.
inline std::string EndlessFileHeader() {
    return std::string(250, '1');
}
