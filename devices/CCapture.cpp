/*
 * Builds, runs and ends the GStreamer pipeline behind CCapture. startPreview and startRecording
 * both go through build(), which first tears down any pipeline in place. build() then opens the
 * chosen source on its own, checks its frames and links source → tee → preview appsink, plus, when
 * recording, a WMV branch and an optional WMA branch into asfmux and a file. stopRecording
 * finishes the file through teardown and rebuilds the preview. Frames, photos and bus errors
 * arrive on other threads and reach the object's thread by queued calls. m_mutex guards the photo
 * path and the newest frame; atomics carry the flags and the counters.
 */
#include "devices/GstGraph.h" // before Qt: see GstGraph.h

#include <gst/app/gstappsink.h>
#include <gst/video/colorbalance.h>
#include <gst/video/video.h>

#include "devices/CCapture.h"
#include "devices/CameraMedia.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

constexpr int kFinishTimeoutMs = 5000;
constexpr int kVideoBitrate = 2000000;
constexpr int kAudioBitrate = 64000;
constexpr const char* kAudioCaps = "audio/x-raw,rate=16000,channels=1";

// The returned pointer is into a per-thread buffer and holds only until the next call on the same
// thread, so callers use or copy it at once. FrameCaps("image/jpeg") gives
// "image/jpeg,width=…,height=…", built from kFrameWidth and kFrameHeight.
const char* FrameCaps(const char* media) {
    static thread_local QByteArray text;
    text = QByteArray(media) + ",width=" + QByteArray::number(kFrameWidth) +
           ",height=" + QByteArray::number(kFrameHeight);
    return text.constData();
}

// Matches any element whose name ends in "testsrc", such as videotestsrc or audiotestsrc.
bool IsTestSource(const QString& element) {
    return element.endsWith(QLatin1String("testsrc"));
}

// Makes the source element of `source`: its device and properties set, test
// sources running at the pace of a real device.
GstElement* MakeSource(GstGraph& graph, const MediaSource& source) {
    GstElement* e = graph.make(source.element.toUtf8().constData());
    if (!e)
        return nullptr;
    if (IsTestSource(source.element))
        SetProperty(e, "is-live", QStringLiteral("true"));
    if (!source.device.isEmpty())
        SetProperty(e, "device", source.device);
    // Properties from the settings are applied after is-live and device, so a configured property
    // of the same name overrides them.
    for (const auto& [name, value] : source.properties)
        SetProperty(e, name.toUtf8().constData(), value);
    return e;
}

