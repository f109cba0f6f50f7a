// The heading-template fetch against the record server on loopback: the
// request it sends, the template it hands to the editor (which stores it in
// jyx_type), the answers it ignores, and an editor closed mid-request.
#include "NetTestSupport.h"

#include "app/Database.h"
#include "net/HeadingTemplateFetch.h"
#include "transcript/TranscriptKinds.h"

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The template spans three lines. It is checked both as the in-memory heading template and as the
// row stored for the kind.
const char* const kTemplate = "询问笔录\n时间：#TIME\n地点：#ADDRESS";

// The body check expects these values in a fixed field order. The trailing newline of macText
// travels unescaped inside the body.
SessionValues Officer() {
    SessionValues s;
    s.loginName = "lm";
    s.officerName = "李明";
    s.accountIdNumber = "350100198001010011";
    s.unitName = "青岚市烟草专卖局";
    s.macText = "0-1A-2B-C-4D-5E\n";
    return s;
}

// The record server on loopback; `total` short only where the server is
// meant to stay silent.
ServerSettings Loopback(int port, std::chrono::milliseconds total = 30s) {
    ServerSettings s;
    s.host = "127.0.0.1";
    s.port = port;
    s.totalTimeout = total;
    return s;
}

// Only the pair of this type and kind has a template, so a request for any other type finds none.
RecordServerOptions WithTemplate() {
    RecordServerOptions o;
    o.headingTemplates[{"烟草局笔录", "询问笔录"}] = kTemplate;
    return o;
}

} // namespace

// Each test gets a fresh database holding only the jyx_type table. The heading template is cleared
// in both SetUp and TearDown, because it is shared state that would otherwise leak between tests.
class HeadingFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Open returns 0 on success.
        ASSERT_EQ(conn.Open((dir.path() + "/SysReg.db").toUtf8().constData()), 0);
        ASSERT_TRUE(db.exec(schema::jyx_type.createSql()));
        SetHeadingTemplate({});
    }
    void TearDown() override {
        SetHeadingTemplate({});
        conn.Close();
    }

    // What the editor does with an "ok" answer.
    void onTemplate(const std::string& text, const QString& type, const QString& kind) {
        // An empty text leaves the current template in place. StoreHeadingTemplate is still called
        // and its result is recorded. The delivered count lets tests wait for the callback, since
        // the fetch is asynchronous.
        if (!text.empty())
            SetHeadingTemplate(QString::fromStdString(text));
        stored = StoreHeadingTemplate(db, type, kind);
        ++delivered;
    }

    // Returns "<no row>" when no row exists, so a missing row can be told apart from a row holding
    // empty content.
    std::string storedTemplate(const char* kind) {
        CDBParam p = CDBParam::text(kind);
        CDBRecordSet set =
            conn.ExecuteQuery("select jyxcontent from jyx_type where jyxname=?", &p, 1);
        return set.IsEof() ? "<no row>" : set.GetStringValue(0);
    }

    QTemporaryDir dir;
    CDBConnection conn;
    // Declared after conn, so it is built after the connection it wraps.
    Database db{conn};
    int delivered = 0;
    bool stored = false;
};

TEST_F(HeadingFetchTest, OkAnswerBecomesTheHeadingTemplateStoredForTheKind) {
    LoopbackServer server(WithTemplate());
    QObject editor;
    FetchHeadingTemplate(
        &editor, Loopback(server.port()), Officer(), "烟草局笔录", "询问笔录",
        [&](const std::string& text) { onTemplate(text, "烟草局笔录", "询问笔录"); });
    // The test must wait here, because the callback arrives after FetchHeadingTemplate has
    // returned.
    ASSERT_TRUE(WaitUntil([&] { return delivered > 0; }));
    EXPECT_TRUE(stored);
    EXPECT_EQ(HeadingTemplate(), QString::fromUtf8(kTemplate));
    EXPECT_EQ(storedTemplate("询问笔录"), kTemplate);

    const ObservedRequest r = server.lastRequest();
    EXPECT_EQ(r.path, "/pcgetjyxtype");
    // Fields go in a fixed order, values are unescaped, each pair ends with '&', and one zero byte
    // closes the body. The token is the same one that PlainToken gives for this account.
    EXPECT_EQ(r.body, std::string("username=lm&usbsn=0-1A-2B-C-4D-5E\n&usersfz=350100198001010011&"
                                  "unitname=青岚市烟草专卖局&userxm=李明&location=&"
                                  "jyxtype=烟草局笔录&jyxname=询问笔录&"
                                  "token=fcc331b00e05459b7425afe08024a986&version=2.0.0&") +
                          '\0');
}

