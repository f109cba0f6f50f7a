// Upload and cloud synchronisation end to end against the record server on
// free loopback ports: one program directory uploads, a second brings the
// records back; marks, duplicates, failures midway, retries and cancels.
#include "net/NetTestSupport.h"
#include "net/PostgresTestSupport.h"

#include "RecordStore.h"
#include "app/AppContext.h"
#include "app/Clock.h"
#include "app/Database.h"
#include "app/TranscriptVersions.h"
#include "net/ServerConventions.h"
#include "print/PdfTranscript.h"
#include "print/PrintJob.h"
#include "print/QrBmp.h"
#include "records/CloudSyncJob.h"
#include "records/RecordTransfers.h"
#include "records/UploadJob.h"
#include "transcript/TranscriptStore.h"
#include "ui/Prompt.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace records;
namespace fs = std::filesystem;

namespace {

// The officer's account id number. addRecord also uses it as the interviewee's id number, which
// makes it the prefix of the PDF names.
const std::string kAccount = "350100198001010011";
// The explicit lengths cover the 0x89 byte plus the text: 1 + 13 = 14 bytes here and 1 + 15 = 16
// for kFig.
const std::string kSig = std::string("\x89PNG-signature", 14);
const std::string kFig = std::string("\x89PNG-fingerprint", 16);

// Returns the whole file byte for byte. A file that cannot be opened yields an empty string, so
// missing files show up as mismatches rather than throwing.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One program directory with its own database.
struct ProgramDirectory {
    // Each instance is an independent program directory with its own SysReg.db, so office and
    // laptop share nothing except the server.
    QTemporaryDir dir;
    CDBConnection conn;
    Database db{conn};

    // Besides the three fixture tables this creates the format and family tables. It adds one 谈话笔录
    // template under 社区矫正笔录, the same type and format that addRecord and the session use.
    ProgramDirectory() {
        EXPECT_EQ(conn.Open((dir.path() + "/SysReg.db").toUtf8().constData()), 0);
        for (const TableDef* t : {&schema::jyx_content, &schema::jyx_log, &schema::jyx_type,
                                  &schema::jyx_format, &schema::jyx_family})
            EXPECT_TRUE(db.exec(t->createSql())) << t->name;
        EXPECT_TRUE(
            db.insert(schema::jyx_type, {{"jyxtype", "社区矫正笔录"},
                                         {"jyxname", "谈话笔录"},
                                         {"jyxcontent", "时间:\n地点:\n谈话人:          记录人:\n"
                                                        "被谈话人:    性别:    出生日期:\n"
                                                        "身份证号码:               联系方式:"}}));
    }
    ~ProgramDirectory() { conn.Close(); }
    std::string path() const { return dir.path().toStdString(); }
    // The temporary ofstream is flushed and closed at the end of the statement, before any
    // transfer reads server.conf.
    void writeServerConf(int port, int filePort) {
        std::ofstream(path() + "/server.conf")
            << "host=127.0.0.1\nport=" << port << "\nfile_port=" << filePort << "\ntimeout=20\n";
    }
    std::string column(const std::string& id, const char* column) {
        CDBRecordSet set = db.query("select * from jyx_content where jyx_id=?",
                                    SqlArgs().col(schema::jyx_content, "jyx_id", id));
        return set.IsEof() ? "<none>" : ReadColumn(set, schema::jyx_content, column);
    }
    // Counts every row of jyx_content, whatever its upload mark.
    int rows() { return conn.GetExecScalarRows("select count(*) from jyx_content"); }
};

} // namespace

// Drives CRecordTransfers against a loopback record server whose clock is the fixture's fixed
// clock. Tests switch between the office and laptop directories with use().
class RecordTransfers : public ::testing::Test {
protected:
    void SetUp() override {
        InstallClock(&clock);
        InstallPrompt(&prompt);
        SessionValues& s = Session();
        s.loginName = "lm";
        s.officerName = "李明";
        s.accountIdNumber = kAccount;
        s.unitName = "青岚市司法局";
        s.transcriptType = "社区矫正笔录";
        // Each test starts in the office directory, connected to the real loopback server.
        use(office);
    }
    void TearDown() override {
        // Clearing the upload base and the command-check answer leaves the next test unconnected
        // until it calls use().
        SetUploadBaseAddress("");
        SetCommandCheckAnswer("");
        InstallClock(nullptr);
        InstallPrompt(nullptr);
    }