// Opens a source on its own, so a missing or busy device is told before the
// pipeline starts.
bool OpenSource(GstElement* source) {
    // READY is the state in which a device source opens its device, so a missing or busy device
    // fails here, before anything is linked to it.
    return gst_element_set_state(source, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
}

// Whether the opened camera offers 1280 x 720 as raw frames, or only as JPEG.
enum class FrameKind { Raw, Jpeg, None };
// Asks the opened source which caps it offers and tries raw before JPEG, so a camera offering both
// is used raw and needs no jpegdec. Returns None when neither format intersects at the frame size.
FrameKind CameraFrames(GstElement* source) {
    GstPad* pad = gst_element_get_static_pad(source, "src");
    GstCaps* offered = gst_pad_query_caps(pad, nullptr);
    gst_object_unref(pad);
    FrameKind kind = FrameKind::None;
    for (auto [media, k] :
         {std::pair{"video/x-raw", FrameKind::Raw}, std::pair{"image/jpeg", FrameKind::Jpeg}}) {
        GstCaps* wanted = gst_caps_from_string(FrameCaps(media));
        const bool ok = gst_caps_can_intersect(offered, wanted);
        gst_caps_unref(wanted);
        if (ok) {
            kind = k;
            break;
        }
    }
    gst_caps_unref(offered);
    return kind;
}

// The neutral middle of each picture setting the camera offers; false when
// it offers none.
bool CentrePictureSettings(GstElement* source) {
    // Labels are upper-cased and matched as substrings, so "Brightness" or "Contrast Level" both
    // match. The middle uses integer division: min 0 and max 255 give 127.
    if (!GST_IS_COLOR_BALANCE(source))
        return false;
    GstColorBalance* balance = GST_COLOR_BALANCE(source);
    bool any = false;
    for (const GList* l = gst_color_balance_list_channels(balance); l; l = l->next) {
        auto* channel = static_cast<GstColorBalanceChannel*>(l->data);
        const QString label = QString::fromUtf8(channel->label).toUpper();
        for (const char* name : {"BRIGHTNESS", "HUE", "CONTRAST", "SATURATION"})
            if (label.contains(QLatin1String(name))) {
                gst_color_balance_set_value(balance, channel,
                                            (channel->min_value + channel->max_value) / 2);
                any = true;
            }
    }
    return any;
}

// Relaxed ordering is enough: the counters are read only as running totals and order no other
// data.
GstPadProbeReturn CountBuffer(GstPad*, GstPadProbeInfo*, gpointer counter) {
    static_cast<std::atomic<std::uint64_t>*>(counter)->fetch_add(1, std::memory_order_relaxed);
    return GST_PAD_PROBE_OK;
}

// The probe keeps a raw pointer to the counter. The counters are CCapture members, and the
// destructor tears the pipeline down, so the counter outlives the probe.
void Count(GstElement* element, const char* pad, std::atomic<std::uint64_t>& counter) {
    GstPad* p = gst_element_get_static_pad(element, pad);
    gst_pad_add_probe(p, GST_PAD_PROBE_TYPE_BUFFER, &CountBuffer, &counter, nullptr);
    gst_object_unref(p);
}

// Gives the device in full-width parentheses, or nothing when none is configured, so messages
// still read correctly without a device.
QString Describe(const MediaSource& s) {
    return s.device.isEmpty() ? QString() : QStringLiteral("（%1）").arg(s.device);
}

// An invalid configured source gives an empty list. Test sources, autoaudiosrc and sources with a
// fixed device are returned as the single configured entry without asking the system. Any other
// source is matched against the devices the monitor lists for the class: only those whose element
// comes from the configured factory are kept, each a copy of the configured entry with its device
// path and display name filled in. A monitor that fails to start gives an empty list.
QList<MediaSource> ListDevices(const MediaSource& configured, const char* deviceClass,
                               const QString& defaultName) {
    if (!configured.valid())
        return {};
    if (IsTestSource(configured.element) || configured.element == QLatin1String("autoaudiosrc") ||
        !configured.device.isEmpty()) {
        MediaSource s = configured;
        s.name =
            !s.device.isEmpty() ? s.device : QStringLiteral("%1 (%2)").arg(defaultName, s.element);
        return {s};
    }
    QList<MediaSource> found;
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, deviceClass, nullptr);
    if (gst_device_monitor_start(monitor)) {
        GList* devices = gst_device_monitor_get_devices(monitor);
        for (GList* l = devices; l; l = l->next) {
            auto* device = static_cast<GstDevice*>(l->data);
            GstElement* e = gst_device_create_element(device, nullptr);
            if (!e)
                continue;
            GstElementFactory* factory = gst_element_get_factory(e);
            if (factory && configured.element == QLatin1String(gst_plugin_feature_get_name(
                                                     GST_PLUGIN_FEATURE(factory)))) {
                gchar* path = nullptr;
                // Only elements with a "device" property supply a path. The others keep an empty
                // device, so MakeSource leaves that property unset.
                if (g_object_class_find_property(G_OBJECT_GET_CLASS(e), "device"))
                    g_object_get(e, "device", &path, nullptr);
                gchar* name = gst_device_get_display_name(device);
                MediaSource s = configured;
                s.device = QString::fromUtf8(path ? path : "");
                s.name = QString::fromUtf8(name);
                found << s;
                g_free(name);
                g_free(path);
            }
            gst_object_unref(e);
        }
        // The list holds a reference to each device; both are freed together here.
        g_list_free_full(devices, gst_object_unref);
        gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
    return found;
}

} // namespace

