// The record server's notification letters: "/gaobook1" names the address of
// a letter page, the page itself is fetched and shown, and "/getgaobook"
// gives the text of the letter on a page for reading aloud. Answers are never
// trusted: an empty, malformed, non-"ok" or oversized answer gives no page or
// no text and a short note saying why.
#pragma once

#include "app/AppContext.h"
#include "net/ServerConventions.h"

#include <cstddef>
#include <string>

class CHttpClient;

// Limits of what the server may send.
inline constexpr std::size_t kMaxLetterAddressBytes = 2048;
inline constexpr std::size_t kMaxLetterPageBytes = 4u * 1024 * 1024;
inline constexpr std::size_t kMaxLetterTextBytes = 4u * 1024 * 1024;

namespace letter_text {
inline constexpr const char* kNoServer = "未设置笔录服务器：可以用“打开”选择告知书文件。";
inline constexpr const char* kUnreachable = "无法连接笔录服务器，没有取到告知书。";
inline constexpr const char* kNoAddress = "笔录服务器没有提供告知书。";
inline constexpr const char* kBadAddress = "笔录服务器返回的告知书地址无效。";
inline constexpr const char* kTooLarge = "笔录服务器的应答过大，已忽略。";
inline constexpr const char* kNoPage = "告知书页面无法打开。";
inline constexpr const char* kNoText = "笔录服务器没有提供这份告知书的朗读文字。";
inline constexpr const char* kBadText = "笔录服务器返回的朗读文字无法识别。";
} // namespace letter_text

// "username", "usbsn", "usersfz", "unitname", "xm", "location" (empty),
// "token", "version".
void AddLetterAddressFields(CHttpClient& client, const SessionValues& session);
// "xm", "usbsn", "usersfz", "strUrl", "token", "version".
void AddLetterTextFields(CHttpClient& client, const SessionValues& session,
                         const std::string& pageAddress);

// A value taken from an answer, or the note that says why there is none.
struct LetterAnswer {
    std::string value;
    std::string note; // UTF-8; empty when `value` holds the answer
    bool ok() const { return note.empty(); }
};

// The answer of "/gaobook1": one http or https address (blank lines and the
// line breaks around it are dropped). A JSON object instead (the server's
// refusal) gives no address.
LetterAnswer ParseLetterAddress(const std::string& answer);
// The answer of "/getgaobook": "data" of a JSON object whose "msg" is "ok",
// when it is a text longer than one byte.
LetterAnswer ParseLetterText(const std::string& answer);

// Everything the window shows for one letter page.
struct LetterPage {
    std::string address; // the page shown; empty when there is none
    std::string html;    // the page's bytes as the server sent them
    std::string text;    // the text to read aloud; may be empty
    std::string note;    // what went wrong, if anything (UTF-8)
};

// Blocking requests for a worker thread. With an empty `address` the server
// is asked for the address first ("/gaobook1"); then the page is fetched and
// its text asked for ("/getgaobook").
LetterPage RequestLetterPage(const ServerSettings& server, const SessionValues& session,
                             const std::string& address = {});
