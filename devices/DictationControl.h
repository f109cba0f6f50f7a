// The control thread of dictation: it loads the engine, logs in, opens the
// recorder and starts or stops utterances on request. Every failure is
// reported once and leaves the thread waiting for the next request, so the
// next press works. An utterance the engine does not end by itself is
// stopped after the session limit, keeping what was recognised.
#pragma once

#include "devices/DictationRecorder.h"
#include "devices/SpeechRecognizer.h"
#include "devices/SpeechSdk.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The recognised text of one utterance: starts with room for 4 096 bytes and
// grows by 4 096 bytes at a time, as many steps as a piece needs.
class ResultBuffer {
public:
    static constexpr std::size_t kStep = 4096;
    ResultBuffer() { reset(); }
    void reset();
    void append(std::string_view piece);
    const std::string& text() const { return m_text; }
    std::size_t capacity() const { return m_capacity; }

private:
    std::string m_text;
    std::size_t m_capacity = 0;
};

struct DictationFailure {
    enum class Step {
        Engine,      // the engine library could not be loaded
        Login,       // the engine refused the log-in
        Recorder,    // the recorder could not be opened or started
        Session,     // the engine refused to begin a session
        Recognition, // the engine or the recorder failed during the utterance
    };
    Step step = Step::Engine;
    int code = 0;
    std::string detail;
};

struct DictationConfig {
    std::string loginParams;
    std::string sessionParams;
    std::chrono::milliseconds sessionLimit{60000};
    SpeechRecognizer::Timing timing;
};

class DictationControl {
public:
    struct Parts {
        std::function<std::unique_ptr<SpeechSdk>(std::string* error)> loadSdk;
        std::function<std::unique_ptr<DictationRecorder>()> makeRecorder;
    };
    // Called on the control thread or the recorder thread.
    struct Events {
        std::function<void()> listening; // an utterance began
        // The utterance ended normally with its whole text (GB2312), perhaps empty.
        std::function<void(const std::string& text)> finished;
        // A request failed or the utterance ended on an error; nothing is recognised.
        std::function<void(const DictationFailure& failure)> failed;
    };

    DictationControl(Parts parts, DictationConfig config, Events events);
    // Stops listening, logs out, releases the recorder and ends the thread.
    ~DictationControl();

    // Starts an utterance; ignored while one is being listened to.
    void requestStart();
    // Ends the utterance being listened to, keeping its text.
    void requestStop();

private:
    enum class Command { Start, Stop, Quit };
    void post(Command c);
    void run();
    bool execute(Command command); // false once the thread is to end
    void start();
    void stopListening();
    void quit();
    void fail(DictationFailure::Step step, int code, std::string detail = {});

    Parts m_parts;
    DictationConfig m_config;
    Events m_events;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Command> m_commands;
    std::thread m_thread;

    // Used on the control thread only (the buffer under the recogniser's lock).
    std::unique_ptr<SpeechSdk> m_sdk;
    bool m_loggedIn = false;
    std::unique_ptr<DictationRecorder> m_recorder;
    std::unique_ptr<SpeechRecognizer> m_recognizer;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    ResultBuffer m_buffer;
};