// The id tells one pipeline's bus errors from those of its successors. recording decides whether
// teardown finishes the file with end-of-stream or just stops.
struct CCapture::Pipeline {
    GstGraph graph;
    std::uint64_t id = 0;
    MediaSource video;
    bool recording = false;
};

CCapture::CCapture(CameraSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)) {
    // A program that quits finishes its files first.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { stop(); });
}

CCapture::~CCapture() {
    teardown();
}

void CCapture::findDevices() {
    // On failure m_devicesFound stays false, so the next build searches again.
    if (!EnsureGstreamer(&m_error))
        return;
    m_videoDevices = ListDevices(m_settings.video, "Video/Source", QStringLiteral("测试图像"));
    m_audioDevices = ListDevices(m_settings.audio, "Audio/Source", QStringLiteral("测试声音"));
    // When the monitor finds no microphone but one is configured, the configured source is kept as
    // the default device and recording still tries it. Video has no such fallback: an empty camera
    // list makes build fail with kNoCamera.
    if (m_audioDevices.isEmpty() && m_settings.audio.valid()) {
        MediaSource s = m_settings.audio;
        s.name = QStringLiteral("默认音频设备 (%1)").arg(s.element);
        m_audioDevices << s;
    }
    m_devicesFound = true;
}

bool CCapture::startPreview() {
    return build(QString());
}

bool CCapture::startRecording(const QString& path) {
    return build(path);
}

bool CCapture::stopRecording() {
    // Not recording: returns true and leaves any preview untouched.
    if (!m_recording)
        return true;
    teardown();
    const bool ok = m_error.isEmpty();
    // The finishing error is saved because startPreview clears m_error. It is restored afterwards,
    // so it wins over a preview error. When the file finished but the preview failed, m_error
    // holds the preview's reason. Either way the result is false.
    const QString error = m_error;
    const bool restarted = startPreview();
    if (!ok)
        m_error = error;
    return ok && restarted;
}

void CCapture::stop() {
    teardown();
}

void CCapture::teardown() {
    if (!m_pipe)
        return;
    // m_pipe is emptied first, so running() is false and a queued onBusError for this pipeline
    // finds nothing. The pipeline is destroyed when pipe leaves scope.
    std::unique_ptr<Pipeline> pipe = std::move(m_pipe);
    m_error.clear();
    if (pipe->recording) {
        // Waits up to kFinishTimeoutMs (5000 ms) for end-of-stream. The message gives the graph's
        // failure, or "超时" when none was recorded.
        if (!pipe->graph.finish(kFinishTimeoutMs))
            m_error =
                QString::fromUtf8(capture_text::kFinishFailed)
                    .arg(pipe->graph.failure() ? describeFailure(*pipe) : QStringLiteral("超时"));
    } else {
        pipe->graph.stop();
    }
    m_recording = false;
}

