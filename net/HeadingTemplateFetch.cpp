/*
 * Asks the record server for a heading template of a given type and kind and hands the text to a
 * callback. The request is a form post to "/pcgetjyxtype" built from the session's identification
 * fields, the type and kind, and the token and version. The answer must be a JSON object whose
 * "msg" is "ok". FetchHeadingTemplate runs the request on a worker through RunWorker, with the
 * editor as context, and calls the receiver only when a template came back.
 */
#include "net/HeadingTemplateFetch.h"

#include "net/HttpClient.h"
#include "net/Worker.h"
#include "text/JsonParse.h"

void AddHeadingTemplateFields(CHttpClient& client, const SessionValues& session,
                              const std::string& type, const std::string& kind) {
    AddIdentificationFields(client, session);
    client.AddParam("jyxtype", type);
    client.AddParam("jyxname", kind);
    AddTokenAndVersion(client, session);
}

// Empty, unparsable and not-"ok" answers all give nullopt; an "ok" whose "data" is missing or not
// a string gives an empty template rather than nullopt.
std::optional<std::string> ParseHeadingTemplateAnswer(const std::string& answer) {
    if (answer.empty())
        return std::nullopt;
    const std::optional<Json::Value> parsed = ParseJsonObject(answer);
    if (!parsed)
        return std::nullopt;
    const Json::Value& root = *parsed;
    const Json::Value& msg = root["msg"];
    if (!msg.isString() || msg.asString() != "ok")
        return std::nullopt;
    const Json::Value& data = root["data"];
    return data.isString() ? data.asString() : std::string();
}

std::optional<std::string> RequestHeadingTemplate(const ServerSettings& server,
                                                  const SessionValues& session,
                                                  const std::string& type,
                                                  const std::string& kind) {
    CHttpClient client;
    AddHeadingTemplateFields(client, session, type, kind);
    return ParseHeadingTemplateAnswer(PostForm(client, server, "/pcgetjyxtype"));
}

// Reads the server settings from the program's folder and takes the current session at the time of
// the call, then delegates.
void FetchHeadingTemplate(QObject* editor, const std::string& type, const std::string& kind,
                          HeadingTemplateReceiver onTemplate) {
    FetchHeadingTemplate(editor, ReadServerSettings(ProgramDir()), Session(), type, kind,
                         std::move(onTemplate));
}

void FetchHeadingTemplate(QObject* editor, const ServerSettings& server,
                          const SessionValues& session, const std::string& type,
                          const std::string& kind, HeadingTemplateReceiver onTemplate) {
    // Server, session, type and kind are captured by value, so the worker does not depend on the
    // caller's objects.
    auto work = [server, session, type, kind]() {
        return RequestHeadingTemplate(server, session, type, kind);
    };
    RunWorker<std::optional<std::string>>(editor, std::move(work),
                                          [onTemplate](std::optional<std::string>& text) {
                                              // A failed request never reaches the receiver.
                                              if (text && onTemplate)
                                                  onTemplate(*text);
                                          });
}
