// The exchange with the record server on loopback, each cost against a
// baseline measured in the same run:
//   Upload   200 already-rendered 20-page transcript PDFs, each sent over the
//            file port and followed by its "uploadJyx" request / the same PDF
//            bytes copied 200 times through a plain loopback socket into a file;
//   Pdf      rendering a 20-page transcript PDF / painting the same pages
//            into a QImage at 150 dpi (the time per page is printed too);
//   Sync     synchronising 1 000 records down (request, three picture
//            look-ups each, the inserts) / inserting the same rows with the
//            storage library alone, each in its own statement;
//   Clients  200 clients at once, each uploading a 20-page transcript (PDF
//            and particulars): two instances on one PostgreSQL database /
//            one instance on the embedded store, both flushing every upload
//            to the disk, and both without that. PostgreSQL comes from
//            JYX_TEST_POSTGRES; for figures that flush like a real server:
//              JYX_PG_DURABLE=1 scripts/with-postgres.sh build/bin/upload_bench
// Run from the build's bin folder; ratios (real and CPU time of the calling
// thread) are printed after the runs.
#include "BenchSupport.h"
#include "RatioReporter.h"
#include "RecordServer.h"
#include "RecordStore.h"
#include "app/AppContext.h"
#include "app/Clock.h"
#include "app/Database.h"
#include "net/FileTransfer.h"
#include "net/HttpClient.h"
#include "net/ServerConventions.h"
#include "print/PdfTranscript.h"
#include "print/PrintLines.h"
#include "records/CloudSyncJob.h"
#include "records/UploadJob.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <json/json.h>
#include <pqxx/pqxx>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Every upload, session and stored record here uses this one value: as the file transfer's
// account, the session's account id, the PDF's id number and the row's answersfz, and FillStore
// files the server's records under it.
const std::string kAccount = "350100198001010011";
// Also caps the plain receiver's file names at n % kUploads, so BM_CopyThroughSocket rewrites at
// most 200 files however many rounds run.
constexpr int kUploads = 200;
constexpr int kClients = 200;
// The size of the server's store, the number of inserted rows BM_Sync1000 expects, and the
// per-iteration count behind the records/s rate.
constexpr int kSyncRecords = 1000;

// Appends the two-line exchange lines / 2 times, so an odd count rounds down. LongText(400) gives
// 400 source lines, LongText(40) gives 40; the print layout may wrap them into more lines.
QString LongText(int lines) {
    QString t;
    for (int i = 0; i < lines / 2; ++i)
        t += QStringLiteral("谈话人：请你说一下你最近的工作和生活情况，有没有离开过居住地？\n"
                            "被谈话人：我每天在青岚一中做后勤工作，按时上下班，没有离开过。\n");
    return t;
}

PdfTranscriptInput TwentyPages() {
    PdfTranscriptInput in;
    in.record.name = QStringLiteral("张三");
    in.record.idNumber = QString::fromStdString(kAccount);
    in.record.startTime = QStringLiteral("2026/03/14 09:26");
    in.record.endTime = QStringLiteral("2026/03/14 10:45");
    in.typeName = QStringLiteral("谈话笔录");
    in.unitName = QStringLiteral("青岚市司法局");
    in.headingTemplate =
        QStringLiteral("时间:\n地点:\n谈话人:          记录人:\n被谈话人:    性别:");
    LineBreakOptions o;
    o.family = QStringLiteral("仿宋");
    o.fontSize = 16;
    // The 400 source lines are laid out in the 16-point face. The loop below only caps the result
    // at 18 + 25 * 19 = 493 print lines; a shorter layout is left as it is, which is why
    // BM_RenderPdf20 reports the real page count.
    in.lines = LayOutPrintLines(LongText(400), o);
    // 18 lines on the first page, then 25 a page: 20 pages.
    while (in.lines.size() > 18 + 25 * 19)
        in.lines.removeLast();
    // A fixed day, so every rendering of this input is the same.
    in.today = QDate(2026, 3, 14);
    return in;
}

