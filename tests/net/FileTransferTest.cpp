// The file-port client: its framing byte for byte, and whole transfers both
// ways against the record server on loopback (large, empty, Chinese names),
// and against servers that refuse, stall or vanish midway.
#include "NetTestSupport.h"

#include "net/FileTransfer.h"
#include "net/ServerConventions.h"
#include "text/TextCodec.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kAccount = "350100198001010011";

// The 30-second default gives loopback transfers plenty of time. The stall tests pass 300 ms so
// they end quickly, and the slow-answer test passes 60 s so a 3-second pause still fits.
FileTransferOptions Options(std::chrono::milliseconds timeout = 30s) {
    FileTransferOptions o;
    o.account = kAccount;
    o.timeout = timeout;
    return o;
}

// Reads in binary mode so zero bytes and CR/LF come back unchanged. For a file that cannot be
// opened, nothing is extracted and the result is an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the bytes are on disk
// before the file is uploaded or compared. Any earlier contents are replaced.
void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The fixed seed 42 gives the same content on every run, so a mismatch can be reproduced. Each
// byte takes the low 8 bits of one generator output, so zero bytes, CR and LF all appear in the
// data.
std::string RandomBytes(std::size_t n) {
    std::mt19937 gen(42);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(gen() & 0xff);
    return s;
}

