/*
 * Runs dictation requests on one worker thread fed by a command queue guarded by a mutex.
 * requestStart, requestStop and the destructor post Start, Stop and Quit, and run takes them in
 * order. Start loads the engine, logs in and builds the recorder and recogniser once, then keeps
 * them for later utterances. The recogniser's callbacks fill m_buffer and report through Events. A
 * successful start sets a deadline, and a wait that reaches it with no command stops listening.
 */
#include "devices/DictationControl.h"

#include <exception>

void ResultBuffer::reset() {
    m_text.clear();
    // m_capacity is tracked separately from the string's own capacity, so growth always counts in
    // whole steps from one step.
    m_capacity = kStep;
    m_text.reserve(m_capacity);
}

void ResultBuffer::append(std::string_view piece) {
    const std::size_t needed = m_text.size() + piece.size() + 1; // and a closing zero
    if (needed > m_capacity) {
        // The shortfall is rounded up to whole steps. With capacity 4096, text 4000 and a piece of
        // 200, needed is 4201, so one step is added for 8192. An empty text and a piece of 9000
        // need 9001, so two steps are added for 12288.
        m_capacity += (needed - m_capacity + kStep - 1) / kStep * kStep;
        m_text.reserve(m_capacity);
    }
    m_text.append(piece);
}

DictationControl::DictationControl(Parts parts, DictationConfig config, Events events)
    : m_parts(std::move(parts)), m_config(std::move(config)), m_events(std::move(events)) {
    // The thread starts in the body, after every member has been constructed.
    m_thread = std::thread(&DictationControl::run, this);
}

DictationControl::~DictationControl() {
    // Quit queues behind any pending Start or Stop, which run first. join then waits until quit
    // has released everything.
    post(Command::Quit);
    m_thread.join();
}

void DictationControl::requestStart() {
    post(Command::Start);
}

void DictationControl::requestStop() {
    post(Command::Stop);
}

void DictationControl::post(Command c) {
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(c);
    }
    // Notified after the lock is released, so the woken thread does not block on it at once.
    m_wake.notify_one();
}

void DictationControl::run() {
    for (;;) {
        std::unique_lock lock(m_mutex);
        const auto ready = [this] { return !m_commands.empty(); };
        if (m_deadline)
            m_wake.wait_until(lock, *m_deadline, ready);
        else
            m_wake.wait(lock, ready);
        // A wake with no command means the deadline passed. stopListening clears the deadline, so
        // the next wait is untimed.
        if (m_commands.empty()) { // the session limit passed
            lock.unlock();
            stopListening();
            continue;
        }
        const Command command = m_commands.front();
        m_commands.pop_front();
        // The lock is released before executing, so posting threads are not held up while engine
        // calls run.
        lock.unlock();
        if (!execute(command))
            return;
    }
}

// An exception must not leave the thread (it would end the program with the
// officer's transcript open): the request fails and the next one is served.
bool DictationControl::execute(Command command) {
    try {
        switch (command) {
        case Command::Start:
            start();
            break;
        case Command::Stop:
            stopListening();
            break;
        case Command::Quit:
            quit();
            return false;
        }
    } catch (const std::exception& e) {
        // Any exception is reported as a session failure with code 0.
        fail(DictationFailure::Step::Session, 0, e.what());
    } catch (...) {
        fail(DictationFailure::Step::Session, 0, "unexpected failure");
    }
    // This also ends the thread when quit itself threw.
    return command != Command::Quit;
}

void DictationControl::start() {
    // Each setup step runs once and is kept. A failure leaves the later steps undone, so the next
    // Start retries from the failed step.
    if (!m_sdk) {
        std::string error;
        m_sdk = m_parts.loadSdk(&error);
        if (!m_sdk)
            return fail(DictationFailure::Step::Engine, 0, error);
    }
    if (!m_loggedIn) {
        // Any nonzero log-in code is a failure. m_loggedIn stays false, so the next Start tries
        // again.
        if (const int code = m_sdk->login(nullptr, nullptr, m_config.loginParams.c_str()))
            return fail(DictationFailure::Step::Login, code);
        m_loggedIn = true;
    }
    if (!m_recognizer) {
        // The recogniser is given *m_sdk and *m_recorder, so both must outlive it. quit destroys
        // the recogniser first for that reason.
        m_recorder = m_parts.makeRecorder();
        RecognizerNotifier notifier;
        notifier.speechBegin = [this] {
            m_buffer.reset();
            if (m_events.listening)
                m_events.listening();
        };
        notifier.result = [this](const char* text, bool) { m_buffer.append(text); };
        // Reason 0 is a normal end and delivers the whole buffered text. Any other reason is
        // reported as a recognition failure with the reason as its code.
        notifier.speechEnd = [this](int reason) {
            if (reason == 0) {
                if (m_events.finished)
                    m_events.finished(m_buffer.text());
            } else {
                fail(DictationFailure::Step::Recognition, reason);
            }
        };
        m_recognizer = std::make_unique<SpeechRecognizer>(
            *m_sdk, *m_recorder, m_config.sessionParams, std::move(notifier), m_config.timing);
    }
    const int code = m_recognizer->startListening();
    if (code == 0) {
        m_deadline = std::chrono::steady_clock::now() + m_config.sessionLimit;
    } else if (code == kSpeechRecorderFailed) {
        fail(DictationFailure::Step::Recorder, code, m_recorder->lastError());
    } else if (code != kSpeechBusy) { // a start while listening is simply not served
        fail(DictationFailure::Step::Session, code);
    }
}

void DictationControl::stopListening() {
    m_deadline.reset();
    if (m_recognizer)
        m_recognizer->stopListening();
}

void DictationControl::quit() {
    stopListening();
    // The recogniser goes before the recorder it refers to, and the log-out comes only after both
    // are released.
    m_recognizer.reset();
    if (m_recorder)
        m_recorder->close();
    m_recorder.reset();
    if (m_sdk && m_loggedIn)
        m_sdk->logout();
    m_loggedIn = false;
}

void DictationControl::fail(DictationFailure::Step step, int code, std::string detail) {
    if (m_events.failed)
        m_events.failed(DictationFailure{step, code, std::move(detail)});
}
