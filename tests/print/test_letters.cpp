// Notification letters: the server's answers (never trusted), the text of
// letter files, the letter window against the record server on loopback
// (page shown, text to read, links, server down, bad answers), opening
// files, and reading aloud without a sound card.
#include "net/NetTestSupport.h"

#include "LetterPages.h"
#include "devices/ReadAloud.h"
#include "net/LetterRequests.h"
#include "print/CGaoBookDlg.h"
#include "print/LetterFile.h"
#include "text/TextCodec.h"
#include "ui/Prompt.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <atomic>

namespace {

// The sample letter serves both as a local Word file and, copied into the letters folder, as a
// letter the loopback server offers. kSampleTitle is its first line.
const QString kSampleLetter =
    QStringLiteral(JYX_SOURCE_DIR "/resources/告知书/示例-被询问人权利义务告知书（仅供演示）.docx");
const QString kSampleTitle = QStringLiteral("被询问人权利义务告知书（示例）");

// ---------------------------------------------------------------- answers

TEST(LetterAnswers, AddressAnswer) {
    // Blank lines around a single address are dropped. Empty, blank-only and JSON error answers
    // all give kNoAddress. Non-web schemes and two addresses give kBadAddress. An address of over
    // 5000 characters gives kTooLarge; in every failing case the value stays empty.
    struct Case {
        std::string answer;
        std::string value;
        const char* note;
    } cases[] = {
        {"http://10.0.0.5:8001/gaobook/a.txt\r\n", "http://10.0.0.5:8001/gaobook/a.txt", ""},
        {"\r\nhttps://letters.example/x\r\n\r\n", "https://letters.example/x", ""},
        {"", "", letter_text::kNoAddress},
        {"\r\n\r\n", "", letter_text::kNoAddress},
        {"ftp://10.0.0.5/a.txt", "", letter_text::kBadAddress},
        {"file:///etc/passwd", "", letter_text::kBadAddress},
        {"{\"code\":\"1\",\"msg\":\"token error\"}", "", letter_text::kNoAddress},
        {"http://a/b\r\nhttp://c/d\r\n", "", letter_text::kBadAddress},
        {"http://a/" + std::string(5000, 'x'), "", letter_text::kTooLarge},
    };
    // Only the first 60 bytes go into the trace, since some answers run to thousands of
    // characters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.substr(0, 60));
        const LetterAnswer a = ParseLetterAddress(c.answer);
        EXPECT_EQ(a.value, c.value);
        EXPECT_EQ(a.note, c.note);
    }
}

TEST(LetterAnswers, TextAnswer) {
    // Text is taken only when msg is "ok" and data is a string longer than one byte; the second
    // case shows that code is not required and that an escaped \n is decoded. A missing or
    // non-string data, broken, truncated or non-object JSON, and 1000 levels of nesting all give
    // kBadText. A data string of exactly kMaxLetterTextBytes bytes already gives kTooLarge.
    struct Case {
        std::string answer;
        std::string value;
        const char* note;
    } cases[] = {
        {"{\"code\":\"0\",\"msg\":\"ok\",\"data\":\"告知书正文\"}\r\n", "告知书正文", ""},
        {"{\"msg\":\"ok\",\"data\":\"两行\\n文字\"}", "两行\n文字", ""},
        {"", "", letter_text::kNoText},
        {"{\"msg\":\"fail\",\"data\":\"告知书正文\"}", "", letter_text::kNoText},
        {"{\"msg\":\"ok\",\"data\":\"x\"}", "", letter_text::kNoText}, // one byte is not a letter
        {"{\"msg\":\"ok\"}", "", letter_text::kBadText},
        {"{\"msg\":\"ok\",\"data\":[1,2]}", "", letter_text::kBadText},
        {"<html>not json</html>", "", letter_text::kBadText},
        {"{\"msg\":\"ok\",\"data\":\"abc", "", letter_text::kBadText},
        {"[\"ok\"]", "", letter_text::kBadText},
        // Nesting the JSON reader refuses by throwing.
        {std::string(1000, '['), "", letter_text::kBadText},
        {"{\"msg\":\"ok\",\"data\":" + std::string(1000, '['), "", letter_text::kBadText},
        {"{\"msg\":\"ok\",\"data\":\"" + std::string(kMaxLetterTextBytes, 'a') + "\"}", "",
         letter_text::kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.substr(0, 60));
        const LetterAnswer a = ParseLetterText(c.answer);
        EXPECT_EQ(a.value, c.value);
        EXPECT_EQ(a.note, c.note);
    }
}