// The record server in this process on free loopback ports; with a
// connection string, on that database.
struct Server {
    // Declared before server, so the server is destroyed first and its data folder still exists
    // while it shuts down.
    QTemporaryDir dir;
    std::unique_ptr<RecordServer> server;
    // Port and file port 0 let the system choose free ports; callers read them back through
    // uploadBase() and filePort(). An empty database string means the embedded store. A failed
    // start is only printed, so the benchmarks then fail on their first request.
    explicit Server(bool durable = true, const std::string& database = {}) {
        RecordServerOptions o;
        o.database = database;
        // Above the 200 simultaneous clients of BM_UploadClients.
        o.maxConnections = 512;
        o.listenHost = "127.0.0.1";
        o.port = 0;
        o.filePort = 0;
        o.dataDir = dir.path().toStdString();
        o.log = [](const std::string&) {};
        // Every client of the benchmark comes from 127.0.0.1.
        o.maxConnectionsPerAddress = 512;
        o.durableWrites = durable;
        server = std::make_unique<RecordServer>(o);
        std::string error;
        if (!server->start(&error))
            std::fprintf(stderr, "record server: %s\n", error.c_str());
    }
};

// Renders the PDF on the first call only; the static lambda runs once even with many calling
// threads. Its folder is static too, so the file outlives the call.
const std::string& RenderedPdf() {
    static const std::string path = [] {
        static QTemporaryDir dir;
        const QString p = dir.filePath("t.pdf");
        CPdfTranscript().WriteTranscript(p, TwentyPages());
        return p.toStdString();
    }();
    return path;
}

// Also installed as the global session in main, so code reading Session() sees the same officer.
SessionValues Officer() {
    SessionValues s;
    s.loginName = "lm";
    s.officerName = "李明";
    s.accountIdNumber = kAccount;
    s.unitName = "青岚市司法局";
    return s;
}

// Argument 1: the server flushes every file and record to the disk before it
// answers (its default); 0: it leaves that to the operating system.
void BM_UploadRendered(benchmark::State& state) {
    Server srv(state.range(0) == 1);
    FileTransferOptions o;
    o.account = kAccount;
    records::UploadSnapshot s;
    s.session = Officer();
    s.row = {{"jyx_answersfz", kAccount},
             {"jyx_format", "谈话笔录"},
             {"jyx_answername", "张三"},
             {"jyx_content", LongText(400).toStdString()}};
    // Used as a URL prefix: requests go to base + "uploadJyx".
    const std::string base = srv.server->uploadBase();
    for (auto _ : state) {
        for (int i = 0; i < kUploads; ++i) {
            // Ids R0 to R199 repeat in every iteration, so later iterations send the same ids
            // again.
            const std::string id = std::string("R").append(std::to_string(i));
            s.id = QString::fromStdString(id);
            // The file goes first, then its particulars, the same order UploadOne uses.
            const TransferResult r = UploadFile("127.0.0.1", srv.server->filePort(), RenderedPdf(),
                                                records::RemotePdfName(s.row, id), o);
            CHttpClient client;
            for (const auto& [name, value] : records::UploadFields(s, CurrentTimeText()))
                client.AddParam(name, value);
            const std::string answer = client.Post(base + "uploadJyx", false);
            // Either failure prints both the transfer error and the answer, then stops the whole
            // benchmark rather than only the round.
            if (!r.ok() || !records::UploadAccepted(answer)) {
                std::fprintf(stderr, "upload %s: %s / %s\n", id.c_str(), r.error.c_str(),
                             answer.c_str());
                state.SkipWithError("an upload failed");
                return;
            }
        }
    }
    state.counters["uploads"] = kUploads;
}
// Real time, because most of the work runs on the server's threads and is not seen by the calling
// thread's CPU clock. The names BM_UploadRendered/1 and /0 are the ones PrintRatios looks up.
BENCHMARK(BM_UploadRendered)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// An empty schema of the database named in JYX_TEST_POSTGRES for one run.
struct BenchSchema {
    std::string base, name;
    // The process id in the name keeps simultaneous runs apart. Without the variable, or when
    // creation throws, name stays or becomes empty, which is how the caller learns of the failure;
    // error holds the reason.
    explicit BenchSchema(std::string* error) {
        const char* env = std::getenv("JYX_TEST_POSTGRES");
        if (!env || !*env) {
            *error = "no PostgreSQL: run through scripts/with-postgres.sh";
            return;
        }
        base = env;
        name = "jyx_bench_" + std::to_string(::getpid());
        try {
            pqxx::connection c(base);
            pqxx::nontransaction(c).exec("drop schema if exists " + name +
                                         " cascade; create schema " + name);
        } catch (const std::exception& e) {
            *error = e.what();
            name.clear();
        }
    }
    // Drops the schema only when it was created. Errors are swallowed, since an exception leaving
    // a destructor would end the program.
    ~BenchSchema() {
        if (name.empty())
            return;
        try {
            pqxx::connection c(base);
            pqxx::nontransaction(c).exec("drop schema " + name + " cascade");
        } catch (const std::exception&) {
        }
    }
    // Adds a libpq options setting, so the server's unqualified table names resolve inside this
    // run's schema.
    std::string conninfo() const { return base + " options='-csearch_path=" + name + "'"; }
};

