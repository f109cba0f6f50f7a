/*
 * Fetches a notification letter in up to three blocking steps: it asks "/gaobook1" for a page
 * address when none is given, GETs that page, then posts the address to "/getgaobook" for the text
 * to read aloud. Each server answer goes through a parser that turns it into either a value or a
 * note. The first step that fails returns a LetterPage whose note says why. A failed page fetch
 * empties the page entirely, while a failed text request keeps the page and only adds the note.
 */
#include "net/LetterRequests.h"

#include "net/HttpClient.h"
#include "text/JsonParse.h"

namespace {

// Strips spaces, tabs, CR and LF from both ends, so " x\n" gives "x". Empty or all-whitespace
// input gives an empty string.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool StartsWith(const std::string& text, const char* prefix) {
    // rfind starting at position 0 can only match at the start, so this is a prefix test that
    // never scans the rest of the text.
    return text.rfind(prefix, 0) == 0;
}

LetterAnswer Note(const char* note) {
    return {{}, note};
}

// The note for a request that brought no answer.
const char* FailureNote(const CHttpClient& client) {
    // Only the client's size cap gets the size note; any other failure reads as an unreachable
    // server.
    return client.LastFailure() == CHttpClient::Failure::TooLarge ? letter_text::kTooLarge
                                                                  : letter_text::kUnreachable;
}

} // namespace

void AddLetterAddressFields(CHttpClient& client, const SessionValues& session) {
    client.AddParam("username", session.loginName);
    client.AddParam("usbsn", session.macText);
    client.AddParam("usersfz", session.accountIdNumber);
    client.AddParam("unitname", session.unitName);
    client.AddParam("xm", session.officerName);
    client.AddParam("location", "");
    AddTokenAndVersion(client, session);
}

void AddLetterTextFields(CHttpClient& client, const SessionValues& session,
                         const std::string& pageAddress) {
    client.AddParam("xm", session.officerName);
    client.AddParam("usbsn", session.macText);
    client.AddParam("usersfz", session.accountIdNumber);
    client.AddParam("strUrl", pageAddress);
    AddTokenAndVersion(client, session);
}

LetterAnswer ParseLetterAddress(const std::string& answer) {
    const std::string address = Trimmed(answer);
    // A JSON object instead of an address is the server's refusal.
    if (address.empty() || address.front() == '{')
        return Note(letter_text::kNoAddress);
    // The limit applies to the trimmed address, so whitespace around it does not count.
    if (address.size() > kMaxLetterAddressBytes)
        return Note(letter_text::kTooLarge);
    const bool web = StartsWith(address, "http://") || StartsWith(address, "https://");
    const bool oneLine = address.find_first_of(" \t\r\n") == std::string::npos;
    if (!web || !oneLine)
        return Note(letter_text::kBadAddress);
    return {address, {}};
}

LetterAnswer ParseLetterText(const std::string& answer) {
    if (Trimmed(answer).empty())
        return Note(letter_text::kNoText);
    // Unlike the address check, this size check uses the untrimmed answer.
    if (answer.size() > kMaxLetterTextBytes)
        return Note(letter_text::kTooLarge);
    const std::optional<Json::Value> parsed = ParseJsonObject(answer);
    if (!parsed)
        return Note(letter_text::kBadText);
    const Json::Value& root = *parsed;
    const Json::Value& msg = root["msg"];
    const Json::Value& data = root["data"];
    if (!msg.isString() || msg.asString() != "ok")
        return Note(letter_text::kNoText);
    if (!data.isString())
        return Note(letter_text::kBadText);
    // A one-byte "data" text counts as no text.
    if (data.asString().size() <= 1)
        return Note(letter_text::kNoText);
    return {data.asString(), {}};
}

LetterPage RequestLetterPage(const ServerSettings& server, const SessionValues& session,
                             const std::string& address) {
    LetterPage page;
    if (!server.configured()) {
        page.note = letter_text::kNoServer;
        return page;
    }
    page.address = address;
    if (page.address.empty()) {
        CHttpClient client;
        // The client cap is four times the address limit (8192 bytes), so padded answers still
        // reach ParseLetterAddress, which applies the 2048-byte limit after trimming. Either way
        // an oversized answer ends in the same note.
        client.SetMaxAnswerBytes(kMaxLetterAddressBytes * 4);
        AddLetterAddressFields(client, session);
        const std::string answer = PostForm(client, server, "/gaobook1");
        // The answer is parsed only when the request itself succeeded; otherwise the client's
        // failure picks the note.
        const LetterAnswer parsed = client.LastFailure() == CHttpClient::Failure::None
                                        ? ParseLetterAddress(answer)
                                        : LetterAnswer{{}, FailureNote(client)};
        if (!parsed.ok()) {
            page.note = parsed.note;
            return page;
        }
        page.address = parsed.value;
    }

    CHttpClient pageClient;
    pageClient.SetTimeouts(server.connectTimeout, server.totalTimeout);
    pageClient.SetMaxAnswerBytes(kMaxLetterPageBytes);
    page.html = pageClient.Get(page.address);
    // An empty page body is treated like a failed fetch.
    if (pageClient.LastFailure() != CHttpClient::Failure::None || page.html.empty()) {
        page.note = pageClient.LastFailure() == CHttpClient::Failure::TooLarge
                        ? letter_text::kTooLarge
                        : letter_text::kNoPage;
        // Clearing html and address leaves nothing for the window to show beside the note.
        page.html.clear();
        page.address.clear();
        return page;
    }

    CHttpClient textClient;
    // The extra 1024 bytes let an answer slightly over the text limit arrive and get the parser's
    // size note.
    textClient.SetMaxAnswerBytes(kMaxLetterTextBytes + 1024);
    AddLetterTextFields(textClient, session, page.address);
    const std::string answer = PostForm(textClient, server, "/getgaobook");
    const LetterAnswer text = textClient.LastFailure() == CHttpClient::Failure::None
                                  ? ParseLetterText(answer)
                                  : LetterAnswer{{}, FailureNote(textClient)};
    // The page is returned with its address and html whether or not the text arrived.
    if (text.ok())
        page.text = text.value;
    else
        page.note = text.note;
    return page;
}
