// The one-shot check the main window starts at each login: it asks the record
// server ("/jyx_command") for the upload/download base address and whether a
// newer program version is offered. The offer is a question that blocks no
// window; accepting it ends the program and starts the updater, or, with no
// updater installed, shows the update's address and keeps the program running.
#pragma once

#include "app/AppContext.h"
#include "net/ServerConventions.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class CHttpClient;

struct CommandAnswer {
    std::string ip;        // upload/download base address; empty when absent
    std::string updateUrl; // non-empty: a newer version is offered
};

// The request's fields in their order: the identification fields, "token"
// (plain) and "version".
void AddCommandCheckFields(CHttpClient& client, const SessionValues& session);
// nullopt for an empty answer or one that is not a JSON object.
std::optional<CommandAnswer> ParseCommandAnswer(const std::string& answer);
// The part of the URL after its last "/".
std::string UpdateFileName(const std::string& url);
// The updater "UpdateJyx": in the program directory, else on the search
// path; empty when it is nowhere.
QString FindUpdater(const QString& programDir);
// The updater's parameter: the temporary directory, "/", the file name.
QString UpdaterArgument(const QString& tempDir, const std::string& fileName);

inline constexpr const char* kUpdateQuestion = "检测到新版本，是否升级版本?";
inline constexpr const char* kUpdateCaption = "提示";
inline constexpr const char* kUpdaterName = "UpdateJyx";
inline constexpr const char* kNoUpdater =
    "没有找到升级程序UpdateJyx，请从以下地址下载新版本后安装：\n";
inline constexpr const char* kUpdateWaits =
    "笔录窗口未关闭，暂不升级。请保存并关闭笔录后重新登录再升级。";

// What accepting the update offer does to the program around the check.
struct UpdateHooks {
    // Closes every window of the program and ends it, whatever is shown;
    // false when a window stayed open (its user kept it), so nothing ends.
    std::function<bool()> endProgram;
    // Opens the update's address in the system's browser.
    std::function<void(const QString& url)> openUrl;
};

// Receives the check's outcome on the GUI thread. It lives as a child of the
// main window, so nothing arrives once the window is gone.
class CServerCommandCheck : public QObject {
    Q_OBJECT
public:
    CServerCommandCheck(QObject* owner, UpdateHooks hooks);

    // Starts the request on a worker thread and returns at once.
    void start(const ServerSettings& server, const SessionValues& session);

signals:
    // After the answer has been handled (the update question included);
    // `answered` is false when the server gave no usable answer.
    void finished(bool answered);

private:
    void handle(const std::optional<CommandAnswer>& answer);

    UpdateHooks m_hooks;
};

// What the main window calls when it opens: reads the server setting from the
// program directory and the session values, and starts the check.
CServerCommandCheck* StartServerCommandCheck(QObject* owner, UpdateHooks hooks);

// The answer to the offer: Yes starts the updater once the program could be
// ended, or shows and opens the address when no updater is installed.
void AcceptUpdate(const std::string& updateUrl, const UpdateHooks& hooks);