// Every answer but "msg" "ok" leaves the template as it was, without a word.
TEST_F(HeadingFetchTest, AnythingButOkIsIgnored) {
    {
        LoopbackServer server(WithTemplate());
        // The blocking form returns the template itself. It is the reference against which the
        // failing cases below return nothing.
        EXPECT_EQ(
            RequestHeadingTemplate(Loopback(server.port()), Officer(), "烟草局笔录", "询问笔录"),
            kTemplate);
        // A kind the server has no template for.
        EXPECT_FALSE(
            RequestHeadingTemplate(Loopback(server.port()), Officer(), "行政笔录", "询问笔录"));
        // The server refuses a wrong token.
        SessionValues impostor = Officer();
        // Built by hand with the normal fields but a wrong token, so only the token differs from a
        // real request.
        CHttpClient client;
        AddIdentificationFields(client, impostor);
        client.AddParam("jyxtype", "烟草局笔录");
        client.AddParam("jyxname", "询问笔录");
        client.AddParam("token", "0123456789abcdef0123456789abcdef");
        client.AddParam("version", kClientVersion);
        EXPECT_FALSE(
            ParseHeadingTemplateAnswer(PostForm(client, Loopback(server.port()), "/pcgetjyxtype")));
    }
    LoopbackSocket refused(false);
    EXPECT_FALSE(
        RequestHeadingTemplate(Loopback(refused.port()), Officer(), "烟草局笔录", "询问笔录"));
    LoopbackSocket silent(true);
    // The 500 ms total timeout ends the wait on a server that never answers.
    EXPECT_FALSE(RequestHeadingTemplate(Loopback(silent.port(), 500ms), Officer(), "烟草局笔录",
                                        "询问笔录"));
    // The JSON is cut off after "data", so an "ok" that does not parse still yields nothing.
    RawCapture malformed("{\"msg\":\"ok\",\"data\":");
    EXPECT_FALSE(
        RequestHeadingTemplate(Loopback(malformed.port()), Officer(), "烟草局笔录", "询问笔录"));
    // With default settings no server is configured, and the fetch yields nothing.
    EXPECT_FALSE(RequestHeadingTemplate(ServerSettings{}, Officer(), "烟草局笔录", "询问笔录"));
}

TEST(HeadingTemplateAnswer, OnlyOkCarriesATemplate) {
    struct Case {
        const char* answer;
        bool ok;
        // An "ok" without data, or with non-string data, still yields a value, but an empty one.
        // Any other msg, a missing msg, an array, non-JSON text or an empty answer yields no
        // value.
        const char* data;
    } cases[] = {
        {"{\"msg\":\"ok\",\"data\":\"标题\\n时间\"}\r\n", true, "标题\n时间"},
        {"{\"msg\":\"ok\"}", true, ""},
        {"{\"msg\":\"ok\",\"data\":7}", true, ""},
        {"{\"msg\":\"fail\",\"data\":\"x\"}", false, ""},
        {"{\"code\":\"0\",\"data\":\"x\"}", false, ""},
        {"[\"ok\"]", false, ""},
        {"not json", false, ""},
        {"", false, ""},
        // Nesting deeper than any answer: refused, never thrown.
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", false,
         ""},
    };
    // A thousand nested brackets, both bare and as the data value, must be refused without
    // throwing.
    const std::string thousand(1000, '[');
    EXPECT_FALSE(ParseHeadingTemplateAnswer(thousand));
    EXPECT_FALSE(ParseHeadingTemplateAnswer("{\"msg\":\"ok\",\"data\":" + thousand));
    for (const Case& c : cases) {
        const auto data = ParseHeadingTemplateAnswer(c.answer);
        ASSERT_EQ(data.has_value(), c.ok) << c.answer;
        if (data) {
            EXPECT_EQ(*data, c.data);
        }
    }
}

TEST_F(HeadingFetchTest, EmptyTemplateOfAnOkAnswerStoresNothing) {
    RecordServerOptions o;
    o.headingTemplates[{"烟草局笔录", "*"}] = "";
    LoopbackServer server(o);
    QObject editor;
    FetchHeadingTemplate(
        &editor, Loopback(server.port()), Officer(), "烟草局笔录", "调查笔录",
        [&](const std::string& text) { onTemplate(text, "烟草局笔录", "调查笔录"); });
    ASSERT_TRUE(WaitUntil([&] { return delivered > 0; }));
    // The callback still runs with the empty text, but storing reports false and no row is written
    // for the kind.
    EXPECT_FALSE(stored);
    EXPECT_EQ(storedTemplate("调查笔录"), "<no row>");
}

// The answer for an editor closed during the request is dropped, not
// delivered to freed memory.
TEST_F(HeadingFetchTest, EditorClosedDuringTheRequestIsNotCalledBack) {
    // The second argument makes the capture hold its answer until release(), so the order below is
    // fixed.
    RawCapture gate(std::string("{\"msg\":\"ok\",\"data\":\"") + "迟到的模板" + "\"}", true);
    auto editor = std::make_unique<QObject>();
    bool called = false;
    FetchHeadingTemplate(editor.get(), Loopback(gate.port()), Officer(), "烟草局笔录", "询问笔录",
                         [&](const std::string&) { called = true; });
    // Waiting for the request, then destroying the editor, and only then releasing the answer
    // makes the reply arrive after the editor is gone.
    gate.request(); // the request is on its way
    editor.reset();
    gate.release();
    ASSERT_TRUE(WaitUntil([&] { return gate.finished(); }));

    // A later fetch for a live editor arrives; the dropped one never does.
    LoopbackServer server(WithTemplate());
    QObject live;
    FetchHeadingTemplate(
        &live, Loopback(server.port()), Officer(), "烟草局笔录", "询问笔录",
        [&](const std::string& text) { onTemplate(text, "烟草局笔录", "询问笔录"); });
    ASSERT_TRUE(WaitUntil([&] { return delivered > 0; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(HeadingTemplate(), QString::fromUtf8(kTemplate));
}
