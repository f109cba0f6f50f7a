// The local signature service of the 10-inch pad: HTTP on the loopback
// interface, every request a POST to "/" whose JSON text travels Base64
// encoded (the client's JSON mode). The texts are built exactly as the
// service expects them (key order, no spaces, "time" unquoted):
//
//   open         {"action":"00","time":T}
//   sign         {"action":"01","UserName":"N","SignPercentage":P,"time":T}
//   fingerprint  {"action":"02","FingColor":"1","time":T}
//
// Replies are JSON objects: "return" (a text code) and, for a captured
// signature or fingerprint, "retustring" (the PNG in standard Base64).
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kSignatureServicePort = 28810;

// What a capture takes: the signature, the closing-statement signature or
// the fingerprint.
enum class CaptureKind { Signature, Closing, Fingerprint };

namespace service_text {
inline constexpr const char* kNetworkError = "网络错误";
inline constexpr const char* kBadResolution = "设备成功连接,但是分辨率设置不正确";
inline constexpr const char* kMissingParts = "依赖项缺失,请重新安装";
inline constexpr const char* kConnectFailed = "设备连接失败";
inline constexpr const char* kResolutionFailed = "连接成功，但分辨率设置失败!";
} // namespace service_text

// "time": the Unix time in seconds (its low 32 bits, decimal) directly
// followed by the millisecond (decimal, not padded).
std::string ServiceTime(qint64 msSinceEpoch);

// A JSON string literal of `text`: quotes, backslashes and control
// characters escaped, everything else as it is.
std::string JsonQuoted(std::string_view text);

std::string OpenRequestText(const std::string& time);
// `name` is the interviewee's name (UTF-8).
std::string SignRequestText(std::string_view name, int percentage, const std::string& time);
std::string FingerprintRequestText(const std::string& time);
// 100 when the screen-scale text contains "100", else 125.
int SignPercentage(const QString& scaleText);

struct ServiceReply {
    bool parsed = false; // a JSON object
    std::string code;    // "return" when it is a text, else empty
    std::string image;   // "retustring" when it is a text
};
ServiceReply ParseServiceReply(std::string_view answer);

// What the open reply means for a capture: go on, or stop with a message.
struct OpenVerdict {
    bool proceed = false;
    QString message; // empty when the capture goes on
};
OpenVerdict JudgeOpenReply(const ServiceReply& reply, CaptureKind kind);

// The PNG a "retustring" carries: strict standard Base64 (line breaks
// allowed), decoding to an image PNG readers accept. Nothing otherwise.
std::optional<QByteArray> DecodeServicePng(std::string_view base64);

// The end of one capture with the service, as the worker hands it over.
struct ServiceCaptureResult {
    enum class Outcome {
        Captured,    // png holds the image
        Stopped,     // the service refused; `message` says why (may be empty: silent)
        Unreachable, // the client has already told the user
        Cancelled,
    };
    Outcome outcome = Outcome::Cancelled;
    QString message;
    QByteArray png;
};

struct ServiceCaptureSetup {
    int port = kSignatureServicePort;
    CaptureKind kind = CaptureKind::Signature;
    std::string name;     // the interviewee's name, for the sign request
    int percentage = 100; // the sign request's SignPercentage
    // The current time in milliseconds since the epoch, read for each request.
    std::function<qint64()> nowMs;
};

// The open request and then the sign or fingerprint request, on the calling
// (worker) thread. Touches no widget and no database.
ServiceCaptureResult RunServiceCapture(const ServiceCaptureSetup& setup,
                                       const std::atomic<bool>* cancel);

// "http://127.0.0.1:<port>/"
std::string ServiceUrl(int port);
