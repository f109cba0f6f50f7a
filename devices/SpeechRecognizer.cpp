/*
 * Drives one engine session per utterance. startListening opens the session and starts the
 * recorder, whose blocks arrive in onAudio and are written to the engine, and a partial result is
 * fetched whenever one is ready. Every end goes through finish or endOnError into endSession,
 * which ends the session, goes back to Idle and notifies speechEnd. The state, guarded by one
 * mutex, decides who owns the end: Listening lets the recorder thread end the utterance on an
 * endpoint or at capture end, Draining leaves the end to stopListening, and Finishing makes
 * onAudio drop further blocks.
 */
#include "devices/SpeechRecognizer.h"

#include <algorithm>
#include <charconv>
#include <thread>

// Takes the number after the first '=' that follows "sample_rate", with leading blanks skipped.
// For example "sample_rate = 8000, ..." gives 8000, because from_chars stops at the comma.
// "sample_rate = 96000", text that is not a number, or a missing key all give 16000.
int SampleRateFromParams(std::string_view params) {
    constexpr int kDefault = 16000;
    const auto key = params.find("sample_rate");
    if (key == std::string_view::npos)
        return kDefault;
    const auto eq = params.find('=', key);
    if (eq == std::string_view::npos)
        return kDefault;
    std::string_view value = params.substr(eq + 1);
    // When the value is all blanks, find_first_not_of answers npos, and min turns that into the
    // whole length, so the view becomes empty and from_chars fails into the default.
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    int rate = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), rate);
    if (ec != std::errc() || rate < 8000 || rate > 48000)
        return kDefault;
    return rate;
}

SpeechRecognizer::SpeechRecognizer(SpeechSdk& sdk, DictationRecorder& recorder, std::string params,
                                   RecognizerNotifier notifier, Timing timing)
    : m_sdk(sdk), m_recorder(recorder), m_params(std::move(params)),
      m_notifier(std::move(notifier)), m_timing(timing) {
    m_format.sampleRate = SampleRateFromParams(m_params);
}

SpeechRecognizer::~SpeechRecognizer() {
    stopListening();
    // An utterance that ends on the recorder thread may still be finishing.
    m_recorder.stop();
    // Taking the lock and dropping it at once waits for a recorder callback that still holds the
    // mutex before the members are destroyed.
    std::lock_guard lock(m_mutex);
}

bool SpeechRecognizer::openRecorder() {
    // Once the recorder has been created it is not opened again, so the callbacks bound to this
    // object at the first open stay in force.
    if (m_recorder.state() != DictationRecorder::State::NotCreated)
        return true;
    return m_recorder.open(
        m_format, [this](const char* data, int bytes) { onAudio(data, bytes); },
        [this](bool failed) { onCaptureEnd(failed); });
}

bool SpeechRecognizer::listening() const {
    std::lock_guard lock(m_mutex);
    return m_state != State::Idle;
}

int SpeechRecognizer::startListening() {
    std::lock_guard lock(m_mutex);
    if (m_state != State::Idle)
        return kSpeechBusy;
    int error = 0;
    const char* session = m_sdk.sessionBegin(nullptr, m_params.c_str(), &error);
    if (error != 0)
        return error;
    if (!session)
        return kSpeechNoSession;
    m_session = session;
    m_endpoint = 0;
    m_recognition = 0;
    // The first block is sent as FIRST, and onAudio switches to CONTINUE after the first
    // successful write.
    m_audioStatus = JYX_SPEECH_AUDIO_FIRST;
    m_drainError = 0;
    // The recorder's first block waits for this lock, so it finds the state set.
    if (!openRecorder() || !m_recorder.start()) {
        // This failure ends the session directly rather than through endSession, so speechEnd is
        // not called and the state stays Idle.
        m_sdk.sessionEnd(m_session.c_str(), kEndStartRecordFail);
        m_session.clear();
        return kSpeechRecorderFailed;
    }
    m_state = State::Listening;
    if (m_notifier.speechBegin)
        m_notifier.speechBegin();
    return 0;
}

int SpeechRecognizer::stopListening() {
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Listening)
            return 0;
        // While Draining, onAudio still writes the recorder's remaining blocks but only stores an
        // error, and it never finishes the utterance itself.
        m_state = State::Draining;
    }
    // What the recorder still holds is written while it drains (onAudio runs
    // on the recorder thread meanwhile, so the lock is not held here).
    m_recorder.stop();
    std::lock_guard lock(m_mutex);
    if (m_state != State::Draining)
        return 0;
    // A write that failed during the drain ends the utterance here with "err", and its code is
    // returned.
    if (m_drainError != 0) {
        const int code = m_drainError;
        endOnError(code, kEndErr);
        return code;
    }
    return finish(true, kEndNormal);
}

