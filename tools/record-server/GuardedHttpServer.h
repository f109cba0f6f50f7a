// The HTTP side of the record server: cpp-httplib's request handling, served
// one request per connection on a thread of its own, each with a deadline
// for the whole request, a cap on the connections per address, and a stop
// that cuts every connection off at once.
#pragma once

#include "Connections.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

struct HttpLimits {
    std::chrono::seconds requestDeadline{30};
    std::chrono::seconds idle{10};
    std::size_t maxPerAddress = 8;
    std::size_t maxConnections = 256;
};

class GuardedHttpServer : public httplib::Server {
public:
    explicit GuardedHttpServer(HttpLimits limits);
    ~GuardedHttpServer() override;

    // Called with the peer address of every connection refused by the caps.
    void setRefusalLog(std::function<void(const std::string&)> log) { m_refused = std::move(log); }
    // Binds to `port` of `host` (0: any free port); the bound port, or -1.
    // The queue of connections not yet accepted holds `backlog`: cpp-httplib
    // leaves it at 5, and clients connecting beyond that at once were reset.
    int bindTo(const std::string& host, int port, int backlog = 512);
    // Stops listening and ends every connection being served.
    void stopServing();

private:
    bool process_and_close_socket(socket_t sock) override;

    HttpLimits m_limits;
    ConnectionLimits m_connections;
    std::atomic<bool> m_stopping{false};
    int m_listening = -1;
    std::function<void(const std::string&)> m_refused;
};