bool CCapture::build(const QString& recordPath) {
    // Every early return below leaves m_pipe null; the half-built pipe is destroyed by its
    // unique_ptr.
    teardown();
    m_error.clear();
    m_audioProblem.clear();
    if (!EnsureGstreamer(&m_error))
        return false;
    if (!m_devicesFound)
        findDevices();
    if (m_videoDevices.isEmpty()) {
        m_error = QString::fromUtf8(capture_text::kNoCamera);
        return false;
    }
    // An out-of-range choice falls back to the first device: index 3 with two cameras becomes 0.
    if (m_videoIndex < 0 || m_videoIndex >= m_videoDevices.size())
        m_videoIndex = 0;

    auto pipe = std::make_unique<Pipeline>();
    pipe->id = m_nextId++;
    pipe->video = m_videoDevices[m_videoIndex];
    GstGraph& g = pipe->graph;
    // Returns false so that each failure point can write `return missing();`.
    const auto missing = [&] {
        m_error = QString::fromUtf8(capture_text::kMissingElement).arg(g.missing());
        return false;
    };

    GstElement* source = MakeSource(g, pipe->video);
    if (!source)
        return missing();
    if (!OpenSource(source)) {
        m_error = describeFailure(*pipe);
        return false;
    }
    const bool camera = !IsTestSource(pipe->video.element);
    // Test sources are taken as raw without asking, and only real cameras get their picture
    // settings centred.
    const FrameKind frames = camera ? CameraFrames(source) : FrameKind::Raw;
    if (frames == FrameKind::None) {
        m_error =
            QString::fromUtf8(capture_text::kResolutionRefused).arg(kFrameWidth).arg(kFrameHeight);
        return false;
    }
    m_noAmp = camera && !CentrePictureSettings(source);

    // camera → 1280 x 720 at 15 frames a second → tee
    GstElement* sourceCaps = g.make("capsfilter");
    GstElement* tee = g.make("tee");
    if (!sourceCaps || !tee)
        return missing();
    if (camera) {
        // JPEG frames are decoded. Raw frames pass through identity, so both cases link the same
        // chain.
        SetCaps(sourceCaps, FrameCaps(frames == FrameKind::Jpeg ? "image/jpeg" : "video/x-raw"));
        GstElement* decode = frames == FrameKind::Jpeg ? g.make("jpegdec") : g.make("identity");
        GstElement* rate = g.make("videorate");
        GstElement* rateCaps = g.make("capsfilter");
        if (!decode || !rate || !rateCaps)
            return missing();
        // videorate drops or repeats frames so that 15 frames a second reach the tee whatever the
        // camera delivers.
        SetCaps(rateCaps, "video/x-raw,framerate=15/1");
        if (!g.link({source, sourceCaps, decode, rate, rateCaps, tee}))
            return missing();
    } else {
        // A test source is asked for the frame rate directly, so it needs no videorate.
        SetCaps(sourceCaps, (QByteArray(FrameCaps("video/x-raw")) + ",framerate=15/1").constData());
        if (!g.link({source, sourceCaps, tee}))
            return missing();
    }
    // Counted at the tee's input: every frame from the source, recording or not.
    Count(tee, "sink", m_captured);

    // tee → the window and the photo; a slow window loses frames, never the recording.
    GstElement* previewQueue = g.make("queue");
    GstElement* convert = g.make("videoconvert");
    GstElement* bgr = g.make("capsfilter");
    GstElement* sink = g.make("appsink");
    if (!previewQueue || !convert || !bgr || !sink)
        return missing();
    // leaky 2 drops the oldest buffers, with at most two held and no byte or time limit.
    g_object_set(previewQueue, "leaky", 2, "max-size-buffers", 2u, "max-size-bytes", 0u,
                 "max-size-time", guint64(0), nullptr);
    SetCaps(bgr, "video/x-raw,format=BGR");
    // The appsink keeps one sample and drops older ones. With sync off, it hands each sample on at
    // once instead of holding it to the clock.
    g_object_set(sink, "max-buffers", 1u, "drop", TRUE, "sync", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    // The lambda captures nothing, so it converts to the plain function pointer the C callback
    // struct needs. It runs on a streaming thread.
    callbacks.new_sample = [](GstAppSink* s, gpointer self) {
        GstSample* sample = gst_app_sink_pull_sample(s);
        if (sample) {
            static_cast<CCapture*>(self)->onFrame(sample);
            gst_sample_unref(sample);
        }
        return GST_FLOW_OK;
    };
    // `this` is the callback's user data with no release function, so the pipeline must be gone
    // before the object is; the destructor's teardown sees to that.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    if (!g.link({tee, previewQueue, convert, bgr, sink}))
        return missing();

    if (!recordPath.isEmpty()) {
        // tee → WMV → ASF file; the queue holds three seconds should the encoder fall behind.
        GstElement* queue = g.make("queue");
        GstElement* recConvert = g.make("videoconvert");
        GstElement* i420 = g.make("capsfilter");
        GstElement* encoder = g.make("avenc_wmv2");
        GstElement* single = g.make("identity");
        GstElement* encoded = g.make("queue");
        GstElement* mux = g.make("asfmux");
        GstElement* file = g.make("filesink");
        if (!queue || !recConvert || !i420 || !encoder || !single || !encoded || !mux || !file)
            return missing();
        // The video encoder moves its segment (to keep decoding times
        // positive) while the muxer orders buffers by their raw times: both
        // streams reach it as running time from 0.
        g_object_set(single, "single-segment", TRUE, nullptr);
        // Beyond three seconds of backlog the oldest frames are dropped, so a slow encoder never
        // blocks the tee and the preview.
        g_object_set(queue, "leaky", 2, "max-size-buffers", 0u, "max-size-bytes", 0u,
                     "max-size-time", guint64(3 * GST_SECOND), nullptr);
        SetCaps(i420, "video/x-raw,format=I420");
        g_object_set(encoder, "bitrate", kVideoBitrate, nullptr);
        // The path is made absolute at build time, so a relative path resolves against the current
        // directory as it is now.
        g_object_set(file, "location",
                     QFileInfo(recordPath).absoluteFilePath().toUtf8().constData(), nullptr);
        if (!g.link({tee, queue, recConvert, i420, encoder, single, encoded, mux, file}))
            return missing();
        // Frames reaching the encoder; compared with captured, this shows how many the recording
        // queue dropped.
        Count(encoder, "sink", m_recorded);
        // Without any audio device the recording is silent and audioProblem stays empty.
        if (!m_audioDevices.isEmpty()) {
            if (m_audioIndex < 0 || m_audioIndex >= m_audioDevices.size())
                m_audioIndex = 0;
            GstElement* mic = MakeSource(g, m_audioDevices[m_audioIndex]);
            // A microphone that cannot open is removed from the bin and its failure forgotten, so
            // later reports are not about it. The recording goes on without sound, and
            // audioProblem says so.
            if (!mic || !OpenSource(mic)) {
                m_audioProblem = QString::fromUtf8(capture_text::kAudioBindFailed);
                if (mic) {
                    gst_element_set_state(mic, GST_STATE_NULL);
                    gst_bin_remove(GST_BIN(g.pipeline()), mic);
                }
                g.forgetFailure();
            } else {
                GstElement* aconv = g.make("audioconvert");
                GstElement* resample = g.make("audioresample");
                GstElement* acaps = g.make("capsfilter");
                GstElement* wma = g.make("avenc_wmav2");
                GstElement* asingle = g.make("identity");
                GstElement* aqueue = g.make("queue");
                if (!aconv || !resample || !acaps || !wma || !asingle || !aqueue)
                    return missing();
                // The sound is converted and resampled to 16 kHz mono before WMA encoding.
                SetCaps(acaps, kAudioCaps);
                g_object_set(wma, "bitrate", kAudioBitrate, nullptr);
                g_object_set(asingle, "single-segment", TRUE, nullptr);
                if (!g.link({mic, aconv, resample, acaps, wma, asingle, aqueue, mux}))
                    return missing();
            }
        }
        pipe->recording = true;
    }

    const std::uint64_t id = pipe->id;
    // The id is captured so that an error from a pipeline already replaced is ignored. The queued
    // call runs onBusError on this object's thread.
    g.setWatcher([this, id](GstMessage* message) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
            QMetaObject::invokeMethod(
                this, [this, id] { onBusError(id); }, Qt::QueuedConnection);
    });
    // Reset before play so that counts() describes only this pipeline.
    m_captured = 0;
    m_recorded = 0;
    if (!g.play()) {
        m_error = describeFailure(*pipe);
        return false;
    }
    // The state is set only after play succeeds; a failed build leaves recording() false.
    m_recording = pipe->recording;
    m_recordingPath = m_recording ? recordPath : QString();
    m_pipe = std::move(pipe);
    return true;
}

