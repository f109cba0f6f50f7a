/*
 * Runs cpp-httplib's request handling with one thread per accepted connection and one request per
 * connection. The constructor installs ThreadPerConnection as the task queue and captures the
 * listening socket. process_and_close_socket admits each socket through ConnectionLimits, wraps it
 * in a DeadlineSocket and DeadlineStream, processes a single request and then releases its place.
 * stopServing sets the shared m_stopping flag before stopping the accept loop and cutting off open
 * connections.
 */
#include "GuardedHttpServer.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <list>
#include <mutex>
#include <thread>

namespace {

// cpp-httplib's stream over a socket whose every wait ends at the request's
// deadline.
class DeadlineStream : public httplib::Stream {
public:
    explicit DeadlineStream(DeadlineSocket& socket) : m_socket(socket) {}

    bool is_readable() const override { return m_socket.readableWithin(0) || wait(); }
    bool is_writable() const override { return true; } // writeAll waits itself
    ssize_t read(char* ptr, size_t size) override { return m_socket.read(ptr, size); }
    ssize_t write(const char* ptr, size_t size) override {
        return m_socket.writeAll(std::string_view(ptr, size)) ? ssize_t(size) : -1;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address(::getsockname, ip, port);
    }
    socket_t socket() const override { return m_socket.fd(); }

private:
    // A read follows is_readable(): let it do the waiting.
    bool wait() const { return true; }

    // If the lookup fails, ip stays empty and port stays 0, taken from the initial buffers.
    void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "0";
        if (get(m_socket.fd(), reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            ::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, service,
                          sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
        ip = host;
        port = std::atoi(service);
    }

    DeadlineSocket& m_socket;
};

// A thread for every accepted connection: a slow client holds only its own
// thread. The caps bound how many there are.
class ThreadPerConnection : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override {
        std::lock_guard lock(m_mutex);
        // Finished threads are joined on each new connection, so the list does not grow with every
        // connection ever served.
        reap();
        // std::list keeps each slot's address fixed while others are erased, so the thread can set
        // its own done flag by reference.
        auto& slot = m_threads.emplace_back();
        slot.thread = std::thread([fn = std::move(fn), &slot] {
            fn();
            slot.done = true;
        });
    }
    void shutdown() override {
        std::lock_guard lock(m_mutex);
        // Joins every thread, finished or not, while holding the lock, so no new thread is added
        // meanwhile.
        for (auto& slot : m_threads)
            slot.thread.join();
        m_threads.clear();
    }

private:
    struct Slot {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void reap() {
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            if (it->done) {
                it->thread.join();
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::mutex m_mutex;
    std::list<Slot> m_threads;
};

} // namespace

GuardedHttpServer::GuardedHttpServer(HttpLimits limits)
    : m_limits(limits), m_connections(limits.maxPerAddress, limits.maxConnections) {
    new_task_queue = [] { return new ThreadPerConnection; };
    // Only the listening socket passes here: remember it.
    set_socket_options([this](socket_t sock) {
        httplib::default_socket_options(sock);
        // The stored descriptor lets bindTo call listen again with its own backlog.
        m_listening = sock;
    });
}

int GuardedHttpServer::bindTo(const std::string& host, int port, int backlog) {
    // bind_to_any_port returns the chosen port or -1. bind_to_port only reports success, so the
    // requested port is returned.
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound > 0 && m_listening >= 0)
        ::listen(m_listening, backlog);
    return bound;
}

GuardedHttpServer::~GuardedHttpServer() {
    stopServing();
}

void GuardedHttpServer::stopServing() {
    // Set first, so sockets accepted during the stop are refused and running DeadlineSockets see
    // the flag.
    m_stopping = true;
    stop();
    m_connections.shutdownAll();
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    const std::string peer = PeerAddress(sock);
    if (m_stopping || !m_connections.admit(sock, peer)) {
        // Refusals that happen during a stop are not logged.
        if (m_refused && !m_stopping)
            m_refused(peer);
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return false;
    }
    // The deadline covers the whole request, counted from admission, not each single read.
    DeadlineSocket socket(sock, Clock::now() + m_limits.requestDeadline, m_stopping, m_limits.idle);
    DeadlineStream stream(socket);
    // One request per connection: an idle kept-alive connection would hold
    // a thread and a place under the caps for nothing.
    bool closed = false;
    const bool ok = process_request(stream, true, closed, [](httplib::Request&) {});
    // The place under the caps is freed before the socket is closed.
    m_connections.release(sock, peer);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}
