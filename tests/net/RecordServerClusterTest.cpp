// Several record servers on one PostgreSQL database, as a bureau runs them
// behind a load balancer: parallel uploads from many clients through either
// instance store every transcript once and every file whole, and an instance
// killed in the middle of an upload leaves nothing half-stored while the
// client's retry through the other one succeeds.
#include "NetTestSupport.h"
#include "PostgresTestSupport.h"

#include "RecordStore.h"
#include "net/FileTransfer.h"
#include "net/HttpClient.h"
#include "net/ServerConventions.h"

#include <json/json.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kAccount = "350100198001010011";

// The connection string of one server of this test, named apart: other tests
// share the cluster, and the server's connections are watched or ended by
// their name.
std::string NamedConninfo(const TestDatabase& db, const std::string& name) {
    return db.conninfo() + " application_name=" + name + "_" + db.schema();
}

RecordServerOptions OnDatabase(const TestDatabase& db, const std::string& name = "jyx") {
    RecordServerOptions o;
    o.database = NamedConninfo(db, name);
    // Every client of these tests comes from 127.0.0.1.
    o.maxConnectionsPerAddress = 128;
    return o;
}

// The content of transcript `n`'s PDF: its own bytes throughout.
std::string PdfOf(int n, std::size_t size) {
    std::string s = "%PDF-1.4 transcript " + std::to_string(n) + "\n";
    while (s.size() < size)
        s += char('A' + (s.size() * 7 + std::size_t(n)) % 26);
    return s;
}

std::string WriteTemp(const QTemporaryDir& dir, const std::string& name,
                      const std::string& content) {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One client's upload of transcript `id`: the PDF over the file port, then
// the particulars to "uploadJyx" (each may go to a different instance: the
// tokens are checked by whoever receives them).
struct Client {
    FileTransferOptions transfer;
    Client() {
        transfer.account = kAccount;
        transfer.timeout = std::chrono::milliseconds(60000);
    }
    TransferResult sendFile(int filePort, const std::string& local, const std::string& remote) {
        return UploadFile("127.0.0.1", filePort, local, remote, transfer);
    }
    // True on the server's "ok"; else `answer` gets what came back.
    bool sendParticulars(int port, const std::string& id, const std::string& name,
                         std::string* answer = nullptr) {
        CHttpClient http;
        http.AddParam("usersfz", kAccount);
        http.AddParam("jyx_id", id);
        http.AddParam("answersfz", kAccount);
        http.AddParam("jyxformat", "谈话笔录");
        http.AddParam("answername", name);
        http.AddParam("token", TimedToken(kAccount, std::to_string(std::time(nullptr))));
        const std::string text =
            http.Post("http://127.0.0.1:" + std::to_string(port) + "/uploadJyx", false);
        Json::Value v;
        std::istringstream in(text);
        Json::CharReaderBuilder b;
        std::string errors;
        if (Json::parseFromStream(b, in, &v, &errors) && v["code"] == "0")
            return true;
        if (answer)
            *answer = text.empty() ? "no answer" : text;
        return false;
    }
};

std::string RemotePdf(const std::string& id, const std::string& name) {
    return "/jyx/" + kAccount + "_谈话笔录_" + name + "_" + id + ".pdf";
}

// Chunks no file points at, and files whose chunks do not add up to them.
void ExpectFilesWhole(pqxx::connection& c) {
    pqxx::read_transaction t(c);
    EXPECT_EQ(t.exec("select count(*) from file_chunks where blob_id not in "
                     "(select blob_id from files)")[0][0]
                  .as<int>(),
              0);
    EXPECT_EQ(
        t.exec("select count(*) from files f where size <> coalesce((select "
               "sum(octet_length(data)) from file_chunks c where c.blob_id = f.blob_id), 0)")[0][0]
            .as<int>(),
        0);
}

// The lines of a server's log about refused connections and file transfers
// that did not end in "ok".
std::string Unsuccessful(const std::vector<std::string>& log) {
    std::string out;
    for (const auto& line : log) {
        const bool transfer = line.find(" FILE ") != std::string::npos;
        const bool ok = line.size() >= 3 && line.compare(line.size() - 3, 3, " ok") == 0;
        if ((transfer && !ok) || line.find(" refused") != std::string::npos)
            out += line + "\n";
    }
    return out;
}

// The record server as a process of its own, so that it can be killed.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& database, const std::string& dataDir) {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {RECORD_SERVER_PROGRAM,
                                         "--listen",
                                         "127.0.0.1",
                                         "--port",
                                         "0",
                                         "--file-port",
                                         "0",
                                         "--per-address",
                                         "64",
                                         "--data",
                                         dataDir,
                                         "--database",
                                         database};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_err = out[0];
        // "record-server: HTTP on 127.0.0.1:PORT, file port FILEPORT, ..."
        const std::regex started(R"(HTTP on [^:]+:(\d+), file port (\d+))");
        std::string text;
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_pid > 0 && std::chrono::steady_clock::now() < guard) {
            pollfd p{m_err, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            char buf[512];
            const ssize_t n = ::read(m_err, buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, std::size_t(n));
            std::smatch m;
            if (std::regex_search(text, m, started)) {
                m_port = std::stoi(m[1]);
                m_filePort = std::stoi(m[2]);
                break;
            }
        }
        m_output = text;
    }
    ~ServerProcess() {
        kill();
        if (m_err >= 0)
            ::close(m_err);
    }
    void kill() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    bool started() const { return m_port > 0; }
    int port() const { return m_port; }
    int filePort() const { return m_filePort; }
    const std::string& output() const { return m_output; }