// One client's upload: the rendered PDF over the file port, then the particulars.
bool UploadOne(const RecordServer& server, const std::string& id) {
    // With 200 clients at once, requests may queue behind each other; the transfer may take up to
    // 120 seconds, and the HTTP client gets 10 and 120 seconds.
    FileTransferOptions o;
    o.account = kAccount;
    o.timeout = std::chrono::milliseconds(120000);
    records::UploadSnapshot s;
    s.session = Officer();
    s.id = QString::fromStdString(id);
    s.row = {{"jyx_answersfz", kAccount},
             {"jyx_format", "谈话笔录"},
             {"jyx_answername", "张三"},
             {"jyx_content", LongText(400).toStdString()}};
    const TransferResult r = UploadFile("127.0.0.1", server.filePort(), RenderedPdf(),
                                        records::RemotePdfName(s.row, id), o);
    if (!r.ok()) {
        std::fprintf(stderr, "upload %s: %s\n", id.c_str(), r.error.c_str());
        return false;
    }
    CHttpClient client;
    client.SetTimeouts(std::chrono::seconds(10), std::chrono::seconds(120));
    for (const auto& [name, value] : records::UploadFields(s, CurrentTimeText()))
        client.AddParam(name, value);
    const std::string answer = client.Post(server.uploadBase() + "uploadJyx", false);
    // A refused answer is printed with the client's last error before the same check decides the
    // result.
    if (!records::UploadAccepted(answer))
        std::fprintf(stderr, "particulars %s: %s (%s)\n", id.c_str(), answer.c_str(),
                     client.LastError().c_str());
    return records::UploadAccepted(answer);
}

