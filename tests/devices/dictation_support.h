// Helpers for the dictation tests: the fake engine library with a script and
// a log in a temporary folder, and a recorder that plays a set number of
// blocks on its own thread.
#pragma once

#include "devices/DictationRecorder.h"
#include "devices/SpeechSdk.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// The fake engine, told through its environment where its script and log are.
class SpeechSimFiles {
public:
    SpeechSimFiles() {
        setenv("JYX_SPEECHSIM_SCRIPT", scriptPath().toUtf8().constData(), 1);
        setenv("JYX_SPEECHSIM_LOG", logPath().toUtf8().constData(), 1);
        script("");
    }
    ~SpeechSimFiles() {
        unsetenv("JYX_SPEECHSIM_SCRIPT");
        unsetenv("JYX_SPEECHSIM_LOG");
    }
    QString scriptPath() const { return dir.filePath("script.txt"); }
    QString logPath() const { return dir.filePath("calls.log"); }
    // Replaces the script; the engine reads it at the next log-in or session.
    void script(const std::string& text) {
        QFile f(scriptPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), qint64(text.size()));
    }
    QStringList log() const {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // The log lines that start with `word`.
    QStringList calls(const QString& word) const {
        QStringList out;
        for (const QString& line : log())
            if (line.startsWith(word + ' ') || line == word)
                out << line;
        return out;
    }
    void clearLog() { QFile::remove(logPath()); }

    QTemporaryDir dir;
};

inline std::unique_ptr<SpeechSdk> FakeEngine() {
    std::string error;
    auto sdk = LoadSpeechSdkLibrary(JYX_SPEECHSIM_PATH, &error);
    EXPECT_TRUE(sdk) << error;
    return sdk;
}

// Plays `blocks` full blocks of a tone per capture, then, as `after` says,
// waits to be stopped, runs out (the input ended) or fails. A stop from
// another thread hands over a short block of `tailBytes` first.
class ScriptedRecorder : public DictationRecorder {
public:
    enum class After { Wait, RunOut, Fail };
    int blocks = 3;
    After after = After::Wait;
    int tailBytes = 0;
    bool failOpen = false;
    bool failStart = false;

    ~ScriptedRecorder() override { close(); }
    bool open(const AudioFormat& format, DataCallback onData, EndCallback onEnd) override {
        if (failOpen)
            return false;
        m_format = format;
        m_onData = std::move(onData);
        m_onEnd = std::move(onEnd);
        m_state = State::Idle;
        return true;
    }
    bool start() override {
        if (m_stop)
            join();
        if (m_state != State::Idle || failStart)
            return false;
        join();
        m_stop = false;
        m_flush = false;
        m_state = State::Recording;
        ++starts;
        m_thread = std::thread([this] { run(); });
        return true;
    }
    void stop() override {
        if (m_thread.joinable() && std::this_thread::get_id() == m_thread.get_id()) {
            m_stop = true;
            return;
        }
        if (m_state == State::Recording) {
            m_flush = true;
            m_stop = true;
        }
        join();
    }
    void close() override {
        stop();
        m_state = State::NotCreated;
    }
    State state() const override { return m_state; }
    std::string lastError() const override { return failOpen || failStart ? "no such device" : ""; }

    std::atomic<int> starts{0};

private:
    void join() {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<char> tone(int bytes) const {
        std::vector<char> data(std::size_t(bytes), 0);
        for (int i = 0; i + 1 < bytes; i += 2)
            data[std::size_t(i) + 1] = (i / 2) % 2 ? 0x10 : char(0xf0); // +-4096
        return data;
    }
    void run() {
        const std::vector<char> block = tone(m_format.bufferBytes());
        for (int i = 0; i < blocks && !m_stop; ++i) {
            m_onData(block.data(), int(block.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!m_stop && after != After::Wait) {
            m_onEnd(after == After::Fail);
        } else {
            while (!m_stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (m_flush && tailBytes > 0) {
                const std::vector<char> tail = tone(tailBytes);
                m_onData(tail.data(), tailBytes);
            }
        }
        m_state = State::Idle;
    }

    AudioFormat m_format;
    DataCallback m_onData;
    EndCallback m_onEnd;
    std::thread m_thread;
    std::atomic<State> m_state{State::NotCreated};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_flush{false};
};

// Waits (bounded) until `done` holds; checks it under the caller's lock.
template <class Pred> bool WaitFor(std::mutex& m, std::condition_variable& cv, Pred done) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(20), done);
}