// A file-port stand-in that accepts one connection, keeps what arrives,
// answers with `reply` after `afterBytes` bytes (and `delay`, a server busy
// storing the file) and then closes.
class ScriptedFilePort {
public:
    // The listening socket exists before the thread starts. The thread is started here so the port
    // is accepting before the client under check connects.
    ScriptedFilePort(std::size_t afterBytes, std::string reply,
                     std::chrono::milliseconds delay = std::chrono::milliseconds(0))
        : m_socket(true), m_after(afterBytes), m_reply(std::move(reply)) {
        // The thread uses this object's members. All of them are built before the constructor body
        // runs, and the destructor joins the thread before any member is destroyed.
        m_thread = std::thread([this, delay] {
            // If the destructor shuts the listener down before any client connects, accept fails
            // and the thread returns without ever setting m_done.
            const int fd = ::accept(m_socket.fd(), nullptr, nullptr);
            if (fd < 0)
                return;
            char buf[65536];
            // Stops at the first read that brings the total to at least m_after bytes, or when the
            // peer closes. One recv can take up to 64 KiB, so the total may overshoot. With
            // afterBytes 1, the reply goes out as soon as the first bytes of the request arrive.
            while (m_received.size() < m_after) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                m_received.append(buf, std::size_t(n));
            }
            // The delay stands for a server busy storing the file. The send uses MSG_NOSIGNAL, so
            // a client that has already gone does not raise SIGPIPE in the test process.
            std::this_thread::sleep_for(delay);
            ::send(fd, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
            ::close(fd);
            // Set only after the socket is closed, so received() sees every byte kept. It is
            // atomic because received() polls it from the test thread.
            m_done = true;
        });
    }
    // The shutdown wakes an accept that is still waiting, so the join cannot hang when no client
    // came. If a client did come, the join waits until the reply has been sent.
    ~ScriptedFilePort() {
        ::shutdown(m_socket.fd(), SHUT_RDWR);
        m_thread.join();
    }
    int port() const { return m_socket.port(); }
    // Waits for the thread to finish before copying, because reading m_received while the thread
    // still appends to it would race.
    std::string received() {
        WaitUntil([this] { return m_done.load(); });
        return m_received;
    }

private:
    LoopbackSocket m_socket;
    std::size_t m_after;
    std::string m_reply;
    std::string m_received;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace

// The table fixes the kind codes. PNG in any letter case gives 1 for upload and 11 for download,
// PDF gives 0 and 10, and other extensions give 0 for both. Only the last extension counts
// ("x.png.pdf" is a PDF), and a leading path is ignored.
TEST(FileTransferFraming, KindsFollowTheNameAsTheServerExpects) {
    struct Case {
        const char* name;
        int upload, download;
    } cases[] = {
        {"a.png", 1, 11},     {"a.PNG", 1, 11},     {"a.pdf", 0, 10},
        {"x.png.pdf", 0, 10}, {"1_sig.png", 1, 11}, {"/jyx/a_b_c_1.PDF", 0, 10},
        {"a.txt", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UploadKind(c.name), c.upload) << c.name;
        EXPECT_EQ(DownloadKind(c.name), c.download) << c.name;
    }
}

TEST(FileTransferFraming, UploadPreambleEndsWithTheSizeLineAndOneZeroByte) {
    // The digest covers the account, the time text and a fixed suffix, so one time value always
    // yields one header line.
    const std::string digest = Md5Hex(kAccount + "1765432100=qv&kt");
    EXPECT_EQ(FileHeaderLine(kAccount, "1765432100"), kAccount + "_1765432100_" + digest + "\r\n");
    // After the header come the kind "0", then "10" (the length of "/jyx/a.pdf"), then the name
    // followed directly by the size 20000, CRLF and one zero byte. The download request instead
    // ends with kind 11, length 9 for "7_sig.png", and the bare name.
    EXPECT_EQ(UploadPreamble(kAccount, "1765432100", "/jyx/a.pdf", 20000),
              kAccount + "_1765432100_" + digest + "\r\n0\r\n10\r\n/jyx/a.pdf20000\r\n" +
                  std::string(1, '\0'));
    EXPECT_EQ(DownloadRequest(kAccount, "1765432100", "7_sig.png"),
              kAccount + "_1765432100_" + digest + "\r\n11\r\n9\r\n7_sig.png");
}

// The scheme, port and path are dropped, and the brackets of an IPv6 literal are removed. A base
// address without a scheme still yields its host, and an empty base yields an empty host.
TEST(FileTransferFraming, HostIsTakenFromTheBaseAddress) {
    struct Case {
        const char* base;
        const char* host;
    } cases[] = {
        {"http://10.1.2.3:8001/jyx/", "10.1.2.3"},
        {"http://10.1.2.3/", "10.1.2.3"},
        {"http://records.example:8001", "records.example"},
        {"http://[::1]:8001/", "::1"},
        {"10.1.2.3:8001", "10.1.2.3"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UploadHost(c.base), c.host) << c.base;
}

TEST(FileTransferFraming, UploadSendsExactlyTheFramedFile) {
    QTemporaryDir dir;
    const fs::path local = fs::path(dir.path().toStdString()) / "t.pdf";
    const std::string content = RandomBytes(10241); // two pieces
    WriteAll(local, content);
    // Built only so the port knows how many bytes to wait for and what the tail should be. The
    // client computes its own time for the header.
    const std::string preamble = UploadPreamble(kAccount, CurrentTimeText(), "/jyx/t.pdf", 10241);
    ScriptedFilePort port(preamble.size() + content.size(), "ok");
    const TransferResult r = UploadFile("127.0.0.1", port.port(), local, "/jyx/t.pdf", Options());
    EXPECT_TRUE(r.ok()) << r.error;
    const std::string sent = port.received();
    // Stops the check here, so the substr calls below never work on a reply shorter than the
    // preamble.
    ASSERT_GE(sent.size(), preamble.size());
    // The header's time may have moved on by a second; the rest is exact.
    const auto afterHeader = sent.find("\r\n") + 2;
    // Skipping the first line on both sides leaves the kind, name length, name, size, zero byte
    // and file bytes. These must match exactly, with nothing extra after the content.
    EXPECT_EQ(sent.substr(afterHeader), preamble.substr(preamble.find("\r\n") + 2) + content);
}

// The cases cover a 3 MiB file (3u << 20 = 3145728 bytes) under a directory with a Chinese name, a
// 10240-byte picture, and a 1-byte picture.
TEST(FileTransferServer, FilesGoAndComeBackWhole) {
    LoopbackServer server;
    QTemporaryDir dir;
    const fs::path base(dir.path().toStdString());
    const fs::path files = fs::path(server.dataDir()) / "files";
    struct Case {
        std::string remote; // UTF-8
        std::string stored; // where the server keeps it, UTF-8
        std::size_t size;
    } cases[] = {
        {"/jyx/350100198001010011_询问笔录_张三_20260314.pdf",
         "jyx/350100198001010011_询问笔录_张三_20260314.pdf", 3u << 20},
        {"20260314_sig.png", "20260314_sig.png", 10240},
        {"20260314_fig.png", "20260314_fig.png", 1},
    };
    for (const Case& c : cases) {
        const std::string content = RandomBytes(c.size);
        WriteAll(base / "up.bin", content);
        const TransferResult up = UploadFile("127.0.0.1", server.filePort(),
                                             (base / "up.bin").string(), c.remote, Options());
        ASSERT_TRUE(up.ok()) << c.remote << ": " << up.error;
        // The stored path is the remote name without its leading slash, under the server's files
        // directory.
        EXPECT_EQ(ReadAll(files / c.stored), content) << c.stored;

        const fs::path back = base / "back.bin";
        const TransferResult down =
            DownloadFile("127.0.0.1", server.filePort(), back.string(), c.remote, Options());
        ASSERT_TRUE(down.ok()) << c.remote << ": " << down.error;
        EXPECT_EQ(ReadAll(back), content) << c.remote;
        // The downloaded copy is removed each round, so a later download that writes nothing
        // cannot pass on an earlier case's file.
        fs::remove(back);
    }
}

TEST(FileTransferServer, EmptyAndMissingFiles) {
    LoopbackServer server;
    QTemporaryDir dir;
    const fs::path base(dir.path().toStdString());
    // An empty local file is not sent.
    WriteAll(base / "empty.png", "");
    EXPECT_EQ(UploadFile("127.0.0.1", server.filePort(), (base / "empty.png").string(), "e_sig.png",
                         Options())
                  .status,
              TransferStatus::EmptyFile);
    EXPECT_EQ(UploadFile("127.0.0.1", server.filePort(), (base / "none.png").string(), "e_sig.png",
                         Options())
                  .status,
              TransferStatus::NoLocalFile);
    // An empty file the server has comes back empty; one it lacks leaves no
    // file, and an older local file of that name stays as it was.
    WriteAll(fs::path(server.dataDir()) / "files" / "empty_sig.png", "");
    const fs::path got = base / "got.png";
    EXPECT_TRUE(
        DownloadFile("127.0.0.1", server.filePort(), got.string(), "empty_sig.png", Options())
            .ok());
    EXPECT_TRUE(fs::exists(got));
    EXPECT_EQ(fs::file_size(got), 0u);

    WriteAll(got, "older");
    EXPECT_EQ(DownloadFile("127.0.0.1", server.filePort(), got.string(), "none_sig.png", Options())
                  .status,
              TransferStatus::NotFound);
    EXPECT_EQ(ReadAll(got), "older");
    // Here no local file existed before, and the failed download must not create one.
    EXPECT_FALSE(DownloadFile("127.0.0.1", server.filePort(), (base / "x.png").string(),
                              "none_sig.png", Options())
                     .ok());
    EXPECT_FALSE(fs::exists(base / "x.png"));
}

TEST(FileTransferFailures, ServerGoneMidwayLeavesNoHalfFile) {
    QTemporaryDir dir;
    const fs::path base(dir.path().toStdString());
    const fs::path local = base / "sig.png";
    WriteAll(local, "the old picture");
    {
        // Announces 100000 bytes, sends 5000 and goes away.
        ScriptedFilePort port(1, "100000\r\n" + std::string(5000, 'x'));
        // The connection closes after 5000 of the 100000 announced bytes, which must count as
        // Broken. The older local file must be left untouched.
        const TransferResult r =
            DownloadFile("127.0.0.1", port.port(), local.string(), "1_sig.png", Options());
        EXPECT_EQ(r.status, TransferStatus::Broken);
        EXPECT_EQ(ReadAll(local), "the old picture");
    }
    {
        // Closes before it says how large the file is.
        ScriptedFilePort port(1, "");
        EXPECT_EQ(
            DownloadFile("127.0.0.1", port.port(), local.string(), "1_sig.png", Options()).status,
            TransferStatus::Broken);
        EXPECT_EQ(ReadAll(local), "the old picture");
    }
    {
        // An upload whose server closes without "ok" has not arrived.
        ScriptedFilePort port(10, "");
        // Only a failure and a non-empty message are required; the exact status is not fixed here.
        const TransferResult r =
            UploadFile("127.0.0.1", port.port(), local.string(), "1_sig.png", Options());
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(TransferFailureText(r).empty());
    }
    {
        ScriptedFilePort port(10, "cannot write");
        const TransferResult r =
            UploadFile("127.0.0.1", port.port(), local.string(), "1_sig.png", Options());
        // Any reply other than "ok" is a refusal, and the server's own words are kept in answer.
        EXPECT_EQ(r.status, TransferStatus::Refused);
        EXPECT_EQ(r.answer, "cannot write");
    }
    // Only sig.png remains, so none of the failed downloads left a partial or temporary file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(base), fs::directory_iterator()), 1);
}

TEST(FileTransferFailures, AnAnswerThatTakesAWhileStillCounts) {
    // A server that needs seconds to store the file (a busy shared database)
    // has stored it when it says "ok"; the upload is done.
    QTemporaryDir dir;
    const fs::path local = fs::path(dir.path().toStdString()) / "t.pdf";
    WriteAll(local, "pdf");
    // Used only for its length, so the port waits until the 3-byte file has fully arrived before
    // it pauses and answers.
    const std::string preamble = UploadPreamble(kAccount, CurrentTimeText(), "/jyx/t.pdf", 3);
    ScriptedFilePort port(preamble.size() + 3, "ok", 3s);
    const TransferResult r =
        UploadFile("127.0.0.1", port.port(), local.string(), "/jyx/t.pdf", Options(60s));
    EXPECT_TRUE(r.ok()) << r.error;
}

TEST(FileTransferFailures, NoServerStallAndCancel) {
    QTemporaryDir dir;
    const fs::path local = fs::path(dir.path().toStdString()) / "a.pdf";
    WriteAll(local, "pdf");
    // This socket refuses connections, which the client reports as NoConnection.
    LoopbackSocket refusing(false);
    TransferResult r = UploadFile("127.0.0.1", refusing.port(), local.string(), "a.pdf", Options());
    EXPECT_EQ(r.status, TransferStatus::NoConnection);
    EXPECT_EQ(TransferFailureText(r), "上传失败!连接服务器失败！");
    // Names under .invalid never resolve, so a failed name lookup is checked to be NoConnection as
    // well.
    EXPECT_EQ(UploadFile("no-such-host.invalid", 8003, local.string(), "a.pdf", Options()).status,
              TransferStatus::NoConnection);

    // A server that accepts and never answers: the transfer ends at its deadline ...
    LoopbackSocket silent(true);
    // The silent server accepts but never sends, so only the 300 ms deadline ends the download.
    // The local file keeps its contents.
    r = DownloadFile("127.0.0.1", silent.port(), local.string(), "a.pdf", Options(300ms));
    EXPECT_EQ(r.status, TransferStatus::TimedOut);
    EXPECT_EQ(ReadAll(local), "pdf");
    EXPECT_EQ(
        UploadFile("127.0.0.1", silent.port(), local.string(), "a.pdf", Options(300ms)).status,
        TransferStatus::TimedOut);
    // ... or when another thread cancels it.
    std::atomic<bool> cancel{false};
    // The 600-second deadline cannot be reached in test time, so only the flag set after 200 ms
    // can end this download.
    FileTransferOptions o = Options(600s);
    o.cancel = &cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(200ms);
        cancel = true;
    });
    r = DownloadFile("127.0.0.1", silent.port(), local.string(), "a.pdf", o);
    // Joined after the download returns, so the thread never outlives the cancel flag it writes.
    canceller.join();
    EXPECT_EQ(r.status, TransferStatus::Cancelled);
}