// Argument: 0 the embedded store, flushed (the default); 1 the embedded
// store with --no-fsync; 2 two instances on PostgreSQL, commits flushed;
// 3 the same with commits that do not wait for the flush.
void BM_UploadClients(benchmark::State& state) {
    // Values 2 and 3 select PostgreSQL and even values flushed writes. For example, 3 gives two
    // PostgreSQL instances without flushing.
    const bool postgres = state.range(0) >= 2;
    const bool durable = state.range(0) % 2 == 0;
    std::string error;
    std::unique_ptr<BenchSchema> schema;
    if (postgres) {
        schema = std::make_unique<BenchSchema>(&error);
        if (schema->name.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    std::vector<std::unique_ptr<Server>> servers;
    // With PostgreSQL, both instances share one schema; client i goes to server i % 2, so even
    // clients use the first and odd ones the second.
    for (int i = 0; i < (postgres ? 2 : 1); ++i)
        servers.push_back(
            std::make_unique<Server>(durable, postgres ? schema->conninfo() : std::string()));
    // Renders the PDF before the timed loop, so no client thread pays for it.
    RenderedPdf();
    int round = 0;
    for (auto _ : state) {
        // The round number keeps ids unique across rounds: round 2's first client sends C2_0.
        ++round;
        // Atomic, because the client threads increment it concurrently.
        std::atomic<int> failed{0};
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i)
            clients.emplace_back([&, i] {
                const std::string id = "C" + std::to_string(round) + "_" + std::to_string(i);
                if (!UploadOne(*servers[std::size_t(i) % servers.size()]->server, id))
                    ++failed;
            });
        // All threads are joined before the check, so each round's time runs until the slowest
        // client finishes.
        for (auto& t : clients)
            t.join();
        if (failed > 0) {
            state.SkipWithError((std::to_string(failed) + " uploads failed").c_str());
            return;
        }
    }
    // kClients is multiplied by the iterations and divided by the total time, giving uploads per
    // second.
    state.counters["uploads/s"] =
        benchmark::Counter(double(kClients), benchmark::Counter::kIsIterationInvariantRate);
}
// Three fixed rounds of 200 uploads each. The order 0, 2, 1, 3 does not change the names
// BM_UploadClients/0 to /3 that PrintRatios uses.
BENCHMARK(BM_UploadClients)
    ->Arg(0)
    ->Arg(2)
    ->Arg(1)
    ->Arg(3)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A plain receiver: every connection's bytes are written to a file (argument
// 1: flushed to the disk before "ok").
void BM_CopyThroughSocket(benchmark::State& state) {
    const bool flush = state.range(0) == 1;
    QTemporaryDir dir;
    // Bound to port 0 on loopback; getsockname then writes the chosen port back into a, which the
    // client's connect uses.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    ::listen(listener, 64);
    // Reads each connection until the sender shuts down its side, writes the bytes to a file,
    // optionally flushes it, then answers "ok". The loop ends when accept fails after the listener
    // is shut down at the end.
    std::thread receiver([&] {
        std::vector<char> buf(65536);
        for (int n = 0;; ++n) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            const std::string path = dir.filePath(QString::number(n % kUploads)).toStdString();
            const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            for (ssize_t got; (got = ::recv(fd, buf.data(), buf.size(), 0)) > 0;)
                if (::write(file, buf.data(), std::size_t(got)) != got)
                    break;
            if (flush)
                ::fsync(file);
            ::close(file);
            ::send(fd, "ok", 2, MSG_NOSIGNAL);
            ::close(fd);
        }
    });
    std::ifstream in(RenderedPdf(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        for (int i = 0; i < kUploads; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            // Sends in kFilePiece pieces, the size the file transfer code uses.
            std::size_t sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n = ::send(fd, bytes.data() + sent,
                                         std::min(kFilePiece, bytes.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += std::size_t(n);
            }
            ::shutdown(fd, SHUT_WR);
            // Waiting for both answer bytes means each copy is written, and flushed with argument
            // 1, before the next one starts, like an upload waiting for its reply.
            char answer[2];
            ::recv(fd, answer, sizeof answer, MSG_WAITALL);
            ::close(fd);
        }
    }
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    receiver.join();
    // The size of one PDF, not the total of the 200 copies.
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_CopyThroughSocket)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderPdf20(benchmark::State& state) {
    QTemporaryDir dir;
    const PdfTranscriptInput in = TwentyPages();
    for (auto _ : state)
        CPdfTranscript().WriteTranscript(dir.filePath("t.pdf"), in);
    state.counters["pages"] = double(LayOutPdfTranscript(in).pages.size());
}
BENCHMARK(BM_RenderPdf20)->Unit(benchmark::kMillisecond);

void BM_PaintImage20(benchmark::State& state) {
    const PdfTranscriptInput in = TwentyPages();
    // 1240 x 1754 pixels at 5906 dots per metre is an A4 page at 150 dpi, since 5906 / 39.37 ≈
    // 150.
    QImage image(1240, 1754, QImage::Format_RGB32);
    image.setDotsPerMeterX(5906);
    image.setDotsPerMeterY(5906);
    for (auto _ : state) {
        // The layout runs inside the timed loop, as it does inside WriteTranscript.
        const PdfTranscriptLayout layout = LayOutPdfTranscript(in);
        for (int i = 0; i < int(layout.pages.size()); ++i) {
            image.fill(Qt::white);
            QPainter p(&image);
            // Converts the layout's points into pixels: 150 / 72 ≈ 2.08 pixels per point.
            p.scale(150.0 / 72, 150.0 / 72);
            PaintPdfPage(p, layout, i);
        }
    }
}
BENCHMARK(BM_PaintImage20)->Unit(benchmark::kMillisecond);

// A program folder with an empty transcript table, as on an officer's laptop.
std::unique_ptr<ProgramFolder> Laptop() {
    const TableDef* const tables[] = {&schema::jyx_content};
    return std::make_unique<ProgramFolder>(tables);
}

// The 1 000 records the server holds for the officer.
void FillStore(RecordStore& store) {
    // FillStore's put always stores the same compact JSON text (no indentation) under the ids S0
    // to S999, with the officer's account.
    Json::Value fields;
    fields["answername"] = "张三";
    fields["answersfz"] = kAccount;
    fields["jyxformat"] = "谈话笔录";
    fields["starttime"] = "2026-03-14 09:26";
    fields["endtime"] = "2026-03-14 10:45";
    fields["strContent"] = LongText(40).toStdString();
    fields["sex"] = "男";
    fields["workunit"] = "青岚一中";
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    const std::string text = Json::writeString(b, fields);
    for (int i = 0; i < kSyncRecords; ++i)
        store.put(kAccount, std::string("S").append(std::to_string(i)), text, "jyx/x.pdf", 1);
}

void BM_Sync1000(benchmark::State& state) {
    // The default server flushes its writes.
    Server srv;
    FillStore(srv.server->store());
    records::SyncRequest q;
    q.session = Officer();
    q.baseAddress = srv.server->uploadBase();
    q.server.host = "127.0.0.1";
    q.server.filePort = srv.server->filePort();
    int inserted = 0;
    for (auto _ : state) {
        // Creating and later deleting the laptop folder is kept out of the timing.
        state.PauseTiming();
        auto laptop = Laptop();
        q.programDir = laptop->dir.path().toStdString();
        state.ResumeTiming();
        inserted = 0;
        // The worker on its thread, the inserts here as the GUI thread does
        // them: whatever arrived since the last transaction goes in together.
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<records::FetchedRecord> queue;
        bool done = false;
        // The callback pushes records under the mutex and sets done on the End event; notify_one
        // is enough because this thread is the only waiter.
        std::thread worker([&] {
            records::RunSync(q, nullptr, [&](records::SyncEvent e) {
                std::lock_guard lock(mutex);
                if (e.kind == records::SyncEvent::Record)
                    queue.push_back(std::move(e.fetched));
                done = done || e.kind == records::SyncEvent::End;
                arrived.notify_one();
            });
        });
        // Each pass takes everything queued since the last one. For example, 300 records arriving
        // during one insert go in as one InsertDownloaded call. last is read in the same locked
        // section as the swap, so after End the final records are taken before the loop stops.
        for (;;) {
            std::vector<records::FetchedRecord> batch;
            bool last = false;
            {
                std::unique_lock lock(mutex);
                arrived.wait(lock, [&] { return done || !queue.empty(); });
                batch.swap(queue);
                last = done;
            }
            // batch owns the records while InsertDownloaded uses these pointers.
            std::vector<const records::FetchedRecord*> pointers;
            for (const auto& f : batch)
                pointers.push_back(&f);
            if (!pointers.empty())
                for (records::InsertResult r : records::InsertDownloaded(laptop->db, pointers))
                    inserted += r == records::InsertResult::Inserted;
            if (last)
                break;
        }
        worker.join();
        state.PauseTiming();
        laptop.reset();
        state.ResumeTiming();
    }
    // Checks only the last iteration's count.
    if (inserted != kSyncRecords)
        state.SkipWithError("not every record was inserted");
    state.counters["records/s"] =
        benchmark::Counter(double(kSyncRecords), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Sync1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument 0: every row in its own statement; 1: all rows in one transaction.
void BM_InsertRows1000(benchmark::State& state) {
    // Without the transaction, each insert commits on its own.
    const bool together = state.range(0) == 1;
    records::DownloadedRecord r;
    r.members = {{"answername", "张三"},
                 {"answersfz", kAccount},
                 {"jyxformat", "谈话笔录"},
                 {"starttime", "2026-03-14 09:26"},
                 {"endtime", "2026-03-14 10:45"},
                 {"strContent", LongText(40).toStdString()},
                 {"sex", "男"},
                 {"workunit", "青岚一中"}};
    for (auto _ : state) {
        state.PauseTiming();
        auto laptop = Laptop();
        state.ResumeTiming();
        if (together)
            laptop->db.exec("begin");
        for (int i = 0; i < kSyncRecords; ++i) {
            // The same ids S0 to S999 that the sync inserts, written into the one record reused
            // for every row; the insert's result is not checked.
            r.members.insert_or_assign("jyxid", std::string("S").append(std::to_string(i)));
            laptop->db.insert(schema::jyx_content, records::DownloadedColumns(r));
        }
        if (together)
            laptop->db.exec("commit");
        state.PauseTiming();
        laptop.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertRows1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios(const RatioReporter& reporter) {
    // Prints nothing until the reporter reports its run as finished.
    if (!reporter.finished())
        return;
    // A line is printed only when both benchmarks have results; target is a label.
    auto ratio = [&](const char* a, const char* b, const char* target) {
        if (const auto r = reporter.ratio(a, b))
            std::printf("%-20s / %-22s = %6.2f   (cpu time %6.2f)  %s\n", a, b, r->real, r->cpu,
                        target);
    };
    std::printf("\nRatios (same run):\n");
    ratio("BM_UploadRendered/1", "BM_CopyThroughSocket/0", "target <= 2 (flushed / not)");
    ratio("BM_UploadRendered/1", "BM_CopyThroughSocket/1", "both flushed");
    ratio("BM_UploadRendered/0", "BM_CopyThroughSocket/0", "neither flushed");
    ratio("BM_RenderPdf20", "BM_PaintImage20", "report");
    ratio("BM_UploadClients/2", "BM_UploadClients/0",
          "target <= 1 (2 on PostgreSQL / 1 embedded, flushed)");
    ratio("BM_UploadClients/3", "BM_UploadClients/1", "neither flushed");
    ratio("BM_Sync1000", "BM_InsertRows1000/0", "target <= 3 (rows one by one)");
    ratio("BM_Sync1000", "BM_InsertRows1000/1", "rows in one transaction");
    if (const auto pdf = reporter.find("BM_RenderPdf20"))
        std::printf("PDF rendering per page: %.2f ms\n", pdf->real / 20);
    const char* const clients[] = {"embedded, flushed", "embedded, --no-fsync",
                                   "2 x PostgreSQL, flushed", "2 x PostgreSQL, --no-fsync"};
    // The labels follow BM_UploadClients' argument values, and real time is treated as
    // milliseconds. For example, 4000 ms per round gives 200 / 4 = 50 uploads per second.
    for (int i = 0; i < 4; ++i) {
        if (const auto t = reporter.find("BM_UploadClients/" + std::to_string(i)))
            std::printf("%d clients, %-26s %7.1f uploads per second\n", kClients, clients[i],
                        kClients / (t->real / 1000));
    }
    if (const auto sync = reporter.find("BM_Sync1000"))
        std::printf("Synchronisation: %.0f records per second\n",
                    kSyncRecords / (sync->real / 1000));
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application is built, so no display is needed.
    UseOffscreenPlatform();
    // The PDF rendering and QPainter drawing need a QGuiApplication.
    QGuiApplication app(argc, argv);
    Session() = Officer();
    return RunBenchmarks(argc, argv, PrintRatios);
}