    // The server's "now" follows the same fixed clock as the client, so time-based tokens made on
    // both sides agree. The lambda holds a reference, so the clock must outlive the server.
    static RecordServerOptions Options(FixedClock& clock) {
        RecordServerOptions o;
        o.now = [&clock] { return std::time_t(clock.now().toSecsSinceEpoch()); };
        return o;
    }

    // Works in `d` as a program started there whose command check was answered.
    void use(ProgramDirectory& d, int port = -1, int filePort = -1) {
        // The program directory is global: from here on, transfers and helpers read server.conf
        // and write files in d.
        SetProgramDir(d.path());
        d.writeServerConf(port < 0 ? server.port() : port,
                          filePort < 0 ? server.filePort() : filePort);
        SetUploadBaseAddress(port < 0 ? server.server().uploadBase()
                                      : "http://127.0.0.1:" + std::to_string(port) + "/");
        // This answer counts as a passed command check. Without it, uploads and synchronisation
        // are refused at once with 请连接网络再操作！.
        SetCommandCheckAnswer("{\"code\":\"0\"}");
    }

    // A community-correction transcript with a signature and a fingerprint.
    void addRecord(ProgramDirectory& d, const std::string& id, const std::string& name,
                   bool pictures = true) {
        // A full community-correction row, marked not uploaded, whose answersfz equals kAccount.
        // With jyx_format 谈话笔录 and the name, it determines the PDF names.
        std::vector<ColumnValue> v = {
            {"jyx_id", id},
            {"jyx_persontype", "缓刑"},
            {"jyx_starttime", "2026/03/14 09:26"},
            {"jyx_endtime", "2026/03/14 10:45"},
            {"jyx_content",
             "谈话人：你的姓名？\n被谈话人：我叫" + name + "。\n谈话人：以上属实吗？"},
            {"jyx_answername", name},
            {"jyx_birthday", "1980/01/01"},
            {"jyx_sex", "男"},
            {"jyx_age", "46"},
            {"jyx_answersfz", "350100198001010011"},
            {"jyx_questionname", "李明"},
            {"jyx_questionsfz", "Z123"},
            {"jyx_recordname", "赵六"},
            {"jyx_recordsfz", "Z456"},
            {"jyx_telphone", "13100000000"},
            {"jyx_times", "2"},
            {"jyx_casename", "青司〔2026〕1号"},
            {"jyx_station", "汉族"},
            {"jyx_education", "高中"},
            {"jyx_zzmm", "普通公民"},
            {"jyx_workyear", "6年"},
            {"jyx_country", "中国"},
            {"jyx_workunit", "青岚一中"},
            {"jyx_job", "教师"},
            {"jyx_birthaddress", "青岚市东区"},
            {"jyx_nowaddress", "青岚市西区"},
            {"jyx_format", "谈话笔录"},
            {"jyx_questionjob", "科员"},
            {"jyx_prename", "张老三"},
            {"jyx_chuhao", "三哥"},
            {"jyx_people", "王五"},
            {"jyx_askname2", "孙七"},
            {"jyx_asksfz2", "Z789"},
            {"jyx_askjob2", "科长"},
            {"jyx_jfperson", "张父"},
            {"jyx_jfaddress", "青岚市北区"},
            {"jyx_jyxaddress", "第一谈话室"},
            {"jyx_isupload", "0"},
            {"jyx_relation", "父子"},
            {"jyx_1", "2025/01/01至2026/12/31"},
            {"jyx_2", "盗窃罪"},
            {"jyx_3", "社区矫正笔录"},
        };
        // The stored picture columns end in an extra NUL byte. The server files hold exactly kSig
        // or kFig, while a synchronised row holds the value with the NUL, as the later checks
        // show.
        if (pictures) {
            v.push_back({"jyx_sig", kSig + '\0'});
            v.push_back({"jyx_fig", kFig + '\0'});
        }
        ASSERT_TRUE(d.db.insert(schema::jyx_content, v)) << d.db.lastError();
    }

