/*
 * Records microphone audio into a WAV file through a GStreamer pipeline: the configured source,
 * audioconvert, audioresample, a caps filter fixing 8 kHz mono S16LE, and an appsink whose
 * callback hands each buffer to onSamples on the streaming thread, which writes it under m_mutex.
 * Each capture gets an id, and bus errors, end-of-stream and write failures are queued to this
 * object's thread as onEnded(id), which ignores ids of a capture already stopped or replaced.
 * stop() detaches the graph, drains it with end-of-stream unless a write failed, then closes the
 * writer under the mutex and keeps its byte count.
 */
#include "devices/GstGraph.h" // before Qt: see GstGraph.h

#include <gst/app/gstappsink.h>

#include "devices/AudioRecorder.h"

#include <QCoreApplication>

namespace {

// How long stop() lets end-of-stream reach the file before the pipeline is stopped anyway.
constexpr int kStopTimeoutMs = 3000;
// The caps filter fixes what reaches the sink; the convert and resample elements before it adapt
// whatever the device produces to this.
constexpr const char* kCaptureCaps =
    "audio/x-raw,format=S16LE,layout=interleaved,rate=8000,channels=1";

} // namespace

// Pairs the pipeline with its capture id so queued end notices can be matched to the capture that
// sent them.
struct AudioRecorder::Graph {
    GstGraph graph;
    std::uint64_t id = 0;
};

AudioRecorder::AudioRecorder(MediaSource source, QObject* parent)
    : QObject(parent), m_source(std::move(source)) {
    // A program that quits finishes its files first.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { stop(); });
}

AudioRecorder::~AudioRecorder() {
    stop();
}

// While the file is open the writer's own count is current; after a close m_written holds the
// count taken at that stop.
std::uint64_t AudioRecorder::bytesWritten() const {
    std::lock_guard lock(m_mutex);
    return m_writer.isOpen() ? m_writer.bytesOnFile() : m_written;
}