// With no recorded failure, the pipeline simply could not start. NOT_FOUND and OPEN_READ from the
// filesink are not camera faults: they break out of the switch and end as a generic camera error
// with the failure's message. Negotiation and format errors mean the frame size was refused.
QString CCapture::describeFailure(const Pipeline& pipe) const {
    const GstFailure f = pipe.graph.failure();
    const QString device = Describe(pipe.video);
    if (!f)
        return QString::fromUtf8(capture_text::kCameraFailed).arg(QStringLiteral("无法启动"));
    if (f.domain == GST_RESOURCE_ERROR) {
        switch (f.code) {
        case GST_RESOURCE_ERROR_NOT_FOUND:
        case GST_RESOURCE_ERROR_OPEN_READ:
        case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
            if (f.element.startsWith(QLatin1String("filesink")))
                break;
            return QString::fromUtf8(capture_text::kCameraMissing).arg(device);
        case GST_RESOURCE_ERROR_BUSY:
            return QString::fromUtf8(capture_text::kCameraBusy).arg(device);
        case GST_RESOURCE_ERROR_NO_SPACE_LEFT:
        case GST_RESOURCE_ERROR_WRITE:
        case GST_RESOURCE_ERROR_OPEN_WRITE:
            // Running out of space gets a fixed reason; the other write errors carry the failure's
            // own message. Both also name the recording file.
            return QString::fromUtf8(capture_text::kWriteFailed)
                .arg(f.code == GST_RESOURCE_ERROR_NO_SPACE_LEFT ? QStringLiteral("磁盘空间不足")
                                                                : f.message,
                     m_recordingPath);
        default:
            break;
        }
    }
    if (f.is(GST_CORE_ERROR, GST_CORE_ERROR_NEGOTIATION) ||
        f.is(GST_STREAM_ERROR, GST_STREAM_ERROR_FORMAT))
        return QString::fromUtf8(capture_text::kResolutionRefused)
            .arg(kFrameWidth)
            .arg(kFrameHeight);
    return QString::fromUtf8(capture_text::kCameraFailed).arg(f.message);
}