    // Runs one exchange to its end; the texts shown are in `prompt`.
    bool run(ProgramDirectory& d, const std::function<bool(CRecordTransfers&)>& start,
             std::vector<int>* positions = nullptr, bool cancelAtOnce = false) {
        // The two null arguments are passed unchanged to CRecordTransfers; results are observed
        // only through the signals and the prompt.
        CRecordTransfers transfers(d.db, nullptr, nullptr);
        QSignalSpy finished(&transfers, &CRecordTransfers::finished);
        QSignalSpy progressed(&transfers, &CRecordTransfers::progressed);
        // Ids reported as uploaded accumulate over every run in a test, not just the latest.
        QObject::connect(&transfers, &CRecordTransfers::uploaded,
                         [this](const QString& id) { uploadedIds << id; });
        // When start returns false, the refusal message is already in prompt and no finished
        // signal is awaited.
        if (!start(transfers))
            return true; // refused at once; the message says why
        // Cancelling right after the start tests what happens before any exchange can complete.
        if (cancelAtOnce)
            transfers.cancel();
        // Returns false only if WaitUntil gives up before finished fires. Progress positions are
        // copied afterwards from each signal's first argument.
        const bool ended = WaitUntil([&] { return finished.count() > 0; });
        if (positions)
            for (const auto& args : progressed)
                positions->push_back(args.at(0).toInt());
        return ended;
    }
    bool upload(ProgramDirectory& d, const std::string& id, bool cancelAtOnce = false) {
        return run(
            d, [&](CRecordTransfers& t) { return t.upload(QString::fromStdString(id)); }, nullptr,
            cancelAtOnce);
    }
    bool sync(ProgramDirectory& d, std::vector<int>* positions = nullptr) {
        return run(
            d, [](CRecordTransfers& t) { return t.synchronise(); }, positions);
    }

    // Where the loopback server writes uploaded PDFs and pictures.
    fs::path files() const { return fs::path(server.dataDir()) / "files"; }
    std::size_t stored() { return std::size_t(server.server().store().count()); }

    // Declared before server, because Options captures it by reference for the server's whole
    // life.
    FixedClock clock{QDateTime(QDate(2026, 3, 14), QTime(11, 0, 0))};
    ScriptedPrompt prompt;
    LoopbackServer server{Options(clock)};
    ProgramDirectory office, laptop;
    QStringList uploadedIds;
};

// The local PDF under 导出文档 lacks the underscore before the id that the remote name has. Its bytes
// must equal the uploaded file.
TEST_F(RecordTransfers, UploadSendsPdfPicturesAndParticularsThenMarksTheRecord) {
    addRecord(office, "350100198001010011-20260314092653", "张三");
    ASSERT_TRUE(upload(office, "350100198001010011-20260314092653"));
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("上传成功！"));
    EXPECT_EQ(office.column("350100198001010011-20260314092653", "jyx_isupload"), "1");
    EXPECT_EQ(uploadedIds, QStringList{"350100198001010011-20260314092653"});

    // The server keeps the record with its PDF and the pictures.
    StoredRecord r;
    ASSERT_TRUE(server.server().store().get(kAccount, "350100198001010011-20260314092653", r));
    EXPECT_EQ(r.pdf, "jyx/350100198001010011_谈话笔录_张三_350100198001010011-20260314092653.pdf");
    const fs::path pdf = files() / r.pdf;
    EXPECT_EQ(ReadAll(pdf).substr(0, 4), "%PDF");
    EXPECT_EQ(ReadAll(pdf), ReadAll(office.path() + "/导出文档/350100198001010011_谈话笔录_张三"
                                                    "350100198001010011-20260314092653.pdf"));
    EXPECT_EQ(ReadAll(files() / "350100198001010011-20260314092653_sig.png"), kSig);
    EXPECT_EQ(ReadAll(files() / "350100198001010011-20260314092653_fig.png"), kFig);
    // R1 has no jyx_sig1 value, so no sig1 picture is sent.
    EXPECT_FALSE(fs::exists(files() / "350100198001010011-20260314092653_sig1.png"));
    // The text check runs only where pdftotext is installed; elsewhere it is skipped without
    // failing.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QProcess p;
        p.start("pdftotext", {"-raw", "-enc", "UTF-8", QString::fromStdString(pdf.string()), "-"});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(text.contains(QStringLiteral("被谈话人：我叫张三。"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("谈 话 笔 录"))) << text.toStdString();
    }

    // Once marked, the record is not sent again.
    ASSERT_TRUE(upload(office, "350100198001010011-20260314092653"));
    // The second attempt is refused by the local mark, and the server still holds a single record.
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("该笔录已上传！"));
    EXPECT_EQ(stored(), 1u);
}

