// Dictation for the whole process: one engine, one recorder and one control
// thread, set up at the first press of "语音转写" and kept until the program
// ends. It serves one editor at a time: the one whose press started the
// utterance receives its text (on the GUI thread), unless it was closed
// meanwhile. With an outside voice-input program set up, a press starts that
// program instead.
//
//   DictationService& dictation = SharedDictation();
//   if (dictation.offered()) ... show the button;
//   connect(&dictation, &DictationService::textReady, this, [this](QObject* owner, ...) {
//       if (owner == this) ...insert... });
//   dictation.press(this);   // starts, or stops the owner's utterance
#pragma once

#include "devices/DictationControl.h"
#include "devices/DictationSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The texts the user sees.
inline constexpr const char* kDictationLoginFailed = "语音输入帐号出错！";
inline constexpr const char* kDictationEngineFailed =
    "语音识别引擎无法加载，请检查语音转写的设置。";
inline constexpr const char* kDictationRecorderFailed = "无法打开麦克风，语音转写没有开始。";
inline constexpr const char* kDictationSessionFailed =
    "语音识别没能开始（错误码 %1），请再试一次。";
inline constexpr const char* kDictationRecognitionFailed =
    "语音识别出错（错误码 %1），这段话没有转写，请再说一遍。";
inline constexpr const char* kDictationRecordingBroken =
    "录音中断，这段话没有转写，请检查麦克风后再说一遍。";
inline constexpr const char* kDictationNothingHeard = "没有识别出文字，请再说一遍。";
inline constexpr const char* kDictationOtherEditor =
    "另一个笔录窗口正在语音转写，请先在那里结束转写。";
inline constexpr const char* kDictationProgramFailed = "语音输入程序无法启动：%1";
inline constexpr const char* kDictationProgramMissing = "找不到语音输入程序：%1";

// The message for a failure (with its detail, when there is one).
QString DictationFailureMessage(const DictationFailure& failure);
// GB2312 recognised text as the transcript takes it: line breaks as "\n".
QString DictatedText(const std::string& gb2312);

class DictationService : public QObject {
    Q_OBJECT
public:
    using ControlFactory =
        std::function<std::unique_ptr<DictationControl>(DictationControl::Events events)>;
    // Starts an outside program; false when it could not be started.
    using ProgramLauncher = std::function<bool(const QString& program)>;

    // Without settings nothing is offered. The engine, the recorder and the
    // control thread come from the settings when first needed.
    explicit DictationService(std::optional<DictationSettings> settings, QObject* parent = nullptr);
    // For tests: the control thread made by `factory`.
    DictationService(std::optional<DictationSettings> settings, ControlFactory factory,
                     QObject* parent = nullptr);
    ~DictationService() override; // ends the control thread (and logs out)

    // The setting names an engine library or a voice-input program.
    bool offered() const { return m_settings && m_settings->configured(); }
    // A press of "语音转写" in the editor `owner`. Starts an utterance for
    // it; while its own utterance runs, ends that utterance; while another
    // editor's runs, tells so and changes nothing.
    void press(QObject* owner);
    // An utterance was asked for and has not ended yet.
    bool active() const { return m_active; }
    void setProgramLauncher(ProgramLauncher launcher) { m_launch = std::move(launcher); }

signals:
    // The owner's utterance began (true) or ended (false).
    void activeChanged(QObject* owner, bool active);
    // The whole recognised text of the owner's utterance.
    void textReady(QObject* owner, const QString& text);
    // One message for the owner to show.
    void message(QObject* owner, const QString& text);

private:
    bool startVoiceProgram(QObject* owner);
    void ownerGone();
    DictationControl& control();
    void finished(const std::string& text);
    void failed(const DictationFailure& failure);
    QObject* end();

    std::optional<DictationSettings> m_settings;
    ControlFactory m_factory;
    ProgramLauncher m_launch;
    std::unique_ptr<DictationControl> m_control;
    QPointer<QObject> m_owner;
    bool m_active = false;
};

// The process's dictation, with the setting of ProgramDir(); it lives as long
// as the application object.
DictationService& SharedDictation();
