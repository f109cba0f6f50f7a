// The recorder over GStreamer: the default microphone (autoaudiosrc), a test
// tone (audiotestsrc) or a WAV file played at its own pace, converted to the
// asked format and pulled from an appsink by the recorder thread.
#pragma once

#include "devices/DictationRecorder.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

typedef struct _GstElement GstElement;

class GstDictationRecorder : public DictationRecorder {
public:
    // `source`: a source element (autoaudiosrc when empty; audiotestsrc
    // plays a tone) or the path of a WAV file.
    explicit GstDictationRecorder(std::string source);
    ~GstDictationRecorder() override;

    bool open(const AudioFormat& format, DataCallback onData, EndCallback onEnd) override;
    bool start() override;
    void stop() override;
    void close() override;
    State state() const override { return m_state.load(); }

    std::string lastError() const override { return m_error; }

private:
    void run();
    bool capture(bool* ended); // true when the pipeline reported an error
    bool pull(int timeoutMs);
    void deliverFull();
    void joinThread();

    std::string m_source;
    AudioFormat m_format;
    DataCallback m_onData;
    EndCallback m_onEnd;
    GstElement* m_pipeline = nullptr;
    GstElement* m_sink = nullptr;
    std::thread m_thread;
    std::atomic<State> m_state{State::NotCreated};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_flush{false};
    std::string m_block; // bytes of the buffer being filled
    std::string m_error;
};