TEST_F(RecordTransfers, UploadedPdfCarriesThisRecordsQrCodeAndNoLeftoverPictures) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        GTEST_SKIP() << "pdfimages is not installed";
    // A stale 2wm.bmp QR image and a red 1.jpg are left in the directory. The PDF must not pick up
    // either of them.
    addRecord(office, "R1", "张三");
    // What an earlier print of another transcript left in the program directory.
    const QDir dir(QString::fromStdString(office.path()));
    ASSERT_TRUE(WriteQrBmp(dir.filePath("2wm.bmp"), QStringLiteral("another transcript")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("导出文档")));
    QImage stale(50, 70, QImage::Format_RGB32);
    stale.fill(Qt::red);
    ASSERT_TRUE(stale.save(dir.filePath(QStringLiteral("导出文档/1.jpg"))));

    auto snapshot = ReadUploadSnapshot(office.db, "R1");
    ASSERT_TRUE(snapshot);
    // Switches the QR code on for this snapshot only; RunUpload is then called directly, without
    // CRecordTransfers.
    snapshot->format.qr = 1;
    const UploadOutcome outcome = RunUpload(*snapshot, nullptr);
    ASSERT_TRUE(outcome.uploaded) << outcome.message.toStdString();

    // The one picture of the PDF is the QR code of this record.
    QTemporaryDir out;
    QProcess p;
    p.start("pdfimages",
            {"-png", QString::fromStdString(LocalPdfPath(office.path(), snapshot->row, "R1")),
             out.filePath("img")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QStringList images = QDir(out.path()).entryList(QDir::Files);
    // Exactly one embedded image is expected, so the leftover JPEG must be absent.
    ASSERT_EQ(images.size(), 1) << images.join(' ').toStdString();
    QImage expected;
    ASSERT_TRUE(expected.loadFromData(QrBmp(
        QrText(ParticularsOf(snapshot->record, "R1", QString::fromStdString(Session().unitName),
                             snapshot->record.kind)))));
    const QImage got(out.filePath(images[0]));
    ASSERT_EQ(got.size(), expected.size());
    // Both images are compared in monochrome so that colour-depth differences from extraction do
    // not count.
    EXPECT_EQ(got.convertToFormat(QImage::Format_Mono),
              expected.convertToFormat(QImage::Format_Mono));
}

// With the check code switched on, the uploaded PDF carries the code of the
// record's last version under every page number; without a version that
// vouches for the stored row it carries none.
TEST_F(RecordTransfers, UploadedPdfCarriesTheCheckCodeWhenSwitchedOn) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    addRecord(office, "R1", "张三");
    {
        // The file is closed at the end of the block, before any snapshot or upload reads
        // print.conf.
        QFile f(QString::fromStdString(office.path()) + "/print.conf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("check_code=1\n");
    }
    auto pdfText = [&](const UploadSnapshot& s) {
        const UploadOutcome outcome = RunUpload(s, nullptr);
        EXPECT_TRUE(outcome.uploaded) << outcome.message.toStdString();
        QProcess p;
        p.start("pdftotext",
                {"-raw", "-enc", "UTF-8",
                 QString::fromStdString(LocalPdfPath(office.path(), s.row, "R1")), "-"});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // The first snapshot has no version row, so no code is printed. After recordSave, the code
    // comes from the hash of the chain's last version.
    auto snapshot = ReadUploadSnapshot(office.db, "R1");
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->checkCode.isEmpty()) << "written outside the program: no version";
    EXPECT_FALSE(pdfText(*snapshot).contains(QStringLiteral("校验码")));

    TranscriptVersions versions(office.db);
    // ensureTable comes first; recordSave needs the versions table to exist.
    ASSERT_TRUE(versions.ensureTable());
    ASSERT_TRUE(versions.recordSave(versions.before("R1"), "R1", QStringLiteral("李明"),
                                    CurrentClock().now()));
    const QString code = CheckCodeOf(versions.chain("R1").back().hash);
    snapshot = ReadUploadSnapshot(office.db, "R1");
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->checkCode, code);
    const QString text = pdfText(*snapshot);
    EXPECT_TRUE(text.contains(QStringLiteral("校验码 ") + code)) << text.toStdString();
}