// Stopping first closes any previous capture before the writer is reopened on the new path.
bool AudioRecorder::start(const QString& path) {
    stop();
    m_error.clear();
    m_writeFailed = false;
    if (!EnsureGstreamer(&m_error))
        return false;
    auto graph = std::make_unique<Graph>();
    // Ids start at 1, so m_liveId of 0 never matches a capture.
    graph->id = m_nextId++;
    GstGraph& g = graph->graph;
    const QString device =
        m_source.device.isEmpty() ? QString() : QStringLiteral("（%1）").arg(m_source.device);

    GstElement* mic = g.make(m_source.element.toUtf8().constData());
    GstElement* convert = g.make("audioconvert");
    GstElement* resample = g.make("audioresample");
    GstElement* caps = g.make("capsfilter");
    GstElement* sink = g.make("appsink");
    if (!mic || !convert || !resample || !caps || !sink) {
        m_error = QString::fromUtf8(audio_text::kMicrophoneFailed)
                      .arg(device, QStringLiteral("缺少GStreamer组件 ") + g.missing());
        return false;
    }
    if (m_source.element.endsWith(QLatin1String("testsrc")))
        SetProperty(mic, "is-live", QStringLiteral("true"));
    if (!m_source.device.isEmpty())
        SetProperty(mic, "device", m_source.device);
    for (const auto& [name, value] : m_source.properties)
        SetProperty(mic, name.toUtf8().constData(), value);
    SetCaps(caps, kCaptureCaps);
    // Without clock sync the sink hands each buffer on as soon as it arrives.
    g_object_set(sink, "sync", FALSE, nullptr);
    if (!g.link({mic, convert, resample, caps, sink})) {
        m_error = QString::fromUtf8(audio_text::kMicrophoneFailed)
                      .arg(device, QStringLiteral("不支持8000Hz单声道录音"));
        return false;
    }
    // The microphone is opened before the file is made, so a missing one
    // leaves no empty file behind.
    if (gst_element_set_state(mic, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        const GstFailure f = g.failure();
        m_error = QString::fromUtf8(audio_text::kMicrophoneFailed)
                      .arg(device, f ? f.message : QStringLiteral("设备不存在或无权访问"));
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        // The writer is opened before the sink callbacks are installed, so the first sample always
        // finds it open.
        if (!m_writer.open(path, Format())) {
            m_error = QString::fromUtf8(audio_text::kFileFailed).arg(path, m_writer.errorString());
            return false;
        }
        m_written = 0;
    }
    GstAppSinkCallbacks callbacks{};
    // A captureless lambda, so it converts to the C callback; `self` is the `this` passed below. A
    // missing sample or unmappable buffer is skipped but still returns OK, so the pipeline keeps
    // running.
    callbacks.new_sample = [](GstAppSink* s, gpointer self) {
        GstSample* sample = gst_app_sink_pull_sample(s);
        if (!sample)
            return GST_FLOW_OK;
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            static_cast<AudioRecorder*>(self)->onSamples(reinterpret_cast<const char*>(map.data),
                                                         static_cast<qint64>(map.size));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    const std::uint64_t id = graph->id;
    // The watcher may run off this object's thread; the queued call moves onEnded here, and the
    // captured id lets a late message from an older capture be ignored.
    g.setWatcher([this, id](GstMessage* message) {
        const auto type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_EOS)
            QMetaObject::invokeMethod(
                this, [this, id] { onEnded(id); }, Qt::QueuedConnection);
    });
    m_path = path;
    if (!g.play()) {
        const GstFailure f = g.failure();
        m_error = QString::fromUtf8(audio_text::kMicrophoneFailed)
                      .arg(device, f ? f.message : QStringLiteral("无法开始录音"));
        // Destroying the graph first stops samples before the writer is closed; the created file
        // is closed, not removed.
        graph.reset();
        std::lock_guard lock(m_mutex);
        m_writer.close();
        return false;
    }
    m_liveId = id;
    m_graph = std::move(graph);
    return true;
}

// On the streaming thread.
void AudioRecorder::onSamples(const char* data, qint64 length) {
    std::lock_guard lock(m_mutex);
    if (!m_writer.isOpen() || m_writer.failed())
        return;
    // exchange() lets only the first failed write queue onEnded; m_writeFailed is cleared again
    // only by start().
    if (m_writer.write(data, length) < 0 && !m_writeFailed.exchange(true)) {
        const std::uint64_t id = m_liveId.load();
        QMetaObject::invokeMethod(
            this, [this, id] { onEnded(id); }, Qt::QueuedConnection);
    }
}

// With no capture, the result repeats whether the last start or stop left an error, so a failed
// start makes a later stop() return false.
bool AudioRecorder::stop() {
    if (!m_graph)
        return m_error.isEmpty();
    // Moving the graph out first makes capturing() false and makes any pending onEnded for it
    // return early.
    std::unique_ptr<Graph> graph = std::move(m_graph);
    // End-of-stream carries the last captured samples to the file.
    if (!m_writeFailed)
        graph->graph.finish(kStopTimeoutMs);
    graph->graph.stop();
    std::lock_guard lock(m_mutex);
    const bool ok = m_writer.close();
    m_written = m_writer.bytesOnFile();
    if (!ok && m_error.isEmpty())
        m_error = QString::fromUtf8(audio_text::kWriteFailed).arg(m_writer.errorString(), m_path);
    return ok;
}

void AudioRecorder::onEnded(std::uint64_t id) {
    if (!m_graph || m_graph->id != id)
        return;
    // The failure is read before stop() destroys the graph.
    const GstFailure f = m_graph->graph.failure();
    QString message;
    if (f)
        message = QString::fromUtf8(audio_text::kCaptureFailed).arg(f.message);
    stop();
    // A pipeline failure outranks a write error from stop(); with neither, as on a source that
    // just ran out, the message is empty.
    if (message.isEmpty() && !m_error.isEmpty())
        message = m_error;
    m_error = message;
    emit ended(message);
}
