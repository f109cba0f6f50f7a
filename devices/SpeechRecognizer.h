// One spoken utterance at a time: the engine session, the recorder's audio
// written into it, partial results fetched as they become ready, and the end
// of the utterance when the engine hears the speaker stop, when listening is
// stopped, or on an error. Results and the end go to the notifier.
//
// Threads: startListening and stopListening run on the control thread; the
// recorder's blocks arrive on the recorder thread. One mutex orders them, and
// every utterance ends exactly once, with exactly one session end.
#pragma once

#include "devices/DictationRecorder.h"
#include "devices/SpeechSdk.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

// Results of startListening and stopListening besides the engine's own codes.
inline constexpr int kSpeechBusy = -5;           // an utterance is already being listened to
inline constexpr int kSpeechRecorderFailed = -4; // the recorder could not start or failed
inline constexpr int kSpeechNoSession = -3;      // the engine gave no session and no code

// The reason texts handed to the engine's session end.
inline constexpr const char* kEndStartRecordFail = "start record fail";
inline constexpr const char* kEndWriteErr = "write err";
inline constexpr const char* kEndNormal = "normal";
inline constexpr const char* kEndVadNormal = "VAD Normal";
inline constexpr const char* kEndErr = "err";

struct RecognizerNotifier {
    // A piece of recognised text (GB2312, as the engine gave it); `last` when
    // the engine reported the utterance complete with it.
    std::function<void(const char* text, bool last)> result;
    std::function<void()> speechBegin;
    // The utterance is over and its session ended: reason 0 normally,
    // otherwise the error code. Nothing of the utterance follows.
    std::function<void(int reason)> speechEnd;
};

class SpeechRecognizer {
public:
    struct Timing {
        std::chrono::milliseconds poll{100};          // between result polls at the end
        std::chrono::milliseconds finishLimit{10000}; // the engine completes within this
    };

    SpeechRecognizer(SpeechSdk& sdk, DictationRecorder& recorder, std::string params,
                     RecognizerNotifier notifier, Timing timing);
    ~SpeechRecognizer(); // ends a running utterance

    // The recorder's format: 16-bit mono at the rate of the session parameters.
    const AudioFormat& format() const { return m_format; }
    // Opens the recorder unless it is open.
    bool openRecorder();

    // Begins a session and starts the recorder: 0, kSpeechBusy, the
    // engine's error, kSpeechNoSession or kSpeechRecorderFailed (the session
    // is then ended with "start record fail").
    int startListening();
    // Stops the recorder, writes the last block and collects the remaining
    // results. 0 when nothing was being listened to or the utterance ended
    // normally, otherwise the error that ended it.
    int stopListening();
    bool listening() const;

private:
    enum class State { Idle, Listening, Draining, Finishing };

    void onAudio(const char* data, int bytes);
    void onCaptureEnd(bool failed);
    bool fetchOne(int& error);
    int collectResults();
    // Ends the utterance: the last block when asked, the remaining results,
    // the session end with `reason`. 0, or the error that ended it instead.
    int finish(bool writeLast, const char* reason);
    void endOnError(int code, const char* reason);
    void endSession(const char* reason, int code);

    SpeechSdk& m_sdk;
    DictationRecorder& m_recorder;
    std::string m_params;
    RecognizerNotifier m_notifier;
    Timing m_timing;
    AudioFormat m_format;

    mutable std::mutex m_mutex;
    State m_state = State::Idle;
    std::string m_session;
    int m_endpoint = 0;
    int m_recognition = 0;
    int m_audioStatus = JYX_SPEECH_AUDIO_FIRST;
    int m_drainError = 0; // a write that failed while stopListening drained the recorder
};