TEST_F(RecordTransfers, FailureMidwayLeavesTheRecordUnmarkedAndARetryDoesNotDuplicate) {
    addRecord(office, "R1", "张三");
    // Used as a port that, per the cases' descriptions, cannot be reached.
    LoopbackSocket closed(false);
    // Answers with code "1", so the particulars are sent but not accepted.
    RawCapture refusing("{\"code\":\"1\",\"msg\":\"refused\"}");
    struct Case {
        const char* what;
        int port, filePort; // -1: the real server's
        const char* said;
    } cases[] = {
        {"file port unreachable", -1, closed.port(), "上传失败!连接服务器失败！"},
        {"particulars refused", refusing.port(), -1, "未接受笔录信息"},
        {"server gone", closed.port(), -1, "没有回应"},
    };
    // Each case rewires ports through use(); a failure at any stage must leave the row unmarked
    // and nothing stored.
    for (const Case& c : cases) {
        use(office, c.port, c.filePort);
        ASSERT_TRUE(upload(office, "R1")) << c.what;
        EXPECT_TRUE(prompt.lastText().contains(QString::fromUtf8(c.said)))
            << c.what << ": " << prompt.lastText().toStdString();
        EXPECT_EQ(office.column("R1", "jyx_isupload"), "0") << c.what;
        EXPECT_EQ(stored(), 0u) << c.what;
    }
    // The retry goes through, once.
    use(office);
    ASSERT_TRUE(upload(office, "R1"));
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("上传成功！"));
    EXPECT_EQ(office.column("R1", "jyx_isupload"), "1");
    EXPECT_EQ(stored(), 1u);
    // Uploading it again after the local mark was lost replaces it on the server.
    ASSERT_TRUE(office.db.exec("update jyx_content set jyx_isupload='0'"));
    ASSERT_TRUE(upload(office, "R1"));
    EXPECT_EQ(stored(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(files() / "jyx"), fs::directory_iterator()), 1);
}

TEST_F(RecordTransfers, CancelledUploadIsNotMarked) {
    addRecord(office, "R1", "张三");
    // Cancel is called immediately after the upload starts; the record must stay at "0" and the
    // server must receive nothing.
    ASSERT_TRUE(upload(office, "R1", true));
    EXPECT_TRUE(prompt.lastText().contains(QStringLiteral("上传已取消")));
    EXPECT_EQ(office.column("R1", "jyx_isupload"), "0");
    EXPECT_EQ(stored(), 0u);
}

TEST_F(RecordTransfers, NothingStartsWithoutTheServerOrARecord) {
    addRecord(office, "R1", "张三");
    // Without a command-check answer, both upload and synchronise are refused before any network
    // exchange.
    SetCommandCheckAnswer("");
    ASSERT_TRUE(upload(office, "R1"));
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("请连接网络再操作！"));
    ASSERT_TRUE(sync(office));
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("请连接网络再操作！"));
    use(office);
    // An unknown id and an empty id get the same message as an already uploaded record.
    ASSERT_TRUE(upload(office, "no such id"));
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("该笔录已上传！"));
    ASSERT_TRUE(upload(office, ""));
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("该笔录已上传！"));
}

