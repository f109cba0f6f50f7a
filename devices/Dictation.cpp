/*
 * Connects the editors' dictation presses to one DictationControl that is built on first need, and
 * turns its results into signals addressed to one editor. press either launches an outside voice
 * program, or starts or stops an utterance for the single owner kept in m_owner. The control
 * thread's finished and failed callbacks are queued back to this object's thread. There, end
 * clears the active state and returns the owner, if it still exists, which then receives textReady
 * or a message. SharedDictation builds the service once from the settings in ProgramDir and
 * parents it to the application object.
 */
#include "devices/Dictation.h"

#include "app/AppContext.h"
#include "devices/GstDictationRecorder.h"
#include "text/TextCodec.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace {

QString U(const char* text) {
    return QString::fromUtf8(text);
}

// The detail goes on a second line, and only when there is one.
QString WithDetail(const char* message, const std::string& detail) {
    return detail.empty() ? U(message) : U(message) + "\n" + QString::fromStdString(detail);
}

// Without settings the factory is empty. offered() is then false, so press returns before
// control() could call it. The lambda holds its own copy of the settings.
DictationService::ControlFactory FactoryFor(const std::optional<DictationSettings>& settings) {
    if (!settings)
        return {};
    return [s = *settings](DictationControl::Events events) {
        DictationControl::Parts parts;
        parts.loadSdk = [library = s.library](std::string* error) {
            return LoadSpeechSdkLibrary(library, error);
        };
        parts.makeRecorder = [audio = s.audio] {
            return std::make_unique<GstDictationRecorder>(audio);
        };
        DictationConfig config;
        config.loginParams = s.loginParams();
        config.sessionParams = s.sessionParams;
        // Whole seconds become the millisecond limit, so 90 gives 90000 ms.
        config.sessionLimit = std::chrono::seconds(s.maxSeconds);
        return std::make_unique<DictationControl>(std::move(parts), std::move(config),
                                                  std::move(events));
    };
}

} // namespace

QString DictationFailureMessage(const DictationFailure& failure) {
    using Step = DictationFailure::Step;
    switch (failure.step) {
    case Step::Engine:
        return WithDetail(kDictationEngineFailed, failure.detail);
    case Step::Login:
        return U(kDictationLoginFailed);
    case Step::Recorder:
        return WithDetail(kDictationRecorderFailed, failure.detail);
    case Step::Session:
        return U(kDictationSessionFailed).arg(failure.code);
    case Step::Recognition:
        // A recognition that ended because the recorder failed gets the microphone message instead
        // of an error code.
        if (failure.code == kSpeechRecorderFailed)
            return U(kDictationRecordingBroken);
        return U(kDictationRecognitionFailed).arg(failure.code);
    }
    return {};
}

// "\r\n" is replaced before lone "\r", so "a\r\nb\rc" becomes "a\nb\nc". In the other order,
// "\r\n" would become "\n\n".
QString DictatedText(const std::string& gb2312) {
    QString text = QString::fromStdString(AnsiToUtf8(gb2312));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

DictationService::DictationService(std::optional<DictationSettings> settings, QObject* parent)
    : DictationService(settings, FactoryFor(settings), parent) {}

DictationService::DictationService(std::optional<DictationSettings> settings,
                                   ControlFactory factory, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_factory(std::move(factory)),
      m_launch([](const QString& program) { return QProcess::startDetached(program, {}); }) {}

DictationService::~DictationService() {
    // Ends the control thread while the whole object still exists, since the thread's callbacks
    // capture this.
    m_control.reset();
}

void DictationService::press(QObject* owner) {
    // Nothing happens without usable settings or without an editor.
    if (!offered() || !owner)
        return;
    // An outside voice program takes precedence over the built-in dictation.
    if (startVoiceProgram(owner))
        return;
    if (m_active) {
        if (m_owner == owner)
            control().requestStop(); // the owner's second press ends its utterance
        else
            emit message(owner, U(kDictationOtherEditor));
        return;
    }
    // The owner and the active flag are set before the request, so a result queued back from the
    // control thread finds them.
    m_owner = owner;
    // UniqueConnection keeps repeated presses by the same editor from adding duplicate
    // connections.
    connect(owner, &QObject::destroyed, this, &DictationService::ownerGone, Qt::UniqueConnection);
    m_active = true;
    emit activeChanged(owner, true);
    control().requestStart();
}

// True when the press was served by the outside voice-input program (or
// could only be answered with a message).
bool DictationService::startVoiceProgram(QObject* owner) {
    const QString program = QString::fromStdString(m_settings->voiceProgram);
    if (program.isEmpty())
        return false;
    // When the program file exists, the press counts as served whether or not the launch
    // succeeded. A failed launch is only reported.
    if (QFileInfo(program).isFile()) {
        if (!m_launch(program))
            emit message(owner, U(kDictationProgramFailed).arg(program));
        return true;
    }
    if (!m_settings->library.empty())
        return false; // the built-in dictation serves instead
    emit message(owner, U(kDictationProgramMissing).arg(program));
    return true;
}

// An editor closed while its utterance runs: the utterance is ended so the
// microphone is free again; its text goes nowhere.
void DictationService::ownerGone() {
    if (m_active && !m_owner && m_control)
        m_control->requestStop();
}

DictationControl& DictationService::control() {
    // The control, and with it the control thread, is made at the first press, not when the
    // service is built.
    if (!m_control) {
        // The control thread reports here through queued calls; a call still
        // queued when this object is destroyed is dropped with it.
        DictationControl::Events events;
        events.finished = [this](const std::string& text) {
            // Queued so that finished runs on this object's thread rather than the control thread.
            // The text is copied into the call.
            QMetaObject::invokeMethod(
                this, [this, text] { finished(text); }, Qt::QueuedConnection);
        };
        events.failed = [this](const DictationFailure& failure) {
            QMetaObject::invokeMethod(
                this, [this, failure] { failed(failure); }, Qt::QueuedConnection);
        };
        // The factory is non-empty here, because control() is reached only through press after
        // offered() succeeded.
        m_control = m_factory(std::move(events));
    }
    return *m_control;
}

// The owner's button leaves its active state before a message is shown.
void DictationService::finished(const std::string& text) {
    const QString dictated = DictatedText(text);
    QObject* owner = end();
    if (!owner)
        return;
    // An empty recognised text is reported as "nothing heard" instead of inserting nothing.
    if (dictated.isEmpty())
        emit message(owner, U(kDictationNothingHeard));
    else
        emit textReady(owner, dictated);
}

void DictationService::failed(const DictationFailure& failure) {
    // A failure that arrives after the owner was closed is dropped silently.
    if (QObject* owner = end())
        emit message(owner, DictationFailureMessage(failure));
}

// The utterance is over; answers its owner, if that still exists.
QObject* DictationService::end() {
    // The state is cleared before activeChanged is emitted, so a receiver that presses again
    // starts a new utterance.
    m_active = false;
    QObject* owner = m_owner;
    m_owner = nullptr;
    if (owner)
        emit activeChanged(owner, false);
    return owner;
}

DictationService& SharedDictation() {
    // The QPointer notices if the application object deletes the service, so a later call builds a
    // new one instead of returning a deleted object.
    static QPointer<DictationService> service;
    if (!service)
        service =
            new DictationService(ReadDictationSettings(ProgramDir()), QCoreApplication::instance());
    return *service;
}
