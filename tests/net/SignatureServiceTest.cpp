// The signature service of the 10-inch pad: the request texts as the service
// expects them, the meaning of its return codes, the strict reading of the
// image it returns, and whole captures against the stand-in on loopback.
#include "NetTestSupport.h"
#include "support/StandinProcess.h"

#include "net/HttpClient.h"
#include "net/SignatureService.h"
#include "text/JsonParse.h"
#include "text/TextCodec.h"
#include "ui/Prompt.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

namespace {

const QString kStandin = QStringLiteral(JYX_PROGRAM_DIR "/jyx-signservice");

// A small, valid 40×20 PNG encoded in memory, used as known-good image bytes.
QByteArray SomePng() {
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(SignatureRequests, TextsAreExactlyAsTheServiceReadsThem) {
    // 1767312245007 ms splits into 1767312245 seconds and millisecond 7. The millisecond is
    // appended unpadded, giving "17673122457", which all four request texts share.
    const std::string t = ServiceTime(1767312245007); // 2026-01-02 00:04:05.007 UTC
    ASSERT_EQ(t, "17673122457");
    struct Case {
        const char* what;
        std::string text;
        const char* expected;
    } cases[] = {
        {"open", OpenRequestText(t), R"({"action":"00","time":17673122457})"},
        {"sign at 100", SignRequestText("张三", SignPercentage(QStringLiteral("100")), t),
         R"({"action":"01","UserName":"张三","SignPercentage":100,"time":17673122457})"},
        {"sign at 125", SignRequestText("张三", SignPercentage(QStringLiteral("125")), t),
         R"({"action":"01","UserName":"张三","SignPercentage":125,"time":17673122457})"},
        {"fingerprint", FingerprintRequestText(t),
         R"({"action":"02","FingColor":"1","time":17673122457})"},
    };
    // Each text must match byte for byte, including key order and the absence of spaces.
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected) << c.what;
}

TEST(SignatureRequests, TimeIsSecondsThenTheUnpaddedMillisecond) {
    // A millisecond of 0 adds the single digit "0", 123 adds "123", and 90 adds "90" without a
    // leading zero.
    const std::pair<qint64, const char*> cases[] = {
        {1767312245000, "17673122450"},
        {1767312245123, "1767312245123"},
        {1767312245090, "176731224590"},
        // Only the low 32 bits of the seconds: 5000000000 s wraps to 705032704.
        {5000000000999, "705032704999"},
    };
    for (auto [ms, text] : cases)
        EXPECT_EQ(ServiceTime(ms), text) << ms;
    // Anything without "100" signs at 125.
    EXPECT_EQ(SignPercentage(QStringLiteral("125")), 125);
    // An empty string also yields 125.
    EXPECT_EQ(SignPercentage(QString()), 125);
}

// A name is data, never JSON syntax: a quote or a backslash in it still
// makes one valid request whose UserName reads back as the name.
TEST(SignatureRequests, NameWithQuotesStaysOneValidRequest) {
    const std::string name = "O\"Brien\\张\n";
    const std::string text = SignRequestText(name, 100, "1");
    EXPECT_EQ(text,
              R"({"action":"01","UserName":"O\"Brien\\张\u000a","SignPercentage":100,"time":1})");
    const std::optional<Json::Value> root = ParseJsonObject(text);
    ASSERT_TRUE(root);
    EXPECT_EQ((*root)["UserName"].asString(), name);
}

// Each reply is parsed and judged for one capture kind. "05" stops a signature or a closing but
// lets a fingerprint proceed. "02", a numeric 0, a missing return and non-JSON all get the same
// message.
TEST(SignatureReplies, OpenReturnCodes) {
    struct Case {
        const char* reply;
        CaptureKind kind;
        bool proceed;
        const char* message;
    } cases[] = {
        {R"({"return":"00"})", CaptureKind::Signature, true, ""},
        {R"({"return":"01"})", CaptureKind::Signature, false, "设备成功连接,但是分辨率设置不正确"},
        {R"({"return":"03"})", CaptureKind::Fingerprint, false, "依赖项缺失,请重新安装"},
        {R"({"return":"04"})", CaptureKind::Closing, false, "设备连接失败"},
        {R"({"return":"05"})", CaptureKind::Signature, false, "连接成功，但分辨率设置失败!"},
        {R"({"return":"05"})", CaptureKind::Closing, false, "连接成功，但分辨率设置失败!"},
        {R"({"return":"05"})", CaptureKind::Fingerprint, true, ""},
        {R"({"return":"02"})", CaptureKind::Signature, false, "网络错误"},
        {R"({"return":0})", CaptureKind::Signature, false, "网络错误"},
        {R"({})", CaptureKind::Fingerprint, false, "网络错误"},
        {"<html>busy</html>", CaptureKind::Signature, false, "网络错误"},
    };
    for (const Case& c : cases) {
        const OpenVerdict v = JudgeOpenReply(ParseServiceReply(c.reply), c.kind);
        EXPECT_EQ(v.proceed, c.proceed) << c.reply;
        EXPECT_EQ(v.message, QString::fromUtf8(c.message)) << c.reply;
    }
}