TEST_F(RecordTransfers, SynchronisationBringsRecordsBackWithTheirPicturesOnce) {
    addRecord(office, "R1", "张三");
    // R2 is added without pictures, so its picture columns stay empty after the round trip.
    addRecord(office, "R2", "李四", false);
    ASSERT_TRUE(upload(office, "R1"));
    ASSERT_TRUE(upload(office, "R2"));
    ASSERT_EQ(stored(), 2u);

    // A second laptop of the same officer.
    use(laptop);
    std::vector<int> positions;
    ASSERT_TRUE(sync(laptop, &positions));
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("数据更新完毕！"));
    // Records that arrive together are inserted together: the bar moves by
    // one or more, and ends at the count.
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), 2);
    EXPECT_EQ(laptop.rows(), 2);
    // Every particular comes back as it was, marked uploaded, with its pictures.
    for (const char* id : {"R1", "R2"}) {
        for (const auto& c : schema::jyx_content.columns) {
            const std::string name = c.name;
            // The mark and picture columns are skipped here because the lines below check them
            // separately.
            if (name == "jyx_isupload" || name == "jyx_headpic" || name == "jyx_image" ||
                name == "jyx_4" || name == "jyx_sig" || name == "jyx_sig1" || name == "jyx_fig")
                continue;
            EXPECT_EQ(laptop.column(id, c.name), office.column(id, c.name)) << id << " " << name;
        }
        EXPECT_EQ(laptop.column(id, "jyx_isupload"), "1");
    }
    EXPECT_EQ(laptop.column("R1", "jyx_sig"), kSig + '\0');
    EXPECT_EQ(laptop.column("R1", "jyx_fig"), kFig + '\0');
    // No sig1 was uploaded, so the laptop's column stays empty.
    EXPECT_EQ(laptop.column("R1", "jyx_sig1"), "");
    EXPECT_EQ(laptop.column("R2", "jyx_sig"), "");
    // Synchronisation also writes the picture file into the laptop's program directory.
    EXPECT_EQ(ReadAll(laptop.path() + "/R1_sig.png"), kSig);

    // Printed there, the transcripts are the same: the same record, the same PDF pages.
    for (const char* id : {"R1", "R2"}) {
        TranscriptRecord a, b;
        ASSERT_TRUE(TranscriptStore(office.db, {}).load(id, a));
        ASSERT_TRUE(TranscriptStore(laptop.db, {}).load(id, b));
        EXPECT_EQ(a, b) << id;
    }
    // The program directory is switched before each snapshot, so each one is read with its own
    // directory current.
    SetProgramDir(office.path());
    const auto fromOffice = ReadUploadSnapshot(office.db, "R1");
    SetProgramDir(laptop.path());
    const auto fromLaptop = ReadUploadSnapshot(laptop.db, "R1");
    ASSERT_TRUE(fromOffice && fromLaptop);
    EXPECT_EQ(fromOffice->headingTemplate, fromLaptop->headingTemplate);

    // Nothing new the second time.
    ASSERT_TRUE(sync(laptop));
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("已是最新数据！"));
    EXPECT_EQ(laptop.rows(), 2);
}

// A bureau's two record servers on one PostgreSQL database: the office
// uploads through either, the laptop synchronises through the one left when
// the other is gone, and uploads of its own reach the office the same way.
TEST_F(RecordTransfers, TwoInstancesOnOneDatabaseServeBothProgramDirectories) {
    // Both LoopbackServers share one PostgreSQL connection string, so records uploaded through one
    // are visible through the other.
    TestDatabase db;
    JYX_REQUIRE_POSTGRES(db);
    RecordServerOptions o = Options(clock);
    o.database = db.conninfo();
    auto first = std::make_unique<LoopbackServer>(o);
    LoopbackServer second(o);

    addRecord(office, "R1", "张三");
    addRecord(office, "R2", "李四", false);
    use(office, first->port(), first->filePort());
    ASSERT_TRUE(upload(office, "R1"));
    use(office, second.port(), second.filePort());
    ASSERT_TRUE(upload(office, "R2"));
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("上传成功！"));
    // The first instance is destroyed here; everything after it goes only through the second.
    first.reset();

    use(laptop, second.port(), second.filePort());
    ASSERT_TRUE(sync(laptop));
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("数据更新完毕！"));
    EXPECT_EQ(laptop.rows(), 2);
    EXPECT_EQ(laptop.column("R1", "jyx_content"), office.column("R1", "jyx_content"));
    EXPECT_EQ(laptop.column("R1", "jyx_sig"), kSig + '\0');
    EXPECT_EQ(laptop.column("R1", "jyx_fig"), kFig + '\0');
    EXPECT_EQ(laptop.column("R2", "jyx_sig"), "");

    // R3 goes up from the laptop and comes down to the office through the same instance, pictures
    // included.
    addRecord(laptop, "R3", "王五");
    ASSERT_TRUE(upload(laptop, "R3"));
    use(office, second.port(), second.filePort());
    ASSERT_TRUE(sync(office));
    EXPECT_EQ(office.rows(), 3);
    EXPECT_EQ(office.column("R3", "jyx_answername"), "王五");
    EXPECT_EQ(office.column("R3", "jyx_sig"), kSig + '\0');
    EXPECT_EQ(second.server().store().count(), 3);
    // Nothing of the records went to the instances' own folders.
    EXPECT_FALSE(fs::exists(fs::path(second.dataDir()) / "files"));
    EXPECT_FALSE(fs::exists(fs::path(second.dataDir()) / "records.db"));
}

