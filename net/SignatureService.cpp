/*
 * Builds the JSON texts for the local signature service, parses and judges its replies, and runs
 * one capture with them. RunServiceCapture posts the open request and lets JudgeOpenReply decide
 * whether to go on. It then posts the sign or fingerprint request and accepts the reply's image
 * only when DecodeServicePng finds strict Base64 PNG data that QImage can load. Each request
 * stamps its own time through ServiceTime, and every ending is reported as a ServiceCaptureResult
 * outcome.
 */
#include "net/SignatureService.h"

#include "net/HttpClient.h"
#include "text/JsonParse.h"

#include <QImage>

#include <cstdio>

namespace {

ServiceCaptureResult Stop(const char* message) {
    ServiceCaptureResult r;
    r.outcome = ServiceCaptureResult::Outcome::Stopped;
    // A null message leaves the text empty, which marks a silent stop.
    if (message)
        r.message = QString::fromUtf8(message);
    return r;
}

ServiceCaptureResult Ended(const CHttpClient& client) {
    ServiceCaptureResult r;
    // Only a cancelled request counts as cancelled; every other empty answer is reported as
    // unreachable.
    r.outcome = client.LastFailure() == CHttpClient::Failure::Cancelled
                    ? ServiceCaptureResult::Outcome::Cancelled
                    : ServiceCaptureResult::Outcome::Unreachable;
    return r;
}

bool IsBase64Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// The Base64 text without its line breaks, when every other character
// belongs to the standard alphabet and "=" pads only the last group.
std::optional<QByteArray> StrictBase64(std::string_view text) {
    QByteArray clean;
    clean.reserve(qsizetype(text.size()));
    for (char c : text)
        if (c != '\r' && c != '\n')
            clean.append(c);
    if (clean.isEmpty() || clean.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    // Counts at most two trailing "=". For "QQ==" the padding is 2 and only "QQ" is checked
    // against the alphabet. "Q===" leaves "Q=" to check and fails.
    while (padding < 2 && clean.endsWith(QByteArray(padding + 1, '=')))
        ++padding;
    for (qsizetype i = 0; i < clean.size() - padding; ++i)
        if (!IsBase64Letter(clean[i]))
            return std::nullopt;
    return clean;
}

} // namespace

std::string ServiceTime(qint64 msSinceEpoch) {
    // For example, 12345 ms gives seconds 12 and milli 345, so "12345". 12005 ms gives "125"
    // because the millisecond is not padded.
    const qint64 seconds = msSinceEpoch / 1000;
    const qint64 milli = msSinceEpoch % 1000;
    // The cast keeps only the low 32 bits of the seconds.
    return std::to_string(static_cast<std::uint32_t>(seconds)) + std::to_string(milli);
}

std::string JsonQuoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string OpenRequestText(const std::string& time) {
    // time is spliced in unquoted, so it must be the digits ServiceTime produces.
    return R"({"action":"00","time":)" + time + "}";
}

std::string SignRequestText(std::string_view name, int percentage, const std::string& time) {
    return R"({"action":"01","UserName":)" + JsonQuoted(name) + R"(,"SignPercentage":)" +
           std::to_string(percentage) + R"(,"time":)" + time + "}";
}

std::string FingerprintRequestText(const std::string& time) {
    return R"({"action":"02","FingColor":"1","time":)" + time + "}";
}

int SignPercentage(const QString& scaleText) {
    // Any other text, "150%" included, yields 125.
    return scaleText.contains(QStringLiteral("100")) ? 100 : 125;
}

ServiceReply ParseServiceReply(std::string_view answer) {
    ServiceReply reply;
    const std::optional<Json::Value> root = ParseJsonObject(answer);
    if (!root)
        return reply;
    // parsed is set even when "return" or "retustring" is absent or not text. Those fields stay
    // empty, and an empty code matches no success code.
    reply.parsed = true;
    const Json::Value& code = (*root)["return"];
    if (code.isString())
        reply.code = code.asString();
    const Json::Value& image = (*root)["retustring"];
    if (image.isString())
        reply.image = image.asString();
    return reply;
}

OpenVerdict JudgeOpenReply(const ServiceReply& reply, CaptureKind kind) {
    auto stop = [](const char* text) { return OpenVerdict{false, QString::fromUtf8(text)}; };
    if (!reply.parsed)
        return stop(service_text::kNetworkError);
    const std::string& c = reply.code;
    if (c == "00")
        return {true, {}};
    if (c == "01")
        return stop(service_text::kBadResolution);
    if (c == "03")
        return stop(service_text::kMissingParts);
    if (c == "04")
        return stop(service_text::kConnectFailed);
    if (c == "05") {
        // The fingerprint does not depend on the screen resolution.
        if (kind == CaptureKind::Fingerprint)
            return {true, {}};
        return stop(service_text::kResolutionFailed);
    }
    // Codes not listed here stop with the network error text.
    return stop(service_text::kNetworkError);
}

std::optional<QByteArray> DecodeServicePng(std::string_view base64) {
    const std::optional<QByteArray> clean = StrictBase64(base64);
    if (!clean)
        return std::nullopt;
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(*clean, QByteArray::AbortOnBase64DecodingErrors);
    // AbortOnBase64DecodingErrors makes Qt reject invalid input rather than skip it, a second
    // check after StrictBase64.
    if (!decoded)
        return std::nullopt;
    static const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
    // The eight-byte PNG signature is checked first, so non-PNG data never reaches the image
    // decoder.
    if (!decoded.decoded.startsWith(kPngSignature))
        return std::nullopt;
    QImage image;
    // A full decode shows the data is a readable PNG; the original bytes are returned, not a
    // re-encoded image.
    if (!image.loadFromData(decoded.decoded, "PNG") || image.isNull())
        return std::nullopt;
    return decoded.decoded;
}

std::string ServiceUrl(int port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

ServiceCaptureResult RunServiceCapture(const ServiceCaptureSetup& setup,
                                       const std::atomic<bool>* cancel) {
    // Without a nowMs function every request carries ServiceTime(0), which is "00".
    auto now = [&] { return ServiceTime(setup.nowMs ? setup.nowMs() : 0); };
    const std::string url = ServiceUrl(setup.port);
    CHttpClient client;
    // The one client serves both requests; SetBody replaces the body before each post.
    client.SetSignatureService(1);
    client.SetCancelFlag(cancel);

    client.SetBody(OpenRequestText(now()));
    const std::string opened = client.Post(url, true);
    // An empty reply means the post ended without an answer; the client's last failure then
    // decides between cancelled and unreachable.
    if (opened.empty())
        return Ended(client);
    const OpenVerdict verdict = JudgeOpenReply(ParseServiceReply(opened), setup.kind);
    if (!verdict.proceed) {
        ServiceCaptureResult r;
        r.outcome = ServiceCaptureResult::Outcome::Stopped;
        r.message = verdict.message;
        return r;
    }
    if (cancel && cancel->load())
        return {};

    const bool fingerprint = setup.kind == CaptureKind::Fingerprint;
    client.SetBody(fingerprint ? FingerprintRequestText(now())
                               : SignRequestText(setup.name, setup.percentage, now()));
    const std::string answer = client.Post(url, true);
    if (answer.empty())
        return Ended(client);
    const ServiceReply reply = ParseServiceReply(answer);
    // A reply that is not what the service writes never becomes an image.
    if (!reply.parsed)
        return Stop(service_text::kNetworkError);
    if (reply.code != "00")
        return Stop(fingerprint ? service_text::kNetworkError : nullptr);
    std::optional<QByteArray> png = DecodeServicePng(reply.image);
    if (!png)
        return Stop(service_text::kNetworkError);
    ServiceCaptureResult r;
    r.outcome = ServiceCaptureResult::Outcome::Captured;
    r.png = std::move(*png);
    return r;
}