// ---------------------------------------------------------------- files

TEST(LetterFiles, KindByExtension) {
    // Only the last suffix counts, and case is ignored, as the .DOCX and /docs/ cases show.
    EXPECT_EQ(LetterFileKindOf(QStringLiteral("/x/告知书.docx")), LetterFileKind::Docx);
    EXPECT_EQ(LetterFileKindOf(QStringLiteral("/x/告知书.DOCX")), LetterFileKind::Docx);
    EXPECT_EQ(LetterFileKindOf(QStringLiteral("/x/告知书.doc")), LetterFileKind::Doc);
    // "doc" elsewhere in the path does not make a Word document.
    EXPECT_EQ(LetterFileKindOf(QStringLiteral("/docs/告知书.pdf")), LetterFileKind::Other);
    EXPECT_EQ(LetterFileKindOf(QStringLiteral("/x/告知书.txt")), LetterFileKind::Other);
}

TEST(LetterFiles, SampleDocxText) {
    // Paragraphs become lines and runs within a paragraph are joined. No XML markup may survive
    // into the text.
    const LetterFileText t = DocxText(kSampleLetter);
    ASSERT_TRUE(t.ok) << t.error.toStdString();
    const QStringList lines = t.text.split(u'\n');
    EXPECT_EQ(lines.first(), kSampleTitle);
    // Runs split by the word processor ("本文件是" / "Jyx" / "笔录…") read as one line.
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("（本文件是Jyx笔录系统附带的演示示例")));
    EXPECT_TRUE(lines.contains(QStringLiteral("三、你有权就询问的问题进行陈述和申辩。")));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("被询问人（签名）：")));
    EXPECT_FALSE(t.text.contains(u'<'));
}

TEST(LetterFiles, DocumentXmlRules) {
    // Trace of the expected result: the first paragraph joins "第一", the preserved "段 ", a tab and
    // "完". w:br splits "换" and "行", and deleted text is dropped. The PAGE field instruction is
    // dropped but its shown result "页码" stays. The text box is taken once, not from both Choice
    // and Fallback, and comes out as its own line before "外层". The drawing text yields no line at
    // all. An unclosed document fails.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"
 xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"
 xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><w:body>
<w:p><w:r><w:t>第一</w:t></w:r><w:r><w:t xml:space="preserve">段 </w:t></w:r><w:r><w:tab/><w:t>完</w:t></w:r></w:p>
<w:p><w:r><w:t>换</w:t><w:br/><w:t>行</w:t></w:r><w:del><w:r><w:delText>删掉的</w:delText></w:r></w:del></w:p>
<w:p><w:r><w:fldChar/><w:instrText>PAGE</w:instrText></w:r><w:r><w:t>页码</w:t></w:r></w:p>
<w:p><w:r><w:t>外</w:t></w:r><mc:AlternateContent><mc:Choice><w:txbxContent><w:p><w:r><w:t>框内</w:t></w:r></w:p></w:txbxContent></mc:Choice><mc:Fallback><w:txbxContent><w:p><w:r><w:t>框内</w:t></w:r></w:p></w:txbxContent></mc:Fallback></mc:AlternateContent><w:r><w:t>层</w:t></w:r></w:p>
<w:p><w:r><a:p><a:r><a:t>图形文字</a:t></a:r></a:p></w:r></w:p>
</w:body></w:document>)";
    const LetterFileText t = DocxXmlText(xml);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.text, QStringLiteral("第一段 \t完\n换\n行\n页码\n框内\n外层"));
    EXPECT_FALSE(DocxXmlText("<w:document xmlns:w=\"x\"><w:p>").ok);
}