void SpeechRecognizer::onAudio(const char* data, int bytes) {
    std::lock_guard lock(m_mutex);
    if (m_state != State::Listening && m_state != State::Draining)
        return;
    // Once the engine has reported an endpoint, or a drain write has failed, later blocks are
    // dropped unwritten.
    if (m_endpoint >= JYX_SPEECH_EP_AFTER_SPEECH || m_drainError != 0)
        return;
    const int written = m_sdk.audioWrite(m_session.c_str(), data, unsigned(bytes), m_audioStatus,
                                         &m_endpoint, &m_recognition);
    if (written != 0) {
        if (m_state == State::Draining)
            m_drainError = written; // stopListening ends the utterance
        else
            endOnError(written, kEndErr);
        return;
    }
    m_audioStatus = JYX_SPEECH_AUDIO_CONTINUE;
    if (m_recognition == JYX_SPEECH_REC_RESULT) {
        int error = 0;
        if (!fetchOne(error)) {
            if (m_state == State::Draining)
                m_drainError = error;
            else
                endOnError(error, kEndErr);
            return;
        }
    }
    // The engine heard the speaker stop (or gave up listening): the utterance
    // ends here, unless stopListening already owns its end.
    if (m_endpoint >= JYX_SPEECH_EP_AFTER_SPEECH && m_state == State::Listening)
        finish(false, kEndVadNormal);
}

void SpeechRecognizer::onCaptureEnd(bool failed) {
    std::lock_guard lock(m_mutex);
    if (m_state != State::Listening)
        return;
    if (failed)
        endOnError(kSpeechRecorderFailed, kEndErr);
    else
        finish(true, kEndNormal); // the input ran out: as if listening were stopped
}

// Polls without waiting (waitMs 0). A null text still counts as success; the text is reported as
// last only when the status is COMPLETE.
bool SpeechRecognizer::fetchOne(int& error) {
    error = 0;
    const char* text = m_sdk.getResult(m_session.c_str(), &m_recognition, 0, &error);
    if (error != 0)
        return false;
    if (text && m_notifier.result)
        m_notifier.result(text, m_recognition == JYX_SPEECH_REC_COMPLETE);
    return true;
}

// Polls until the engine reports the utterance complete, at least once, and
// at most for the finish limit: an engine that never completes ends the
// utterance with what it recognised so far.
int SpeechRecognizer::collectResults() {
    // With the default timing (100 ms poll, 10000 ms limit), an engine that never completes gets
    // about a hundred polls before the utterance ends anyway.
    const auto deadline = std::chrono::steady_clock::now() + m_timing.finishLimit;
    for (;;) {
        int error = 0;
        if (!fetchOne(error))
            return error;
        if (m_recognition == JYX_SPEECH_REC_COMPLETE ||
            std::chrono::steady_clock::now() >= deadline)
            return 0;
        std::this_thread::sleep_for(m_timing.poll);
    }
}

// Runs with the mutex held. Setting Finishing first makes any block still arriving return at once
// from onAudio.
int SpeechRecognizer::finish(bool writeLast, const char* reason) {
    m_state = State::Finishing;
    m_recorder.stop();
    // After a voice endpoint, onAudio passes false because the engine has already heard the end;
    // the other callers send an empty LAST block.
    if (writeLast) {
        const int written = m_sdk.audioWrite(m_session.c_str(), "", 0, JYX_SPEECH_AUDIO_LAST,
                                             &m_endpoint, &m_recognition);
        if (written != 0) {
            endOnError(written, kEndWriteErr);
            return written;
        }
    }
    if (const int error = collectResults()) {
        endOnError(error, kEndErr);
        return error;
    }
    endSession(reason, 0);
    return 0;
}

void SpeechRecognizer::endOnError(int code, const char* reason) {
    m_state = State::Finishing;
    m_recorder.stop();
    endSession(reason, code);
}

// The session string is cleared before the notifier runs, so the state is already Idle when
// speechEnd is called.
void SpeechRecognizer::endSession(const char* reason, int code) {
    m_sdk.sessionEnd(m_session.c_str(), reason);
    m_session.clear();
    m_state = State::Idle;
    if (m_notifier.speechEnd)
        m_notifier.speechEnd(code);
}