void CCapture::onBusError(std::uint64_t id) {
    // Ignores errors from a pipeline already torn down or replaced.
    if (!m_pipe || m_pipe->id != id)
        return;
    // The message is taken from the graph's recorded failure before the pipeline is stopped and
    // destroyed. Unlike teardown, it stops without end-of-stream.
    const QString message = describeFailure(*m_pipe);
    m_pipe->graph.stop();
    m_pipe.reset();
    m_recording = false;
    m_error = message;
    emit failed(message);
}

void CCapture::takePhoto(const QString& path) {
    {
        std::lock_guard lock(m_mutex);
        m_photoPath = path;
    }
    m_snapshot = true;
}

QImage CCapture::latestFrame() {
    std::lock_guard lock(m_mutex);
    // Clearing the flag lets the next onFrame queue another frameReady.
    m_framePending = false;
    return m_latest;
}

CaptureCounts CCapture::counts() const {
    return {m_captured.load(), m_recorded.load()};
}

// On a streaming thread.
void CCapture::onFrame(void* data) {
    auto* sample = static_cast<GstSample*>(data);
    GstVideoInfo info;
    // A frame whose caps or buffer cannot be read is skipped; no photo is taken from it and the
    // snapshot stays pending.
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ))
        return;
    const auto* pixels = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    // exchange takes the request exactly once. The BMP is written on this streaming thread from
    // the mapped buffer, before it is unmapped.
    if (m_snapshot.exchange(false)) {
        QString path;
        {
            std::lock_guard lock(m_mutex);
            path = m_photoPath;
        }
        QString error;
        const bool ok = WriteBmp(path, width, height, pixels, stride, &error);
        // path and error are captured by value, so the signal carries them after this frame is
        // gone.
        QMetaObject::invokeMethod(
            this,
            [this, ok, path, error] {
                if (ok)
                    emit photoSaved(path);
                else
                    emit photoFailed(error);
            },
            Qt::QueuedConnection);
    }
    // copy() is needed because a QImage over pixels would dangle once the frame is unmapped.
    QImage image = QImage(pixels, width, height, stride, QImage::Format_BGR888).copy();
    gst_video_frame_unmap(&frame);
    {
        std::lock_guard lock(m_mutex);
        m_latest = std::move(image);
    }
    // A frameReady is queued only when none is unread: three frames before the GUI calls
    // latestFrame give one signal, and latestFrame returns the third.
    if (!m_framePending.exchange(true))
        QMetaObject::invokeMethod(
            this, [this] { emit frameReady(); }, Qt::QueuedConnection);
}
