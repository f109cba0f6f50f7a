#include "devices/GstGraph.h" // before Qt: GLib and Qt both use the word "signals"

#include "devices/GstDictationRecorder.h"

#include "devices/CameraSettings.h"

#include <gst/app/gstappsink.h>

#include <mutex>

namespace {

std::string Description(const std::string& source, const AudioFormat& f) {
    const bool element =
        source.empty() ||
        AudioSourceElements().contains(QString::fromUtf8(source.data(), qsizetype(source.size())));
    std::string src;
    if (source.empty())
        src = "autoaudiosrc";
    else if (source == "audiotestsrc")
        src = "audiotestsrc is-live=true wave=sine freq=440 volume=0.3 samplesperbuffer=" +
              std::to_string(f.sampleRate / 10);
    else if (element)
        src = source;
    else
        src = "filesrc name=file ! wavparse";
    // A file is played at its own pace, as a microphone would deliver it.
    return src + " ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,layout=interleaved" +
           ",channels=" + std::to_string(f.channels) + ",rate=" + std::to_string(f.sampleRate) +
           " ! appsink name=sink max-buffers=64 drop=false sync=" + (element ? "false" : "true");
}

// The first error the pipeline posted, or "" when none is waiting.
std::string PendingError(GstElement* pipeline, bool* ended = nullptr) {
    GstBus* bus = gst_element_get_bus(pipeline);
    std::string text;
    while (GstMessage* m =
               gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
        if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS) {
            if (ended)
                *ended = true;
        } else if (text.empty()) {
            GError* e = nullptr;
            gst_message_parse_error(m, &e, nullptr);
            text = e ? e->message : "audio source error";
            if (e)
                g_error_free(e);
        }
        gst_message_unref(m);
    }
    gst_object_unref(bus);
    return text;
}

} // namespace

GstDictationRecorder::GstDictationRecorder(std::string source) : m_source(std::move(source)) {}

GstDictationRecorder::~GstDictationRecorder() {
    close();
}

bool GstDictationRecorder::open(const AudioFormat& format, DataCallback onData, EndCallback onEnd) {
    if (m_pipeline)
        return true;
    m_error.clear();
    QString initError;
    if (!EnsureGstreamer(&initError)) {
        m_error = initError.toStdString();
        return false;
    }
    m_format = format;
    m_onData = std::move(onData);
    m_onEnd = std::move(onEnd);
    GError* e = nullptr;
    GstElement* pipeline = gst_parse_launch(Description(m_source, format).c_str(), &e);
    if (e) {
        m_error = e->message;
        g_error_free(e);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    if (GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline), "file")) {
        g_object_set(file, "location", m_source.c_str(), nullptr);
        gst_object_unref(file);
    }
    m_pipeline = pipeline;
    m_sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    if (gst_element_set_state(m_pipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        m_error = PendingError(m_pipeline);
        close();
        return false;
    }
    // The device is taken only while capturing.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    m_state = State::Idle;
    return true;
}

bool GstDictationRecorder::start() {
    if (!m_pipeline)
        return false;
    // A capture asked to end from its own thread may still be winding down;
    // it calls nothing back any more, so waiting for it is safe.
    if (m_stopRequested)
        joinThread();
    if (m_state != State::Idle)
        return false;
    joinThread(); // a capture that ended by itself leaves its thread to join
    m_error.clear();
    PendingError(m_pipeline); // nothing of an earlier capture counts
    m_block.clear();
    m_stopRequested = false;
    m_flush = false;
    auto failed = [this] {
        if (m_error.empty())
            m_error = PendingError(m_pipeline);
        if (m_error.empty())
            m_error = "the audio source did not start";
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        return false;
    };
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return failed();
    // A file prerolls before it plays; a live source answers at once.
    if (gst_element_get_state(m_pipeline, nullptr, nullptr, 5 * GST_SECOND) ==
        GST_STATE_CHANGE_FAILURE)
        return failed();
    m_error = PendingError(m_pipeline);
    if (!m_error.empty())
        return failed();
    m_state = State::Recording;
    m_thread = std::thread(&GstDictationRecorder::run, this);
    return true;
}

void GstDictationRecorder::stop() {
    if (m_thread.joinable() && std::this_thread::get_id() == m_thread.get_id()) {
        m_flush = false;
        m_state = State::Stopping;
        m_stopRequested = true;
        return;
    }
    if (m_state == State::Recording) {
        m_state = State::Stopping;
        m_flush = true;
        m_stopRequested = true;
    }
    joinThread();
}

void GstDictationRecorder::close() {
    stop();
    if (!m_pipeline)
        return;
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    if (m_sink)
        gst_object_unref(m_sink);
    gst_object_unref(m_pipeline);
    m_sink = nullptr;
    m_pipeline = nullptr;
    m_state = State::NotCreated;
}

void GstDictationRecorder::joinThread() {
    if (m_thread.joinable())
        m_thread.join();
}

void GstDictationRecorder::run() {
    bool ended = false, failed = false;
    // An exception (from the data callback) ends the recording as a failure
    // instead of leaving the thread and ending the program.
    try {
        failed = capture(&ended);
    } catch (...) {
        ended = failed = true;
        m_block.clear();
    }
    if (ended && !m_stopRequested && m_onEnd)
        m_onEnd(failed);
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    m_state = State::Idle;
}

bool GstDictationRecorder::capture(bool* ended) {
    std::string error;
    while (!m_stopRequested) {
        if (pull(50))
            continue;
        error = PendingError(m_pipeline, ended);
        if (!error.empty() || *ended || gst_app_sink_is_eos(GST_APP_SINK(m_sink))) {
            *ended = true;
            break;
        }
    }
    if (m_flush || *ended) {
        // What was recorded up to the stop goes out too, the last block short.
        while (m_flush && pull(0)) {
        }
        if (!m_block.empty() && (m_flush || !m_stopRequested))
            m_onData(m_block.data(), int(m_block.size()));
        m_block.clear();
    }
    return !error.empty();
}

bool GstDictationRecorder::pull(int timeoutMs) {
    GstSample* sample =
        gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink), GstClockTime(timeoutMs) * GST_MSECOND);
    if (!sample)
        return false;
    if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            m_block.append(reinterpret_cast<const char*>(map.data), map.size);
            gst_buffer_unmap(buffer, &map);
        }
    }
    gst_sample_unref(sample);
    deliverFull();
    return true;
}

void GstDictationRecorder::deliverFull() {
    const std::size_t size = std::size_t(m_format.bufferBytes());
    std::size_t at = 0;
    // A stop asked for by the data callback ends the delivery at once.
    while (m_block.size() - at >= size && (m_flush || !m_stopRequested)) {
        m_onData(m_block.data() + at, int(size));
        at += size;
    }
    m_block.erase(0, at);
}
