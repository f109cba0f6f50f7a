/*
 * Holds the conventions every record-server request shares. It parses the setting file into
 * ServerSettings and builds URLs from it, and it computes the MD5 tokens. It adds the
 * identification and token fields, and PostForm applies the server's time-outs before posting. The
 * command check's answer and the upload base address live in one mutex-guarded static record,
 * which worker threads read through the getters.
 */
#include "net/ServerConventions.h"

#include "app/Clock.h"
#include "net/HttpClient.h"
#include "text/SettingsText.h"
#include "text/TextCodec.h"

#include <charconv>
#include <mutex>
#include <optional>

namespace {

// The values the command check publishes for the upload and download
// workers, which run on other threads.
struct Published {
    // Guards both strings; every getter and setter holds it for its whole access.
    std::mutex mutex;
    std::string baseAddress;
    std::string answer;
};

Published& published() {
    // A function-local static is initialised once on first use, even when threads call in
    // together.
    static Published p;
    return p;
}

std::optional<int> WholeNumber(std::string_view value) {
    int n = 0;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // Rejects empty text, overflow and trailing characters: "80" gives 80, while "80x" and " 80"
    // give nothing. "-5" parses and is left to the callers' range checks.
    if (value.empty() || ec != std::errc() || ptr != value.data() + value.size())
        return std::nullopt;
    return n;
}

} // namespace

std::string ServerSettings::url(std::string_view path) const {
    if (!configured())
        return {};
    const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
    std::string u = "http://";
    if (ipv6) {
        u += '[';
        u += host;
        u += ']';
    } else {
        u += host;
    }
    u += ':';
    u += std::to_string(port);
    // The path is appended unchanged, so it must begin with "/".
    u += path;
    return u;
}

ServerSettings ParseServerSettings(std::string_view text) {
    ServerSettings settings;
    ForEachSetting(text, [&](std::string_view key, std::string_view value) {
        if (key == "host") {
            settings.host = std::string(value);
        } else if (key == "port" || key == "file_port") {
            // An out-of-range or malformed value leaves the port as it was: the default, or an
            // earlier valid line.
            if (const auto port = WholeNumber(value); port && *port > 0 && *port < 65536)
                (key == "port" ? settings.port : settings.filePort) = *port;
        } else if (key == "connect_timeout" || key == "timeout") {
            const auto seconds = WholeNumber(value);
            if (!seconds || *seconds <= 0 || *seconds > 3600)
                return;
            auto& target = key == "timeout" ? settings.totalTimeout : settings.connectTimeout;
            // Whole seconds convert to the milliseconds the settings hold, so 30 becomes 30000 ms.
            target = std::chrono::seconds(*seconds);
        }
    });
    return settings;
}

ServerSettings ReadServerSettings(const std::string& programDir) {
    const auto text = ReadSettingFile(programDir, kServerSettingsFile);
    // A missing file gives default settings with an empty host, so configured() is false.
    return text ? ParseServerSettings(*text) : ServerSettings{};
}

std::string PlainToken(std::string_view accountId) {
    std::string bytes(accountId);
    bytes += kTokenSuffix;
    return Md5Hex(bytes);
}

std::string TimedToken(std::string_view accountId, std::string_view timeText) {
    std::string bytes(accountId);
    bytes += timeText;
    bytes += kTokenSuffix;
    return Md5Hex(bytes);
}

std::string CurrentTimeText() {
    return std::to_string(CurrentClock().now().toSecsSinceEpoch());
}

void AddIdentificationFields(CHttpClient& client, const SessionValues& session) {
    client.AddParam("username", session.loginName);
    client.AddParam("usbsn", session.macText);
    client.AddParam("usersfz", session.accountIdNumber);
    client.AddParam("unitname", session.unitName);
    client.AddParam("userxm", session.officerName);
    client.AddParam("location", "");
}

void AddTokenAndVersion(CHttpClient& client, const SessionValues& session) {
    client.AddParam("token", PlainToken(session.accountIdNumber));
    client.AddParam("version", kClientVersion);
}

std::string PostForm(CHttpClient& client, const ServerSettings& server, std::string_view path) {
    client.SetTimeouts(server.connectTimeout, server.totalTimeout);
    // false leaves out the JSON mode that RunServiceCapture turns on with true, so the form body
    // is posted.
    return client.Post(server.url(path), false);
}

std::string UploadBaseAddress() {
    std::lock_guard lock(published().mutex);
    return published().baseAddress;
}

void SetUploadBaseAddress(const std::string& address) {
    std::lock_guard lock(published().mutex);
    published().baseAddress = address;
}

std::string CommandCheckAnswer() {
    std::lock_guard lock(published().mutex);
    return published().answer;
}

void SetCommandCheckAnswer(const std::string& answer) {
    std::lock_guard lock(published().mutex);
    published().answer = answer;
}