TEST(LetterFiles, BrokenFilesSayWhy) {
    // A file that is not a zip archive fails with a non-empty reason. A missing file fails too;
    // its reason is not checked.
    QTemporaryDir dir;
    const QString notZip = dir.filePath(QStringLiteral("坏的.docx"));
    QFile f(notZip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("这不是压缩文件");
    f.close();
    LetterFileText t = DocxText(notZip);
    EXPECT_FALSE(t.ok);
    EXPECT_FALSE(t.error.isEmpty());
    t = DocxText(dir.filePath(QStringLiteral("没有.docx")));
    EXPECT_FALSE(t.ok);
}

TEST(LetterFiles, DocTextThroughTheConverter) {
    // Without catdoc the test is skipped. The last check shows that a .docx handed to the .doc
    // path is refused rather than read.
    if (!DocConverterInstalled())
        GTEST_SKIP() << "catdoc is not installed";
    const LetterFileText t = DocText(QStringLiteral(JYX_TEST_DATA "/letters/sample-letter.doc"));
    ASSERT_TRUE(t.ok) << t.error.toStdString();
    EXPECT_TRUE(t.text.startsWith(kSampleTitle));
    EXPECT_TRUE(
        t.text.contains(QStringLiteral("七、你应当在核对无误的询问笔录上逐页签名或者捺指印。")));
    EXPECT_FALSE(DocText(kSampleLetter).ok); // a .docx is no .doc
}

// ---------------------------------------------------------------- pages

TEST(LetterPagesInWindow, LinksAndCharsets) {
    // A link stays in the window only with the page's own scheme, host and port. A different port
    // or https goes to the system browser, and file: and javascript: links are ignored. Pages
    // without a charset decode as UTF-8, and a meta charset of gbk is honoured for GBK bytes.
    const QUrl page(QStringLiteral("http://127.0.0.1:8001/gaobook/a.txt"));
    EXPECT_EQ(LetterLinkAction(page, page.resolved(QUrl(QStringLiteral("/gaobook/b.txt")))),
              LetterLink::InWindow);
    EXPECT_EQ(LetterLinkAction(page, QUrl(QStringLiteral("http://127.0.0.1:9000/x"))),
              LetterLink::External);
    EXPECT_EQ(LetterLinkAction(page, QUrl(QStringLiteral("https://127.0.0.1:8001/x"))),
              LetterLink::External);
    EXPECT_EQ(LetterLinkAction(page, QUrl(QStringLiteral("file:///etc/passwd"))),
              LetterLink::Ignore);
    EXPECT_EQ(LetterLinkAction(page, QUrl(QStringLiteral("javascript:alert(1)"))),
              LetterLink::Ignore);

    EXPECT_EQ(DecodeLetterPage(QStringLiteral("<p>告知书</p>").toUtf8()),
              QStringLiteral("<p>告知书</p>"));
    QByteArray gbk = "<html><head><meta charset=\"gbk\"></head><body>";
    gbk += QByteArray::fromStdString(Utf8ToAnsi("告知书"));
    EXPECT_TRUE(DecodeLetterPage(gbk).contains(QStringLiteral("告知书")));
}

// ---------------------------------------------------------------- window

// Makes a few samples per character; never waits.
class QuietVoice : public SpeechVoice {
public:
    // Every call delivers ten samples of value 1 per character in a single sink call before
    // returning. spoken counts the calls and is checked at the end of the reading test.
    bool available() const override { return true; }
    int sampleRate() const override { return 16000; }
    bool synthesize(const QString& text, int, const SampleSink& sink) override {
        spoken += 1;
        std::vector<std::int16_t> samples(std::size_t(text.size()) * 10, 1);
        sink(samples.data(), int(samples.size()));
        return true;
    }
    std::atomic<int> spoken{0};
};

// An output that never plays what it gets, so a reading stays in progress
// until it is stopped.
class SilentOutput : public PcmOutput {
public:
    // queuedBytes always reports 2^40 bytes (1 TiB) still queued. Each control call is recorded in
    // order under the mutex, and calls() returns a copy of that list.
    void start(int) override { record("start"); }
    void write(const QByteArray&) override {}
    qint64 queuedBytes() const override { return qint64(1) << 40; }
    void pause() override { record("pause"); }
    void resume() override { record("resume"); }
    void stop() override { record("stop"); }
    std::vector<std::string> calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    void record(const char* call) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(call);
    }
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// The trailing newline in macText is kept: the first request body carries it unchanged in usbsn.
SessionValues LetterSession() {
    SessionValues s;
    s.loginName = "zhang";
    s.officerName = "张三";
    s.accountIdNumber = "350100198001010011";
    s.unitName = "青岚市烟草专卖局";
    s.macText = "0-1A-2B-C-4D-5E\n";
    return s;
}

// 5 seconds to connect and 20 seconds for a whole exchange.
ServerSettings ServerAt(int port) {
    ServerSettings s;
    s.host = "127.0.0.1";
    s.port = port;
    s.connectTimeout = std::chrono::seconds(5);
    s.totalTimeout = std::chrono::seconds(20);
    return s;
}

class LetterWindowTest : public ::testing::Test {
protected:
    // The letters folder gets two letters: the sample .docx and a UTF-8 .txt whose text the server
    // test expects back verbatim.
    void SetUp() override {
        InstallPrompt(&prompt);
        ASSERT_TRUE(
            QFile::copy(kSampleLetter, letters.filePath(QFileInfo(kSampleLetter).fileName())));
        QFile txt(letters.filePath(QStringLiteral("听证告知书（示例）.txt")));
        ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
        txt.write(QStringLiteral("听证告知书（示例）\n你有要求举行听证的权利。\n").toUtf8());
    }
    // The window is destroyed first, so anything it does while closing still finds the scripted
    // prompt installed.
    void TearDown() override {
        window.reset();
        InstallPrompt(nullptr);
    }

    // Each call replaces, and so destroys, any earlier window. External opens are collected in
    // opened instead of reaching the desktop.
    CGaoBookDlg& open(const ServerSettings& server) {
        LetterWindowSetup setup;
        setup.server = server;
        setup.session = LetterSession();
        setup.lettersDir = letters.path();
        setup.voice = voice;
        setup.output = output;
        setup.openExternally = [this](const QUrl& url) { opened << url; };
        window = std::make_unique<CGaoBookDlg>(nullptr, setup);
        return *window;
    }
    // Runs `act` and waits until the window has finished loading.
    void load(const std::function<void()>& act) {
        // The spy exists before act runs, so a loadFinished emitted inside act is counted.
        // Otherwise the test waits up to 30 seconds for it.
        QSignalSpy done(window.get(), &CGaoBookDlg::loadFinished);
        act();
        ASSERT_TRUE(done.count() > 0 || done.wait(30000));
        EXPECT_FALSE(window->loading());
    }
    QPushButton* button(const char* name) { return window->findChild<QPushButton*>(name); }

    QTemporaryDir letters;
    ScriptedPrompt prompt;
    std::shared_ptr<QuietVoice> voice = std::make_shared<QuietVoice>();
    std::shared_ptr<SilentOutput> output = std::make_shared<SilentOutput>();
    QList<QUrl> opened;
    std::unique_ptr<CGaoBookDlg> window;
};

// The options serve letters from the given folder.
RecordServerOptions WithLetters(const QString& folder) {
    RecordServerOptions o;
    o.filePort = -1;
    o.lettersDir = folder.toStdString();
    return o;
}

std::map<std::string, std::string> FieldsOf(const ObservedRequest& r) {
    return ParseFormBody(r.body);
}

// Exactly three requests are expected: the POST for an address, the GET of the page and the POST
// for its text. Only the body before "&token=" is compared with the fixed field order. The text
// request names the page it was given and starts with xm=.
TEST_F(LetterWindowTest, ServerLetterIsShownAndItsTextTaken) {
    LoopbackServer server(WithLetters(letters.path()));
    CGaoBookDlg& w = open(ServerAt(server.port()));
    EXPECT_EQ(w.titleText(), QStringLiteral("告知书"));
    load([&] { w.loadServerLetter(); });
    EXPECT_EQ(w.note(), QString());
    // The first letter by name; its page links to the other one.
    EXPECT_TRUE(w.pageAddress().startsWith(QString::fromStdString(server.url("/gaobook/"))));
    EXPECT_TRUE(w.view()->toPlainText().contains(QStringLiteral("你有要求举行听证的权利。")));
    EXPECT_EQ(w.readText(), QStringLiteral("听证告知书（示例）\n你有要求举行听证的权利。\n"));
    EXPECT_TRUE(button("readButton")->isEnabled());

    const std::vector<ObservedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/gaobook1");
    EXPECT_EQ(requests[0].body.substr(0, requests[0].body.find("&token=")),
              "username=zhang&usbsn=0-1A-2B-C-4D-5E\n&usersfz=350100198001010011&"
              "unitname=青岚市烟草专卖局&xm=张三&location=");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[2].path, "/getgaobook");
    const auto text = FieldsOf(requests[2]);
    EXPECT_EQ(text.at("strUrl"), w.pageAddress().toStdString());
    EXPECT_EQ(text.at("xm"), "张三");
    EXPECT_EQ(text.at("version"), "2.0.0");
    EXPECT_EQ(requests[2].body.substr(0, 3), "xm=");

    // A link to the other letter opens it in the window with its text.
    load([&] {
        // The relative link resolves against the shown page on the same server. The letter
        // therefore loads in the window and nothing goes to opened.
        emit w.view()->anchorClicked(
            QUrl(QStringLiteral("/gaobook/") + QFileInfo(kSampleLetter).fileName()));
    });
    EXPECT_TRUE(w.view()->toPlainText().contains(kSampleTitle));
    EXPECT_TRUE(w.readText().startsWith(kSampleTitle + u'\n'));
    EXPECT_EQ(w.readText(), DocxText(kSampleLetter).text);
    EXPECT_TRUE(opened.isEmpty());

    // Elsewhere: the system browser; "在浏览器中打开": the page shown.
    emit w.view()->anchorClicked(QUrl(QStringLiteral("https://example.org/law")));
    button("browserButton")->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.org/law")));
    EXPECT_EQ(opened[1], QUrl(w.pageAddress()));
}

