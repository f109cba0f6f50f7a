// The record server on its own: form parsing, token checks and their expiry,
// the transcript store behind "uploadJyx"/"downloadJyx", and the raw file
// port with names confined to its storage folder.
#include "NetTestSupport.h"

#include "FilePort.h"
#include "RecordStore.h"
#include "ServerTokens.h"
#include "net/HttpClient.h"
#include "net/ServerConventions.h"

#include <json/json.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A fixed second for the server's clock, so that token windows are judged the same way on every
// run.
constexpr std::time_t kNow = 1765432100;
const std::string kAccount = "350100198001010011";

// Options whose clock always returns kNow. A header issued at kNow - 301 is then stale on any day
// the test runs.
RecordServerOptions FixedTime() {
    RecordServerOptions o;
    o.now = [] { return kNow; };
    return o;
}

// The file port's first line: the account, the issue time and the timed token, joined by
// underscores and ended by CRLF. The account may itself contain underscores; the
// FileHeaderNamesItsAccount test checks that CheckFileHeader still returns "a_b" for one.
std::string Header(const std::string& account, std::time_t when) {
    const std::string t = std::to_string(when);
    return account + "_" + t + "_" + TimedToken(account, t) + "\r\n";
}

// The request kind, then the name's length in bytes, then the name with nothing after it. For
// example, kind "1" with "x.pdf" gives "1\r\n5\r\nx.pdf".
std::string NameLines(const std::string& kind, const std::string& name) {
    return kind + "\r\n" + std::to_string(name.size()) + "\r\n" + name;
}

// After the name come the content's byte count, a CRLF and a single NUL byte, then the raw
// content. For example, content "png" ends the request with "3\r\n\0png".
std::string Upload(const std::string& header, const std::string& name, const std::string& content) {
    return header + NameLines("1", name) + std::to_string(content.size()) + "\r\n" +
           std::string(1, '\0') + content;
}

// Sends `bytes` to the file port and returns everything the server says
// until it closes the connection.
std::string Exchange(int port, const std::string& bytes) {
    // The 30 s receive timeout ends the read loop if the server never closes the connection. A
    // failed connect or send gives an empty answer, which no test expects.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size())) {
        // The loop reads until recv returns 0 (the server closed) or -1 (the timeout), and
        // collects every byte on the way.
        char buf[8192];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
            answer.append(buf, std::size_t(n));
    }
    ::close(fd);
    return answer;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Parse errors are ignored and give a null value. A non-JSON answer then fails comparisons such as
// ["code"] == "0" instead of throwing.
Json::Value ParseAnswer(const std::string& text) {
    Json::Value v;
    std::istringstream in(text);
    std::string errors;
    Json::CharReaderBuilder b;
    Json::parseFromStream(b, in, &v, &errors);
    return v;
}

} // namespace

