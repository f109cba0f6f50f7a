// The record server under a whole office's load, with misbehaving clients on
// loopback: slow clients must not hold up anyone else, every request and
// transfer ends at its deadline, one address cannot take every connection,
// a stop does not wait for anyone, and parallel uploads of one name never
// mix their contents.
#include "NetTestSupport.h"
#include "SlowClients.h"

#include "ServerTokens.h"
#include "net/HttpClient.h"
#include "net/ServerConventions.h"

#include <json/json.h>

#include <barrier>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kAccount = "350100198001010011";

std::string Header() {
    const std::string t = std::to_string(std::time(nullptr));
    return kAccount + "_" + t + "_" + TimedToken(kAccount, t) + "\r\n";
}

std::string UploadStart(const std::string& name, std::size_t size) {
    return Header() + "1\r\n" + std::to_string(name.size()) + "\r\n" + name + std::to_string(size) +
           "\r\n" + std::string(1, '\0');
}

bool SendAll(int fd, const std::string& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

// Everything the server says until it closes (or 30 s of silence).
std::string ReadToEnd(int fd) {
    timeval tv{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string answer;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
        answer.append(buf, std::size_t(n));
    return answer;
}

std::string UploadFrom(const char* source, int port, const std::string& name,
                       const std::string& content) {
    const int fd = ConnectFrom(source, port);
    if (fd < 0)
        return "<refused>";
    std::string answer;
    if (SendAll(fd, UploadStart(name, content.size()) + content))
        answer = ReadToEnd(fd);
    ::close(fd);
    return answer;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A command-check request from 127.0.0.1 that gives up after `total`.
std::string Command(const LoopbackServer& server, std::chrono::milliseconds total = 20s) {
    CHttpClient client;
    client.AddParam("usersfz", kAccount);
    client.AddParam("token", PlainToken(kAccount));
    client.SetTimeouts(5s, total);
    return client.Post(server.url("/jyx_command"), false);
}

RecordServerOptions Patient() {
    RecordServerOptions o;
    o.requestDeadlineSeconds = 3600;
    o.transferDeadlineSeconds = 3600;
    o.idleSeconds = 3600;
    return o;
}

// Runs `fn` on its own thread and tells whether it returned within `guard`
// (a guard against hanging, not a measure of speed).
bool ReturnsWithin(std::chrono::seconds guard, std::function<void()> fn) {
    auto done = std::async(std::launch::async, std::move(fn));
    return done.wait_for(guard) == std::future_status::ready;
}

} // namespace

TEST(RecordServerFilesParallel, UploadsOfOneNameNeverMixTheirContents) {
    LoopbackServer server;
    constexpr int kClients = 6;
    constexpr std::size_t kHalf = 200000;
    // Every sender has sent half of its file before any sends the rest, so
    // all six transfers are open on the same name at once.
    std::barrier halfway(kClients);
    std::vector<std::string> contents, answers(kClients);
    for (int i = 0; i < kClients; ++i)
        contents.push_back(std::string(2 * kHalf, char('a' + i)));
    std::vector<std::thread> senders;
    for (int i = 0; i < kClients; ++i) {
        senders.emplace_back([&, i] {
            const int fd = ConnectFrom("127.0.0.1", server.filePort());
            ASSERT_GE(fd, 0);
            SendAll(fd, UploadStart("jyx/same.pdf", 2 * kHalf) + contents[i].substr(0, kHalf));
            halfway.arrive_and_wait();
            SendAll(fd, contents[i].substr(kHalf));
            answers[i] = ReadToEnd(fd);
            ::close(fd);
        });
    }
    for (auto& t : senders)
        t.join();
    for (const auto& a : answers)
        EXPECT_EQ(a, "ok");
    const fs::path dir = fs::path(server.dataDir()) / "files" / "jyx";
    const std::string stored = ReadAll(dir / "same.pdf");
    EXPECT_TRUE(std::find(contents.begin(), contents.end(), stored) != contents.end())
        << "the stored file mixes several uploads";
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(RecordServerFilesLimits, IdleConnectionsOfOneAddressDoNotLockThePort) {
    LoopbackServer server(Patient());
    std::vector<std::unique_ptr<SlowClient>> idle;
    for (int i = 0; i < 64; ++i) // each sends one byte, then nothing for minutes
        idle.push_back(std::make_unique<SlowClient>("127.0.0.2", server.filePort(), "1", 600000ms));
    // Those beyond the address's cap are closed at once ...
    std::this_thread::sleep_for(500ms);
    int open = 0;
    for (auto& c : idle)
        open += ClosedByServer(c->fd(), 0) ? 0 : 1;
    EXPECT_EQ(open, 8);
    // ... and another address is served while the rest still hang on.
    EXPECT_EQ(UploadFrom("127.0.0.1", server.filePort(), "a.pdf", "content"), "ok");
    EXPECT_EQ(ReadAll(fs::path(server.dataDir()) / "files" / "a.pdf"), "content");
}

TEST(RecordServerFilesLimits, SlowTransfersEndAtTheirDeadline) {
    RecordServerOptions o;
    o.transferDeadlineSeconds = 1;
    o.minTransferBytesPerSecond = 1u << 20;
    LoopbackServer server(o);
    // A header that never ends, and content that trickles in: both are cut
    // off although each byte arrives well within the idle time.
    SlowClient header("127.0.0.1", server.filePort(), EndlessFileHeader(), 100ms);
    SlowClient content("127.0.0.1", server.filePort(),
                       UploadStart("slow.pdf", 1000) + std::string(1000, 'x'), 50ms);
    ASSERT_TRUE(WaitUntil([&] { return header.closed() && content.closed(); }));
    const fs::path files = fs::path(server.dataDir()) / "files";
    EXPECT_EQ(std::distance(fs::directory_iterator(files), fs::directory_iterator()), 0);
}

TEST(RecordServerFilesLimits, StopDoesNotWaitForSlowClients) {
    LoopbackServer server(Patient());
    std::vector<std::unique_ptr<SlowClient>> slow;
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
        slow.push_back(
            std::make_unique<SlowClient>(source, server.filePort(), EndlessFileHeader(), 500ms));
    std::this_thread::sleep_for(300ms); // every client is connected and being served
    EXPECT_TRUE(ReturnsWithin(5s, [&] { server.server().stop(); }));
    for (auto& c : slow)
        EXPECT_TRUE(ClosedByServer(c->fd(), 2000));
}

TEST(RecordServerHttpLimits, SlowClientsDoNotHoldUpOtherRequests) {
    LoopbackServer server(Patient());
    std::vector<std::unique_ptr<SlowClient>> slow;
    for (int i = 0; i < 8; ++i) {
        const std::string source = "127.0.0." + std::to_string(10 + i);
        slow.push_back(
            std::make_unique<SlowClient>(source.c_str(), server.port(), EndlessHttpHeader()));
    }
    std::this_thread::sleep_for(300ms);
    const std::string answer = Command(server);
    EXPECT_NE(answer.find("\"code\""), std::string::npos) << answer;
    for (auto& c : slow)
        EXPECT_FALSE(c->closed()) << "the slow clients are still being served";
}

TEST(RecordServerHttpLimits, SlowRequestsEndAtTheirDeadline) {
    RecordServerOptions o;
    o.requestDeadlineSeconds = 1;
    LoopbackServer server(o);
    SlowClient slow("127.0.0.1", server.port(), EndlessHttpHeader(), 100ms);
    EXPECT_TRUE(WaitUntil([&] { return slow.closed(); }));
    EXPECT_NE(Command(server).find("\"code\""), std::string::npos);
}

TEST(RecordServerHttpLimits, OneAddressCannotTakeEveryConnection) {
    RecordServerOptions o = Patient();
    o.maxConnectionsPerAddress = 4;
    LoopbackServer server(o);
    std::vector<std::unique_ptr<SlowClient>> held;
    for (int i = 0; i < 4; ++i)
        held.push_back(
            std::make_unique<SlowClient>("127.0.0.2", server.port(), EndlessHttpHeader()));
    std::this_thread::sleep_for(300ms);
    // The fifth from that address is closed at once, while the four go on.
    const int fifth = ConnectFrom("127.0.0.2", server.port());
    ASSERT_GE(fifth, 0);
    EXPECT_TRUE(ClosedByServer(fifth, 5000));
    ::close(fifth);
    for (auto& c : held)
        EXPECT_FALSE(c->closed());
    // Other addresses are served.
    EXPECT_NE(Command(server).find("\"code\""), std::string::npos);
}

TEST(RecordServerHttpLimits, StopDoesNotWaitForSlowClients) {
    LoopbackServer server(Patient());
    std::vector<std::unique_ptr<SlowClient>> slow;
    for (int i = 0; i < 8; ++i) {
        const std::string source = "127.0.0." + std::to_string(20 + i);
        slow.push_back(
            std::make_unique<SlowClient>(source.c_str(), server.port(), EndlessHttpHeader()));
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(ReturnsWithin(5s, [&] { server.server().stop(); }));
    for (auto& c : slow)
        EXPECT_TRUE(ClosedByServer(c->fd(), 2000));
}

// Every connection is made before the first request goes out, so they all
// wait in the port's queue together; each must still be answered.
int AnsweredOfMany(int port, const std::string& request, const std::string& answer) {
    std::vector<int> fds;
    for (int i = 0; i < 300; ++i) {
        const int fd = ConnectFrom("127.0.0.1", port);
        if (fd < 0)
            break;
        timeval tv{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        fds.push_back(fd);
    }
    for (int fd : fds)
        SendAll(fd, request);
    int answered = 0;
    for (int fd : fds) {
        std::string got(answer.size(), '\0');
        answered +=
            ::recv(fd, got.data(), got.size(), MSG_WAITALL) == ssize_t(got.size()) && got == answer;
        ::close(fd);
    }
    return answered;
}

TEST(RecordServerLimits, AWholeOfficeConnectingAtOnceIsServed) {
    RecordServerOptions o;
    o.maxConnectionsPerAddress = 512;
    o.maxConnections = 512;
    LoopbackServer server(o);
    EXPECT_EQ(AnsweredOfMany(server.port(),
                             "GET /jyx_template HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                             "HTTP/1.1 200"),
              300);
    EXPECT_EQ(AnsweredOfMany(server.filePort(), Header() + "10\r\n5\r\nx.pdf", "0\r\n"), 300);
}