// A default ServerSettings gives kNoServer. A loopback port that refuses gives kUnreachable, with
// no page, no text and the read button off. button() looks in the current window, which at that
// point is down. A server with an empty folder answers with no address.
TEST_F(LetterWindowTest, NoServerDownServerAndEmptyFolder) {
    CGaoBookDlg& w = open(ServerSettings());
    load([&] { w.loadServerLetter(); });
    EXPECT_EQ(w.note(), QString::fromUtf8(letter_text::kNoServer));

    LoopbackSocket refused(false);
    CGaoBookDlg& down = open(ServerAt(refused.port()));
    load([&] { down.loadServerLetter(); });
    EXPECT_EQ(down.note(), QString::fromUtf8(letter_text::kUnreachable));
    EXPECT_TRUE(down.pageAddress().isEmpty());
    EXPECT_TRUE(down.readText().isEmpty());
    EXPECT_FALSE(button("readButton")->isEnabled());

    QTemporaryDir empty;
    LoopbackServer server(WithLetters(empty.path()));
    CGaoBookDlg& none = open(ServerAt(server.port()));
    load([&] { none.loadServerLetter(); });
    EXPECT_EQ(none.note(), QString::fromUtf8(letter_text::kNoAddress));
}

// A server that answers whatever a case asks for.
class OddServer {
public:
    // The handlers read these fields on each request, so a case sets them after construction and
    // before the window asks. "@" becomes this server's own /page address.
    std::string address; // "/gaobook1"; "@" stands for this server's page
    std::string text;    // "/getgaobook"
    std::string page = "<html><body><p>告知书页面</p></body></html>";