// InsertDownloaded refuses to overwrite an id that already exists locally: the local content and
// name stay as they were.
TEST_F(RecordTransfers, ADownloadNeverOverwritesOrDuplicatesALocalRecord) {
    addRecord(laptop, "R1", "张三");
    ASSERT_TRUE(
        laptop.db.exec("update jyx_content set jyx_content=?",
                       SqlArgs().col(schema::jyx_content, "jyx_content", "本地改过的笔录")));
    FetchedRecord f;
    f.record.members = {{"jyxid", "R1"}, {"answername", "别人"}, {"strContent", "服务器上的旧稿"}};
    EXPECT_EQ(InsertDownloaded(laptop.db, f), InsertResult::AlreadyHere);
    EXPECT_EQ(laptop.column("R1", "jyx_content"), "本地改过的笔录");
    EXPECT_EQ(laptop.column("R1", "jyx_answername"), "张三");
    // A new id is inserted once; inserting the same record again reports AlreadyHere and adds no
    // row.
    f.record.members["jyxid"] = "R9";
    EXPECT_EQ(InsertDownloaded(laptop.db, f), InsertResult::Inserted);
    EXPECT_EQ(InsertDownloaded(laptop.db, f), InsertResult::AlreadyHere);
    EXPECT_EQ(laptop.rows(), 2);
    // Ids that would name files outside the program directory are refused.
    for (const char* id : {"../x", "a/b", "a\\b", "", ".."}) {
        f.record.members["jyxid"] = id;
        EXPECT_EQ(InsertDownloaded(laptop.db, f), InsertResult::Refused) << id;
    }
}

TEST_F(RecordTransfers, PicturesThatCannotBeFetchedLeaveTheRecordForTheNextSync) {
    addRecord(office, "R1", "张三");
    ASSERT_TRUE(upload(office, "R1"));
    LoopbackSocket closed(false);
    // The main port is real but the file port cannot be reached. Records whose pictures fail are
    // not inserted, so a later sync still sees them as new.
    use(laptop, -1, closed.port());
    ASSERT_TRUE(sync(laptop));
    EXPECT_TRUE(prompt.lastText().contains(QStringLiteral("未导入")))
        << prompt.lastText().toStdString();
    EXPECT_EQ(laptop.rows(), 0);
    use(laptop);
    ASSERT_TRUE(sync(laptop));
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("数据更新完毕！"));
    EXPECT_EQ(laptop.column("R1", "jyx_sig"), kSig + '\0');

    // A server that answers with an error code.
    RawCapture refusing("{\"code\":\"5\",\"msg\":\"error\"}");
    use(laptop, refusing.port());
    ASSERT_TRUE(sync(laptop));
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("更新失败，请联系管理员(13100000000)！"));
}