// A body splits into fields at '&' and into key and value at the first '='. A segment that is
// empty or only a NUL byte yields nothing. "token=x=y" keeps "x=y", and a bare key maps to "".
TEST(RecordServerForm, BodiesSplitAtAmpersandAndFirstEquals) {
    using Fields = std::map<std::string, std::string>;
    struct Case {
        std::string body;
        Fields fields;
    } cases[] = {
        {std::string("a=1&b=2&\0", 9), {{"a", "1"}, {"b", "2"}}},
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"location=&token=x=y&", {{"location", ""}, {"token", "x=y"}}},
        {"flag&&", {{"flag", ""}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFormBody(c.body), c.fields) << c.body;
}

// The window is 300 s on either side and inclusive: kNow - 300 and kNow + 300 pass, while 301 off
// fails. The last case presents a digest of the previous second with kNow's time text.
TEST(RecordServerTokens, TimedTokensExpireOutsideTheWindow) {
    struct Case {
        std::time_t issued;
        const char* digestOf; // time text the digest was made with; null: same as issued
        bool valid;
    } cases[] = {
        {kNow, nullptr, true},        {kNow - 300, nullptr, true},
        {kNow - 301, nullptr, false}, {kNow + 300, nullptr, true},
        {kNow + 301, nullptr, false}, {kNow, "1765432099", false}, // digest of another second
    };
    for (const Case& c : cases) {
        const std::string t = std::to_string(c.issued);
        const std::string digest = TimedToken(kAccount, c.digestOf ? c.digestOf : t);
        EXPECT_EQ(TimedTokenValid(kAccount, digest, t, kNow, 300), c.valid) << c.issued;
        // This check is given no time text, so it accepts a digest made for any second in the
        // window. That is why it passes the other-second case that TimedTokenValid refuses.
        EXPECT_EQ(TimedTokenValidAnyTime(kAccount, digest, kNow, 300),
                  c.valid || c.digestOf != nullptr)
            << c.issued;
    }
    // Time text that is not a number is refused, even when the digest matches it.
    EXPECT_FALSE(TimedTokenValid(kAccount, TimedToken(kAccount, "12x"), "12x", kNow, 300));
    EXPECT_TRUE(PlainTokenValid(kAccount, PlainToken(kAccount)));
    EXPECT_FALSE(PlainTokenValid(kAccount, PlainToken("350100198001010012")));
    EXPECT_FALSE(PlainTokenValid(kAccount, ""));
}

TEST(RecordServerTokens, FileHeaderNamesItsAccount) {
    // CheckFileHeader takes the line without its CRLF, so the last two characters are cut off.
    auto line = [](const std::string& account, std::time_t t) {
        std::string h = Header(account, t);
        return h.substr(0, h.size() - 2);
    };
    EXPECT_EQ(CheckFileHeader(line(kAccount, kNow), kNow, 300), kAccount);
    EXPECT_EQ(CheckFileHeader(line("a_b", kNow), kNow, 300), "a_b");
    EXPECT_FALSE(CheckFileHeader(line(kAccount, kNow - 301), kNow, 300));
    // A plain token in the digest's place is refused, even with a current time.
    EXPECT_FALSE(CheckFileHeader(kAccount + "_" + std::to_string(kNow) + "_" + PlainToken(kAccount),
                                 kNow, 300));
    // Lines lacking any of the three parts are refused. "a_b" alone has no time and no digest.
    for (const char* bad : {"", "_", "__", "abc", "a_b", "_1765432100_"})
        EXPECT_FALSE(CheckFileHeader(bad, kNow, 300)) << bad;
}

// "link" is a symlink inside the storage folder that points to a sibling folder outside it. Names
// through it must be refused even though they look as if they stay inside.
TEST(RecordServerFiles, NamesStayInsideTheStorageFolder) {
    QTemporaryDir dir;
    const fs::path root = fs::path(dir.path().toStdString()) / "files";
    fs::create_directories(root / "sub");
    fs::create_directories(fs::path(dir.path().toStdString()) / "outside");
    fs::create_directory_symlink(fs::path(dir.path().toStdString()) / "outside", root / "link");
    // Expected paths are built on the canonical root, the same form in which ResolveStoragePath
    // answers.
    const fs::path base = fs::weakly_canonical(root);

    // A leading '/' is dropped, '\\' is a separator and "." parts vanish. Climbing out, an empty
    // name, the root itself, ".", a trailing slash and an embedded NUL are refused.
    struct Case {
        std::string name;
        const char* resolved; // relative to root; null: refused
    } cases[] = {
        {"a_sig.png", "a_sig.png"},
        {"/a_sig.png", "a_sig.png"},
        {"sub/a.pdf", "sub/a.pdf"},
        {"sub\\a.pdf", "sub/a.pdf"},
        {"sub/./a.pdf", "sub/a.pdf"},
        {"../records.db", nullptr},
        {"..\\records.db", nullptr},
        {"sub/../../records.db", nullptr},
        {"/../records.db", nullptr},
        {"link/x.png", nullptr},
        {"", nullptr},
        {"/", nullptr},
        {".", nullptr},
        {"sub/", nullptr},
        {std::string("a\0b", 3), nullptr},
    };
    for (const Case& c : cases) {
        const auto p = ResolveStoragePath(root, c.name);
        if (c.resolved) {
            ASSERT_TRUE(p) << c.name;
            EXPECT_EQ(*p, base / c.resolved) << c.name;
        } else {
            EXPECT_FALSE(p) << c.name << " -> " << (p ? p->string() : "");
        }
    }
}

TEST(RecordServerFiles, UploadedFileComesBackOnDownload) {
    LoopbackServer server(FixedTime());
    std::string content(20000, 'x');
    // NUL bytes inside the content show that the file is carried as raw bytes and not cut at a
    // NUL.
    content[0] = '\0';
    content[10240] = '\0';
    const std::string name = "sig/350100198001010011_sig.png";
    EXPECT_EQ(Exchange(server.filePort(), Upload(Header(kAccount, kNow), name, content)), "ok");
    EXPECT_EQ(ReadAll(fs::path(server.dataDir()) / "files" / name), content);

    // Kind "11" answers with the size in decimal, a CRLF, the bytes, and then "ok".
    EXPECT_EQ(Exchange(server.filePort(), Header(kAccount, kNow) + NameLines("11", name)),
              "20000\r\n" + content + "ok");
    // A file the server does not have: size 0.
    EXPECT_EQ(Exchange(server.filePort(), Header(kAccount, kNow) + NameLines("10", "none.pdf"))
                  .rfind("0\r\n", 0),
              0u);
}

TEST(RecordServerFiles, FilePortRefusesEscapesAndStaleTokens) {
    LoopbackServer server(FixedTime());
    const fs::path data(server.dataDir());
    // Each spelling of an escape, with '/' or '\\', is answered "bad name". Nothing lands in the
    // data folder or in its parent.
    for (const char* name : {"../escape.png", "..\\escape.png", "sub/../../escape.png"}) {
        EXPECT_EQ(Exchange(server.filePort(), Upload(Header(kAccount, kNow), name, "evil")),
                  "bad name")
            << name;
    }
    EXPECT_FALSE(fs::exists(data / "escape.png"));
    EXPECT_FALSE(fs::exists(data.parent_path() / "escape.png"));
    // The store next to the storage folder is not served.
    EXPECT_EQ(Exchange(server.filePort(), Header(kAccount, kNow) + NameLines("0", "../records.db")),
              "0\r\n");

    // Headers issued 301 s before or after kNow get "token error" and write nothing, while 299 s
    // earlier is accepted.
    for (std::time_t issued : {kNow - 301, kNow + 301}) {
        EXPECT_EQ(Exchange(server.filePort(), Upload(Header(kAccount, issued), "a.png", "png")),
                  "token error");
    }
    EXPECT_FALSE(fs::exists(data / "files" / "a.png"));
    EXPECT_EQ(Exchange(server.filePort(), Upload(Header(kAccount, kNow - 299), "a.png", "png")),
              "ok");
}

// Each test gets a fresh LoopbackServer on the fixed clock, so stores and files never carry over
// between tests.
class RecordServerHttp : public ::testing::Test {
protected:
    // Posts a record-server request with the timed token of `issued`.
    Json::Value post(const std::string& request, const std::string& account, std::time_t issued,
                     std::vector<std::pair<std::string, std::string>> fields, bool timeid) {
        CHttpClient client;
        client.AddParam("usersfz", account);
        for (const auto& [name, value] : fields)
            client.AddParam(name, value);
        const std::string t = std::to_string(issued);
        client.AddParam("token", TimedToken(account, t));
        // Only downloads send "timeid". Uploads send none, yet RefusesStaleAndForeignTokens shows
        // that their stale tokens are still refused.
        if (timeid)
            client.AddParam("timeid", t);
        return ParseAnswer(client.Post(server.server().uploadBase() + request, false));
    }
    // The PDF arrives over the file port first; here it is put in place.
    Json::Value upload(const std::string& account, const std::string& id, std::time_t issued,
                       bool withPdf = true) {
        // The PDF is written under files/jyx as account_format_name_id.pdf, because the server
        // refuses particulars whose PDF is not there.
        const fs::path folder = fs::path(server.dataDir()) / "files" / "jyx";
        fs::create_directories(folder);
        if (withPdf)
            std::ofstream(folder / ("350100198001010011_询问笔录_张三_" + id + ".pdf")) << "%PDF";
        return post("uploadJyx", account, issued,
                    {{"jyx_id", id},
                     {"answersfz", "350100198001010011"},
                     {"jyxformat", "询问笔录"},
                     {"answername", "张三"}},
                    false);
    }
    Json::Value download(const std::string& account, const std::string& known, std::time_t issued) {
        return post("downloadJyx", account, issued, {{"jyxidlist", known}}, true);
    }

    LoopbackServer server{FixedTime()};
};

TEST_F(RecordServerHttp, StoresUploadsPerAccountAndServesWhatTheClientLacks) {
    // Three uploads under two accounts. Downloads for kAccount must see only its own two.
    EXPECT_EQ(upload(kAccount, "20260314092653", kNow - 5)["code"], "0");
    EXPECT_EQ(upload(kAccount, "20260314100000", kNow)["code"], "0");
    EXPECT_EQ(upload("other", "20260314110000", kNow)["code"], "0");

    // An empty jyxidlist asks for every record of the account. The list is comma-separated and may
    // end in a comma.
    const Json::Value all = download(kAccount, "", kNow);
    EXPECT_EQ(all["code"], "0");
    ASSERT_EQ(all["data"].size(), 2u);
    EXPECT_EQ(all["data"][0]["jyxid"], "20260314092653");
    EXPECT_EQ(all["data"][0]["answername"], "张三");
    // "sedate" was never uploaded, yet it comes back as an empty string.
    EXPECT_EQ(all["data"][0]["sedate"], ""); // every member present as text

    const Json::Value missing = download(kAccount, "20260314092653,", kNow);
    ASSERT_EQ(missing["data"].size(), 1u);
    EXPECT_EQ(missing["data"][0]["jyxid"], "20260314100000");
    EXPECT_EQ(download(kAccount, "20260314092653,20260314100000,", kNow)["data"].size(), 0u);

    // A record is kept with its PDF, and uploading it again replaces it.
    StoredRecord stored;
    ASSERT_TRUE(server.server().store().get(kAccount, "20260314092653", stored));
    EXPECT_EQ(stored.pdf, "jyx/350100198001010011_询问笔录_张三_20260314092653.pdf");
    // Uploading the same id again replaces the record, so the total over both accounts stays at 3.
    EXPECT_EQ(upload(kAccount, "20260314092653", kNow)["code"], "0");
    EXPECT_EQ(server.server().store().count(), 3);
}

TEST_F(RecordServerHttp, LongTranscriptsAreAccepted) {
    // A transcript of a few hundred pages makes a form body of megabytes.
    std::string text;
    // The sentence is repeated until the text reaches 3,000,000 bytes of UTF-8.
    while (text.size() < 3'000'000)
        text += "被询问人：那天上午我在店里整理货架。";
    const fs::path folder = fs::path(server.dataDir()) / "files" / "jyx";
    fs::create_directories(folder);
    // This PDF's name does not follow the usual pattern, but it ends with "_LONG", so it counts
    // for the record "LONG".
    std::ofstream(folder / "x_y_z_LONG.pdf") << "%PDF";
    EXPECT_EQ(post("uploadJyx", kAccount, kNow, {{"jyx_id", "LONG"}, {"strContent", text}},
                   false)["code"],
              "0");
    const Json::Value back = download(kAccount, "", kNow);
    ASSERT_EQ(back["data"].size(), 1u);
    EXPECT_EQ(back["data"][0]["strContent"].asString(), text);
}

TEST_F(RecordServerHttp, RefusesParticularsWithoutTheirPdf) {
    // Without a PDF the answer's msg is "no pdf", and nothing is stored.
    EXPECT_EQ(upload(kAccount, "20260314092653", kNow, false)["msg"], "no pdf");
    EXPECT_EQ(server.server().store().count(), 0);
    // A PDF named otherwise but for this record still counts.
    std::ofstream(fs::path(server.dataDir()) / "files" / "jyx" / "x_y_z_20260314092653.pdf")
        << "%PDF";
    EXPECT_EQ(upload(kAccount, "20260314092653", kNow, false)["code"], "0");
}

TEST_F(RecordServerHttp, RefusesStaleAndForeignTokens) {
    // 301 s old is refused on both endpoints, while 200 s old is still within the window.
    EXPECT_EQ(upload(kAccount, "1", kNow - 301)["msg"], "token error");
    EXPECT_EQ(download(kAccount, "", kNow - 301)["msg"], "token error");
    EXPECT_EQ(download(kAccount, "", kNow - 200)["code"], "0");

    // The plain token of another account gets code "1" from all three endpoints that take plain
    // tokens.
    CHttpClient foreign; // the plain token of another account
    foreign.AddParam("usersfz", kAccount);
    foreign.AddParam("token", PlainToken("350100198001010012"));
    for (const char* path : {"/jyx_command", "/pcgetjyxtype", "/getgaobook"}) {
        EXPECT_EQ(ParseAnswer(foreign.Post(server.url(path), false))["code"], "1") << path;
    }
    EXPECT_EQ(download(kAccount, "", kNow)["data"].size(), 0u); // nothing was stored
}

TEST_F(RecordServerHttp, LogsOneLinePerRequest) {
    upload(kAccount, "1", kNow);
    CHttpClient client;
    client.Post(server.url("/no-such-endpoint"), false);
    // The server logs after its answer is out.
    ASSERT_TRUE(WaitUntil([&] { return server.log().size() >= 2; }));
    std::string log;
    for (const auto& line : server.log()) {
        EXPECT_EQ(line.find('\n'), std::string::npos);
        log += line + "\n";
    }
    EXPECT_EQ(server.log().size(), 2u) << log;
    // Each request's thread logs on its own, so the order is not fixed.
    EXPECT_NE(log.find("POST /uploadJyx 200"), std::string::npos) << log;
    EXPECT_NE(log.find("POST /no-such-endpoint 404"), std::string::npos) << log;
}

// A store made by an older schema, with no column for the PDF, is written directly with SQLite.
// Opening it must bring it to the current version and keep its record.
TEST(RecordServerStore, StoresMadeBeforePdfNamesKeepTheirRecords) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("records.db").toStdString();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "create table transcripts(account text not null, jyx_id text not "
                               "null, fields text not null, uploaded_at integer not null, "
                               "primary key(account, jyx_id));"
                               "insert into transcripts values('a', '1', '{}', 5);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    StoreSettings settings;
    settings.dataDir = dir.path().toStdString();
    std::string error;
    const auto opened = OpenRecordStore(settings, &error);
    ASSERT_TRUE(opened) << error;
    RecordStore& store = *opened;
    EXPECT_EQ(store.schemaVersion(), CurrentSchemaVersion());
    StoredRecord r;
    std::vector<StoredRecord> all;
    EXPECT_TRUE(store.missing("a", {}, all));
    EXPECT_EQ(all.size(), 1u);
    ASSERT_TRUE(store.get("a", "1", r));
    // The record from before the upgrade has an empty PDF name, while records put afterwards keep
    // theirs.
    EXPECT_EQ(r.pdf, "");
    EXPECT_TRUE(store.put("a", "2", "{}", "jyx/x_2.pdf", 6));
    ASSERT_TRUE(store.get("a", "2", r));
    EXPECT_EQ(r.pdf, "jyx/x_2.pdf");
}
