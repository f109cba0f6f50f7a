/*
 * Runs the login-time "/jyx_command" request on a worker thread and publishes its raw answer and
 * its "ip" address for other requests. It then hands the parsed answer back to a
 * CServerCommandCheck on the GUI thread. When an update URL is present, a Yes/No question that
 * blocks no window leads to AcceptUpdate. AcceptUpdate either starts the updater once the hooks
 * have ended the program, or shows and opens the URL. The check object emits finished once and
 * then deletes itself.
 */
#include "net/ServerCommandCheck.h"

#include "net/HttpClient.h"
#include "net/Worker.h"
#include "text/JsonParse.h"
#include "ui/Prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

std::string TextMember(const Json::Value& root, const char* name) {
    const Json::Value& v = root[name];
    // A missing or non-text member gives an empty string rather than failing the parse.
    return v.isString() ? v.asString() : std::string();
}

} // namespace

void AddCommandCheckFields(CHttpClient& client, const SessionValues& session) {
    AddIdentificationFields(client, session);
    AddTokenAndVersion(client, session);
}

std::optional<CommandAnswer> ParseCommandAnswer(const std::string& answer) {
    if (answer.empty())
        return std::nullopt;
    const auto root = ParseJsonObject(answer);
    if (!root)
        return std::nullopt;
    // "msg", "welcome", "modal", "jyxformat" and "bookmodal" carry nothing
    // this program acts on.
    return CommandAnswer{TextMember(*root, "ip"), TextMember(*root, "updateurl")};
}

std::string UpdateFileName(const std::string& url) {
    const auto slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

QString FindUpdater(const QString& programDir) {
    const QFileInfo local(QDir(programDir).filePath(kUpdaterName));
    // A file in the program directory wins only if it is executable; otherwise the search path is
    // tried.
    if (local.isFile() && local.isExecutable())
        return local.absoluteFilePath();
    return QStandardPaths::findExecutable(kUpdaterName);
}

QString UpdaterArgument(const QString& tempDir, const std::string& fileName) {
    return tempDir + "/" + QString::fromStdString(fileName);
}

CServerCommandCheck::CServerCommandCheck(QObject* owner, UpdateHooks hooks)
    : QObject(owner), m_hooks(std::move(hooks)) {}

void CServerCommandCheck::start(const ServerSettings& server, const SessionValues& session) {
    // server and session are captured by copy, so the worker holds no reference to the caller's
    // values.
    auto work = [server, session]() -> std::optional<CommandAnswer> {
        CHttpClient client;
        AddCommandCheckFields(client, session);
        const std::string text = PostForm(client, server, "/jyx_command");
        if (text.empty())
            return std::nullopt;
        // The raw text is published before parsing, so ServerAnswered becomes true for any
        // non-empty answer, even one that is not JSON.
        SetCommandCheckAnswer(text);
        auto answer = ParseCommandAnswer(text);
        // A parsed object without "ip" publishes an empty address, replacing any earlier one.
        if (answer)
            SetUploadBaseAddress(answer->ip);
        return answer;
    };
    RunWorker<std::optional<CommandAnswer>>(
        this, std::move(work), [this](std::optional<CommandAnswer>& answer) { handle(answer); });
}

void CServerCommandCheck::handle(const std::optional<CommandAnswer>& answer) {
    if (answer && !answer->updateUrl.empty()) {
        // The answer may come long after this object is gone: the callback
        // keeps its own copies.
        Messages().askLater(nullptr, QString::fromUtf8(kUpdateQuestion), Prompt::Buttons::YesNo,
                            Prompt::Icon::Question, QString::fromUtf8(kUpdateCaption),
                            [url = answer->updateUrl, hooks = m_hooks](Prompt::Answer reply) {
                                if (reply == Prompt::Answer::Yes)
                                    AcceptUpdate(url, hooks);
                            });
    }
    // Emitted after the question is queued but before it is answered.
    emit finished(answer.has_value());
    // The check runs once: the object removes itself after its only answer.
    deleteLater();
}

void AcceptUpdate(const std::string& updateUrl, const UpdateHooks& hooks) {
    const QString url = QString::fromStdString(updateUrl);
    const QString updater = FindUpdater(QString::fromStdString(ProgramDir()));
    if (updater.isEmpty()) {
        Messages().show(nullptr, QString::fromUtf8(kNoUpdater) + url, Prompt::Icon::Information,
                        QString::fromUtf8(kUpdateCaption));
        // Without an updater the URL is only shown and opened, and the program keeps running.
        if (hooks.openUrl)
            hooks.openUrl(url);
        return;
    }
    // An unset endProgram hook lets the updater start without ending the program.
    if (hooks.endProgram && !hooks.endProgram()) {
        Messages().show(nullptr, QString::fromUtf8(kUpdateWaits), Prompt::Icon::Information,
                        QString::fromUtf8(kUpdateCaption));
        return;
    }
    QProcess::startDetached(updater,
                            {UpdaterArgument(QDir::tempPath(), UpdateFileName(updateUrl))});
}

CServerCommandCheck* StartServerCommandCheck(QObject* owner, UpdateHooks hooks) {
    auto* check = new CServerCommandCheck(owner, std::move(hooks));
    check->start(ReadServerSettings(ProgramDir()), Session());
    return check;
}