// The first fourteen upload fields come in a fixed order. The token at index 12 is TimedToken of
// the account and the given time, and the version is "2.0.0".
TEST(RecordTransferFields, UploadAndDownloadFieldsInTheirOrder) {
    UploadSnapshot s;
    s.id = "R1";
    s.session.loginName = "lm";
    s.session.accountIdNumber = kAccount;
    s.session.unitName = "青岚市司法局";
    s.session.officerName = "李明";
    s.row = {{"jyx_format", "谈话笔录"},
             {"jyx_answername", "张三"},
             {"jyx_answersfz", "3501"},
             {"jyx_starttime", "2026/03/14 09:26"},
             {"jyx_workunit", "青岚一中"}};
    const auto fields = UploadFields(s, "1773451613");
    const std::vector<std::string> first = {
        "username",  "usersfz", "unitname",   "userxm",  "jyxformat", "answername", "answersfz",
        "starttime", "endtime", "strContent", "strcase", "jyx_id",    "token",      "version"};
    ASSERT_GT(fields.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(fields[i].first, first[i]);
    EXPECT_EQ(fields[12].second, TimedToken(kAccount, "1773451613"));
    EXPECT_EQ(fields[13].second, "2.0.0");
    // The remote name begins with a slash, unlike the path the server store reports.
    EXPECT_EQ(RemotePdfName(s.row, "R1"), "/jyx/3501_谈话笔录_张三_R1.pdf");
    EXPECT_EQ(LocalPdfPath("/p", s.row, "R1"), "/p/导出文档/3501_谈话笔录_张三R1.pdf");

    // DownloadFields gives six pairs. The id list ends every id with a comma ("A,B,"), and an
    // empty list gives "".
    const auto down = DownloadFields(s.session, {"A", "B"}, "1773451613");
    ASSERT_EQ(down.size(), 6u);
    EXPECT_EQ(down[2], (std::pair<std::string, std::string>{"jyxidlist", "A,B,"}));
    EXPECT_EQ(down[4], (std::pair<std::string, std::string>{"timeid", "1773451613"}));
    EXPECT_EQ(IdList({}), "");
}

TEST(RecordTransferFields, DownloadedRecordsMapOntoTheirColumns) {
    DownloadedRecord r;
    r.members = {{"jyxid", "R1"},
                 {"starttime", "2024-05-01 09:30"},
                 {"endtime", "2024-05-01 10:30"},
                 {"unitname", "青岚市司法局"},
                 {"sex", "女"}};
    auto value = [](const std::vector<std::pair<std::string, std::string>>& cols,
                    const std::string& name) {
        for (const auto& [c, v] : cols)
            if (c == name)
                return v;
        return std::string("<none>");
    };
    // Dashes in downloaded times become slashes, and the upload mark is always "1". An absent
    // workyear becomes a single space.
    auto cols = DownloadedColumns(r);
    EXPECT_EQ(value(cols, "jyx_starttime"), "2024/05/01 09:30");
    EXPECT_EQ(value(cols, "jyx_endtime"), "2024/05/01 10:30");
    EXPECT_EQ(value(cols, "jyx_isupload"), "1");
    EXPECT_EQ(value(cols, "jyx_workyear"), " ");
    EXPECT_EQ(value(cols, "jyx_sex"), "女");
    // Without a "workunit" member the officer's unit stands in, as servers
    // that never had it expect; with one, the interviewee's work unit.
    EXPECT_EQ(value(cols, "jyx_workunit"), "青岚市司法局");
    r.members["workunit"] = "青岚一中";
    EXPECT_EQ(value(DownloadedColumns(r), "jyx_workunit"), "青岚一中");

    // Only the pictures the server says it has are fetched.
    EXPECT_TRUE(PictureListed(r, "R1_sig1.png"));
    r.members["pictures"] = "sig,fig";
    EXPECT_TRUE(PictureListed(r, "R1_sig.png"));
    EXPECT_FALSE(PictureListed(r, "R1_sig1.png"));
    EXPECT_TRUE(PictureListed(r, "R1_fig.png"));
    r.members["pictures"] = "";
    EXPECT_FALSE(PictureListed(r, "R1_sig.png"));

    // Empty text, text that is not JSON, and 1000 nested brackets are all rejected.
    EXPECT_FALSE(ParseDownloadAnswer(""));
    EXPECT_FALSE(ParseDownloadAnswer("not json"));
    EXPECT_FALSE(ParseDownloadAnswer(std::string(1000, '[')));
    EXPECT_FALSE(UploadAccepted(std::string(1000, '[')));
    // A non-object entry such as 7 is dropped, and a numeric member such as age reads as an empty
    // string.
    const auto a = ParseDownloadAnswer(R"({"code":"0","data":[{"jyxid":"X","age":36},7]})");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->records.size(), 1u);
    EXPECT_EQ(a->records[0].get("age"), "");
    EXPECT_TRUE(UploadAccepted(R"({"code":"0"})"));
    // Acceptance needs code to be the string "0"; the number 0 is rejected.
    EXPECT_FALSE(UploadAccepted(R"({"code":0})"));
}