    OddServer() {
        m_http.Post("/gaobook1", [this](const httplib::Request&, httplib::Response& res) {
            std::string a = address;
            if (a == "@")
                a = "http://127.0.0.1:" + std::to_string(m_port) + "/page";
            res.set_content(a, "text/plain");
        });
        m_http.Get("/page", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(page, "text/html");
        });
        m_http.Post("/getgaobook", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(text, "application/json");
        });
        // The port is bound before the listening thread starts, so port() is known at once.
        // Waiting for is_running keeps the first request from arriving before the server listens.
        m_port = m_http.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_http.listen_after_bind(); });
        WaitUntil([this] { return m_http.is_running(); });
    }
    ~OddServer() {
        m_http.stop();
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    httplib::Server m_http;
    int m_port = 0;
    std::thread m_thread;
};

// An empty, non-web or oversized address leaves no page. An empty page gives kNoPage. When only
// the text answer fails, the page stays shown. In every case nothing is left to read. Each case
// gets a fresh server and window.
TEST_F(LetterWindowTest, UntrustedAnswersLeaveAShortNote) {
    struct Case {
        const char* what;
        std::string address, text, page;
        bool pageShown;
        const char* note;
    } cases[] = {
        {"empty address", "", "", "", false, letter_text::kNoAddress},
        {"not a web address", "file:///etc/passwd", "", "", false, letter_text::kBadAddress},
        {"oversized address", std::string(200000, 'h'), "", "", false, letter_text::kTooLarge},
        {"page that is empty", "@", "", "", false, letter_text::kNoPage},
        {"bad JSON text", "@", "{\"msg\":\"ok\",", "p", true, letter_text::kBadText},
        {"text not ok", "@", "{\"msg\":\"error\",\"data\":\"正文\"}", "p", true,
         letter_text::kNoText},
        {"empty text answer", "@", "", "p", true, letter_text::kNoText},
        {"oversized page", "@", "", std::string(kMaxLetterPageBytes + 10, 'x'), false,
         letter_text::kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OddServer odd;
        odd.address = c.address;
        odd.text = c.text;
        odd.page = c.page;
        CGaoBookDlg& w = open(ServerAt(odd.port()));
        load([&] { w.loadServerLetter(); });
        EXPECT_EQ(w.note(), QString::fromUtf8(c.note));
        EXPECT_EQ(!w.pageAddress().isEmpty(), c.pageShown);
        EXPECT_TRUE(w.readText().isEmpty());
    }
}

TEST_F(LetterWindowTest, OpeningFiles) {
    CGaoBookDlg& w = open(ServerSettings());
    // A Word letter: shown and read by the window.
    prompt.queueFileName(kSampleLetter);
    load([&] { button("openButton")->click(); });
    EXPECT_EQ(prompt.fileDialogDirs(), QStringList({letters.path()}));
    EXPECT_EQ(w.findChild<QLineEdit*>("fileNameEdit")->text(), QFileInfo(kSampleLetter).fileName());
    EXPECT_EQ(w.readText(), DocxText(kSampleLetter).text);
    EXPECT_TRUE(w.view()->toPlainText().startsWith(kSampleTitle));
    EXPECT_TRUE(opened.isEmpty());

    // Any other file: its default program; nothing left to read.
    const QString txt = letters.filePath(QStringLiteral("听证告知书（示例）.txt"));
    load([&] { w.openFile(txt); });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(txt));
    EXPECT_TRUE(w.readText().isEmpty());
    EXPECT_FALSE(w.note().isEmpty());

    // A broken Word file: a note, nothing to read.
    QFile broken(letters.filePath(QStringLiteral("坏的.docx")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a zip");
    broken.close();
    load([&] { w.openFile(broken.fileName()); });
    EXPECT_TRUE(w.note().startsWith(QStringLiteral("坏的.docx：")));
    EXPECT_TRUE(w.readText().isEmpty());

    // Cancelling the file dialog changes nothing.
    button("openButton")->click();
    EXPECT_TRUE(w.note().startsWith(QStringLiteral("坏的.docx：")));
}

TEST_F(LetterWindowTest, ReadPauseResumeStopAndClose) {
    CGaoBookDlg& w = open(ServerSettings());
    // Without a letter there is nothing to read, so no reader is created.
    w.readAloud(); // before any letter: nothing
    EXPECT_EQ(w.reader(), nullptr);

    load([&] { w.openFile(kSampleLetter); });
    button("readButton")->click();
    ASSERT_TRUE(w.reader());
    EXPECT_TRUE(w.reader()->reading());
    button("pauseButton")->click();
    EXPECT_TRUE(w.reader()->paused());
    // Worked sequence of output calls: start, pause, resume; stop; then the new reading sends stop
    // before its start; closing sends a last stop, seven calls in all.
    button("readButton")->click(); // resumes instead of starting again
    EXPECT_FALSE(w.reader()->paused());
    EXPECT_TRUE(w.reader()->reading());
    EXPECT_EQ(output->calls(), (std::vector<std::string>{"start", "pause", "resume"}));
    button("stopButton")->click();
    EXPECT_FALSE(w.reader()->reading());

    button("readButton")->click(); // a new reading from the start
    EXPECT_TRUE(w.reader()->reading());
    button("closeButton")->click(); // closing cuts the speech
    EXPECT_FALSE(w.reader()->reading());
    EXPECT_FALSE(w.isVisible());
    // A new reading stops what was there first.
    EXPECT_EQ(output->calls(), (std::vector<std::string>{"start", "pause", "resume", "stop", "stop",
                                                         "start", "stop"}));
    EXPECT_GT(voice->spoken.load(), 0);
}

// The program's own engine (espeak-ng into Qt Multimedia) on a machine
// without a sound card: every command works and the speech can be cut.
TEST_F(LetterWindowTest, RealEngineWithoutASoundCard) {
    // With no voice, output or server set, the window uses its built-in engine. The test only
    // requires each command to run and the paused reading to resume.
    LetterWindowSetup setup;
    setup.lettersDir = letters.path();
    setup.openExternally = [](const QUrl&) {};
    window = std::make_unique<CGaoBookDlg>(nullptr, setup);
    CGaoBookDlg& w = *window;
    load([&] { w.openFile(kSampleLetter); });
    w.readAloud();
    ASSERT_TRUE(w.reader());
    w.pause();
    w.readAloud();
    EXPECT_FALSE(w.reader()->paused());
    w.stop();
    EXPECT_FALSE(w.reader()->reading());
    w.readAloud();
    window.reset(); // closing the window during speech ends it
}

// ---------------------------------------------------------------- server side

TEST(LetterPagesOfTheServer, FolderNamesTextsAndAddresses) {
    // Only a.txt and b.docx are listed, in that order; c.pdf has no text. A name leading out of
    // the folder, or an empty name, gives no text either. nameOfAddress percent-decodes the name
    // after /gaobook/ and returns an empty string for any other path.
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(kSampleLetter, dir.filePath(QStringLiteral("b.docx"))));
    QFile txt(dir.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    txt.write("甲告知书");
    txt.close();
    QFile other(dir.filePath(QStringLiteral("c.pdf")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    LetterPages pages(dir.path().toStdString());
    EXPECT_EQ(pages.names(), (std::vector<std::string>{"a.txt", "b.docx"}));
    EXPECT_EQ(pages.text("a.txt"), "甲告知书");
    EXPECT_EQ(pages.text("b.docx"), DocxText(kSampleLetter).text.toStdString());
    EXPECT_EQ(pages.text("c.pdf"), std::nullopt);
    EXPECT_EQ(pages.text("../a.txt"), std::nullopt);
    EXPECT_EQ(pages.text(""), std::nullopt);
    EXPECT_EQ(LetterPages::nameOfAddress("http://h:1/gaobook/%E7%94%B2.txt"), "甲.txt");
    EXPECT_EQ(LetterPages::nameOfAddress("http://h:1/other"), "");
}

} // namespace