// Qt's own Base64 output, without line breaks, must decode to the identical bytes.
TEST(SignatureReplies, OnlyStrictBase64OfAPngBecomesAnImage) {
    const QByteArray png = SomePng();
    const std::string good = png.toBase64().toStdString();
    EXPECT_EQ(DecodeServicePng(good), png);
    // Line breaks as the program's own encoder writes them are fine.
    EXPECT_EQ(DecodeServicePng(Base64Encode(png.toStdString())), png);

    // Both strings are valid Base64. Rejecting them depends on checking the decoded bytes as a
    // PNG, not only the encoding.
    const std::string notPng = QByteArray("just some text, not a picture").toBase64().toStdString();
    std::string truncated = png.left(png.size() / 2).toBase64().toStdString();
    // "padding inside" puts "=" in place of the ninth character. "length not a multiple of four"
    // drops the last character.
    const std::pair<const char*, std::string> bad[] = {
        {"empty", ""},
        {"foreign letters", "iVBOR*0KGgo="},
        {"padding inside", good.substr(0, 8) + "=" + good.substr(9)},
        {"length not a multiple of four", good.substr(0, good.size() - 1)},
        {"not a PNG", notPng},
        {"a broken PNG", truncated},
    };
    for (const auto& [what, text] : bad)
        EXPECT_FALSE(DecodeServicePng(text)) << what;
}