private:
    pid_t m_pid = -1;
    int m_err = -1;
    int m_port = 0;
    int m_filePort = 0;
    std::string m_output;
};

} // namespace

TEST(RecordServerCluster, TwoInstancesStoreParallelUploadsOnceAndWhole) {
    TestDatabase db;
    JYX_REQUIRE_POSTGRES(db);
    LoopbackServer a(OnDatabase(db)), b(OnDatabase(db));
    const int ports[2] = {a.port(), b.port()};
    const int filePorts[2] = {a.filePort(), b.filePort()};
    QTemporaryDir local;

    // Every transcript is uploaded by two clients at the same moment, one
    // through each instance; the PDF goes to one instance and the particulars
    // to the other. Everyone also replaces one shared file.
    constexpr int kTranscripts = 40;
    constexpr std::size_t kPdfBytes = 1'300'000; // more than one chunk of the database
    std::vector<std::string> pdfs;
    for (int n = 0; n < kTranscripts; ++n)
        pdfs.push_back(
            WriteTemp(local, QString("t%1.pdf").arg(n).toStdString(), PdfOf(n, kPdfBytes)));
    std::mutex failedMutex;
    std::string failed;
    const auto fail = [&](const std::string& what) {
        std::lock_guard lock(failedMutex);
        failed += what + "\n";
    };
    std::vector<std::thread> clients;
    for (int n = 0; n < kTranscripts; ++n) {
        for (int side = 0; side < 2; ++side) {
            clients.emplace_back([&, n, side] {
                Client c;
                const std::string id = "R" + std::to_string(n);
                const std::string name = "张" + std::to_string(n);
                const std::string& pdf = pdfs[std::size_t(n)];
                std::string answer;
                if (const auto r = c.sendFile(filePorts[side], pdf, RemotePdf(id, name)); !r.ok())
                    fail(id + " PDF: " + r.error);
                else if (const auto r = c.sendFile(filePorts[1 - side], pdf, "/jyx/shared.pdf");
                         !r.ok())
                    fail(id + " shared file: " + r.error);
                else if (!c.sendParticulars(ports[1 - side], id, name, &answer))
                    fail(id + " particulars: " + answer);
            });
        }
    }
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(failed, "") << Unsuccessful(a.log()) << Unsuccessful(b.log());

    // Each transcript once, with its own PDF whole (a few fetched over the
    // file port as a client does, the rest read from the store).
    EXPECT_EQ(a.server().store().count(), kTranscripts);
    Client reader;
    for (int n = 0; n < kTranscripts; ++n) {
        const std::string id = "R" + std::to_string(n);
        StoredRecord r;
        ASSERT_TRUE(b.server().store().get(kAccount, id, r)) << id;
        std::string content;
        if (n < 4) {
            const std::string got = local.filePath(QString::fromStdString(id)).toStdString();
            ASSERT_TRUE(
                DownloadFile("127.0.0.1", filePorts[n % 2], got, r.pdf, reader.transfer).ok())
                << r.pdf;
            content = ReadAll(got);
        } else {
            const auto file = a.server().store().files().open(r.pdf);
            ASSERT_TRUE(file) << r.pdf;
            content.resize(file->size());
            content.resize(file->read(content.data(), content.size()));
        }
        EXPECT_TRUE(content == PdfOf(n, kPdfBytes)) << id;
    }
    // The shared file is one client's content, whole.
    const std::string shared = local.filePath("shared").toStdString();
    ASSERT_TRUE(
        DownloadFile("127.0.0.1", filePorts[0], shared, "jyx/shared.pdf", reader.transfer).ok());
    const std::string content = ReadAll(shared);
    const std::regex which(R"(^%PDF-1\.4 transcript (\d+)\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(content, m, which));
    EXPECT_TRUE(content == PdfOf(std::stoi(m[1]), kPdfBytes));
    ExpectFilesWhole(*db.connect());
}

TEST(RecordServerCluster, AnInstanceKilledMidUploadLeavesNothingHalfStored) {
    TestDatabase db;
    JYX_REQUIRE_POSTGRES(db);
    QTemporaryDir local, dataA;
    ServerProcess a(NamedConninfo(db, "killed"), dataA.path().toStdString());
    ASSERT_TRUE(a.started()) << a.output();
    LoopbackServer b(OnDatabase(db));
    Client client;
    const std::string id = "R1";
    const std::string remote = RemotePdf(id, "张三");
    const std::string key = remote.substr(1);
    const std::string first = PdfOf(1, 200'000), second = PdfOf(2, 3'500'000);
    ASSERT_TRUE(client.sendFile(b.filePort(), WriteTemp(local, "1.pdf", first), remote).ok());

    // Hold the file's row, so that instance A, replacing it, stops inside its
    // transaction with the new content's chunks written: then kill A.
    auto holder = db.connect();
    pqxx::work hold(*holder);
    hold.exec_params("select 1 from files where name = $1 for update", key);
    TransferResult broken;
    std::thread upload(
        [&] { broken = client.sendFile(a.filePort(), WriteTemp(local, "2.pdf", second), remote); });
    auto watcher = db.connect();
    int backend = 0;
    ASSERT_TRUE(WaitUntil([&] {
        pqxx::nontransaction t(*watcher);
        const pqxx::result r =
            t.exec_params("select pid from pg_stat_activity where wait_event_type = 'Lock' and "
                          "application_name = $1",
                          "killed_" + db.schema());
        backend = r.empty() ? 0 : r[0][0].as<int>();
        return backend != 0;
    }));
    a.kill();
    upload.join();
    EXPECT_FALSE(broken.ok());
    hold.abort();
    // The killed instance's transaction ends with its connection.
    ASSERT_TRUE(WaitUntil([&] {
        pqxx::nontransaction t(*watcher);
        return t.exec_params("select 1 from pg_stat_activity where pid = $1", backend).empty();
    }));
    {
        const auto r = b.server().store().files().open(key);
        ASSERT_TRUE(r);
        std::string content(r->size(), '\0');
        EXPECT_EQ(r->read(content.data(), content.size()), first.size());
        EXPECT_TRUE(content == first);
    }
    EXPECT_EQ(b.server().store().count(), 0);
    ExpectFilesWhole(*watcher);

    // The client's retry through the other instance.
    ASSERT_TRUE(client.sendFile(b.filePort(), local.filePath("2.pdf").toStdString(), remote).ok());
    ASSERT_TRUE(client.sendParticulars(b.port(), id, "张三"));
    StoredRecord r;
    ASSERT_TRUE(b.server().store().get(kAccount, id, r));
    EXPECT_EQ(r.pdf, key);
    const std::string got = local.filePath("got.pdf").toStdString();
    ASSERT_TRUE(DownloadFile("127.0.0.1", b.filePort(), got, key, client.transfer).ok());
    EXPECT_TRUE(ReadAll(got) == second);
    EXPECT_EQ(b.server().store().count(), 1);
    ExpectFilesWhole(*watcher);
}

TEST(RecordServerCluster, ConnectionsTheDatabaseDroppedAreOpenedAgain) {
    TestDatabase db;
    JYX_REQUIRE_POSTGRES(db);
    LoopbackServer server(OnDatabase(db, "dropped"));
    QTemporaryDir local;
    Client client;
    const std::string pdf = WriteTemp(local, "t.pdf", PdfOf(1, 5000));
    // Uploads at once leave several connections open in the server.
    std::vector<std::thread> uploads;
    for (int i = 0; i < 8; ++i)
        uploads.emplace_back([&, i] {
            EXPECT_TRUE(
                Client().sendFile(server.filePort(), pdf, "/jyx/p" + std::to_string(i)).ok());
        });
    for (auto& t : uploads)
        t.join();
    ASSERT_TRUE(client.sendFile(server.filePort(), pdf, RemotePdf("R1", "张三")).ok());
    // A restart of the database, or an administrator, ends every connection
    // the server holds; the next requests are served all the same.
    auto admin = db.connect();
    EXPECT_GT(pqxx::nontransaction(*admin)
                  .exec_params("select pg_terminate_backend(pid) from pg_stat_activity "
                               "where application_name = $1",
                               "dropped_" + db.schema())
                  .size(),
              1u);
    EXPECT_TRUE(client.sendParticulars(server.port(), "R1", "张三"));
    EXPECT_TRUE(client.sendFile(server.filePort(), pdf, RemotePdf("R2", "李四")).ok());
    EXPECT_TRUE(client.sendParticulars(server.port(), "R2", "李四"));
    EXPECT_EQ(server.server().store().count(), 2);
}