// The requests of a signature on the wire: a POST to "/" of the service's
// loopback port, the JSON text in Base64 under the JSON content type.
TEST(SignatureCaptures, OpenRequestOnTheWire) {
    // RawCapture answers every request with return 04 and keeps the raw request. That reply stops
    // the capture after the open request, so the open request is the one inspected.
    RawCapture capture(R"({"return":"04"})");
    ServiceCaptureSetup setup;
    setup.port = capture.port();
    setup.nowMs = [] { return qint64(1767312245007); };
    const ServiceCaptureResult r = RunServiceCapture(setup, nullptr);
    EXPECT_EQ(r.outcome, ServiceCaptureResult::Outcome::Stopped);
    EXPECT_EQ(r.message, QStringLiteral("设备连接失败"));
    const std::string request = capture.request();
    EXPECT_EQ(request.rfind("POST / HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
    // The body starts after the blank line that ends the headers. Decoded from Base64, it must
    // equal the exact open text.
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    EXPECT_EQ(Base64Decode(body), R"({"action":"00","time":17673122457})");
}

class ServiceStandin : public ::testing::Test {
protected:
    // The scripted prompt records prompts in place of showing them. TearDown removes it so it
    // cannot reach later tests.
    void SetUp() override { InstallPrompt(&prompt); }
    void TearDown() override { InstallPrompt(nullptr); }

    // Starts the stand-in on a free port with `options`; its port.
    int start(const QStringList& options) {
        // Port 0 lets the system choose a free port. The port is read from the last
        // colon-separated field of the listening line. If that line never arrives, the test fails
        // and toInt yields 0.
        service = std::make_unique<StandinProcess>(kStandin, QStringList{"--port", "0"} + options);
        const QString line = service->waitForLine(QStringLiteral("jyx-signservice: listening"));
        EXPECT_FALSE(line.isEmpty()) << service->errors().toStdString();
        return line.section(u':', -1).toInt();
    }
    // The fixed clock makes every request's time text "1767312245123", since a millisecond of 123
    // needs no padding.
    ServiceCaptureResult run(CaptureKind kind, int port, int percentage = 100) {
        ServiceCaptureSetup setup;
        setup.port = port;
        setup.kind = kind;
        setup.name = "张三";
        setup.percentage = percentage;
        setup.nowMs = [] { return qint64(1767312245123); };
        return RunServiceCapture(setup, nullptr);
    }
    // The requests the stand-in received, once there are `expected` of them.
    QStringList requests(int expected) {
        QStringList out;
        for (const QString& line : service->linesStartingWith(QStringLiteral("request "), expected))
            out << line.mid(8);
        return out;
    }

    ScriptedPrompt prompt;
    std::unique_ptr<StandinProcess> service;
};

TEST_F(ServiceStandin, SignatureAndFingerprintComeBackAsPngs) {
    // Each capture first sends the open request and then its own. Two captures therefore make four
    // requests, in the order checked below.
    const int port = start({"--fingerprint", "00"});
    const ServiceCaptureResult sign = run(CaptureKind::Signature, port, 125);
    ASSERT_EQ(sign.outcome, ServiceCaptureResult::Outcome::Captured) << sign.message.toStdString();
    EXPECT_FALSE(QImage::fromData(sign.png, "PNG").isNull());
    const ServiceCaptureResult finger = run(CaptureKind::Fingerprint, port);
    ASSERT_EQ(finger.outcome, ServiceCaptureResult::Outcome::Captured);
    EXPECT_FALSE(QImage::fromData(finger.png, "PNG").isNull());
    // Only the signature request carries SignPercentage, here 125 from run's argument.
    EXPECT_EQ(requests(4),
              (QStringList{
                  R"({"action":"00","time":1767312245123})",
                  R"({"action":"01","UserName":"张三","SignPercentage":125,"time":1767312245123})",
                  R"({"action":"00","time":1767312245123})",
                  R"({"action":"02","FingColor":"1","time":1767312245123})"}));
    EXPECT_TRUE(prompt.shown().empty());
}

// Every answer the service can give, and what the capture makes of it.
TEST_F(ServiceStandin, ReturnCodesAndBrokenReplies) {
    using O = ServiceCaptureResult::Outcome;
    // `requests` is 1 when the open reply stops the capture and 2 when the capture goes on to sign
    // or fingerprint.
    struct Case {
        QStringList options;
        CaptureKind kind;
        O outcome;
        const char* message;
        int requests;
    } cases[] = {
        {{"--open", "01"},
         CaptureKind::Signature,
         O::Stopped,
         "设备成功连接,但是分辨率设置不正确",
         1},
        {{"--open", "03"}, CaptureKind::Closing, O::Stopped, "依赖项缺失,请重新安装", 1},
        {{"--open", "04"}, CaptureKind::Fingerprint, O::Stopped, "设备连接失败", 1},
        {{"--open", "05"}, CaptureKind::Signature, O::Stopped, "连接成功，但分辨率设置失败!", 1},
        {{"--open", "05"}, CaptureKind::Fingerprint, O::Captured, "", 2},
        {{"--open", "07"}, CaptureKind::Signature, O::Stopped, "网络错误", 1},
        // A sign request the pad refused ends silently; a fingerprint says so.
        {{"--sign", "01"}, CaptureKind::Signature, O::Stopped, "", 2},
        {{"--sign", "02"}, CaptureKind::Closing, O::Stopped, "", 2},
        {{"--fingerprint", "01"}, CaptureKind::Fingerprint, O::Stopped, "网络错误", 2},
        // Replies that are no image never become a file.
        {{"--sign-reply", "not json"}, CaptureKind::Signature, O::Stopped, "网络错误", 2},
        {{"--sign-reply", R"({"return":"00","retustring":"%%%%"})"},
         CaptureKind::Signature,
         O::Stopped,
         "网络错误",
         2},
        {{"--sign-reply", R"({"return":"00","retustring":"aGVsbG8gd29ybGQ="})"},
         CaptureKind::Closing,
         O::Stopped,
         "网络错误",
         2},
        {{"--fingerprint-reply", R"({"return":"00"})"},
         CaptureKind::Fingerprint,
         O::Stopped,
         "网络错误",
         2},
    };
    for (const Case& c : cases) {
        const QString what = c.options.join(u' ');
        const ServiceCaptureResult r = run(c.kind, start(c.options));
        EXPECT_EQ(r.outcome, c.outcome) << what.toStdString();
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << what.toStdString();
        // An image is present exactly when the outcome is Captured.
        EXPECT_EQ(r.outcome == O::Captured, !r.png.isEmpty()) << what.toStdString();
        EXPECT_EQ(requests(c.requests).size(), c.requests) << what.toStdString();
    }
    EXPECT_TRUE(prompt.shown().empty());
}

TEST_F(ServiceStandin, ServiceNotRunningAsksOnceAndEndsQuietly) {
    // The queued No answers the single prompt. The run must end Unreachable with no message and
    // exactly one prompt text.
    prompt.queueAnswer(Prompt::Answer::No);
    LoopbackSocket closed(false);
    const ServiceCaptureResult r = run(CaptureKind::Signature, closed.port());
    EXPECT_EQ(r.outcome, ServiceCaptureResult::Outcome::Unreachable);
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(
                                  "检测到手写板服务没有启动！是否打开手写板服务目录进行启动？")});
}

// A capture ended by the program (its print dialog closed) is no sign that
// the service is down: nobody is asked to start it.
TEST_F(ServiceStandin, CancelledCaptureAsksNothing) {
    // The cancel flag is already set before the call. The outcome must be Cancelled, with no
    // prompt shown.
    LoopbackSocket silent(true); // accepts, never answers
    std::atomic<bool> cancel{true};
    ServiceCaptureSetup setup;
    setup.port = silent.port();
    setup.nowMs = [] { return qint64(0); };
    const ServiceCaptureResult r = RunServiceCapture(setup, &cancel);
    EXPECT_EQ(r.outcome, ServiceCaptureResult::Outcome::Cancelled);
    EXPECT_TRUE(prompt.shown().empty());
}

} // namespace
