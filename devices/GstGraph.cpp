/*
 * Wraps one GStreamer pipeline whose bus is handled synchronously. OnMessage runs on whichever
 * thread posts a message; note records end-of-stream and the first error under m_mutex and wakes
 * m_changed; finish sends end-of-stream and waits on that condition. Elements come from make and
 * are joined by link, which fails on a null element, so a missing factory also shows up there. The
 * constructor calls EnsureGstreamer but does not check its result.
 */
#include "devices/GstGraph.h"

#include <chrono>

bool EnsureGstreamer(QString* error) {
    // The lambda runs once per process because it initialises a function-local static; later calls
    // reuse its result, an empty text for success or the error text for failure.
    static const QString failure = [] {
        GError* err = nullptr;
        if (gst_init_check(nullptr, nullptr, &err))
            return QString();
        QString text = QString::fromUtf8(err ? err->message : "GStreamer");
        if (err)
            g_error_free(err);
        return text;
    }();
    if (error)
        *error = failure;
    return failure.isEmpty();
}

GstGraph::GstGraph() {
    EnsureGstreamer();
    m_pipeline = gst_pipeline_new(nullptr);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, &GstGraph::OnMessage, this, nullptr);
    gst_object_unref(bus);
}

// The sync handler is removed before the pipeline is released, so no streaming thread calls back
// into a destroyed graph.
GstGraph::~GstGraph() {
    stop();
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
}

GstElement* GstGraph::make(const char* factory, const char* name) {
    GstElement* element = gst_element_factory_make(factory, name);
    if (!element) {
        // Only the first missing factory is kept, so missing() names the first gap.
        if (m_missing.isEmpty())
            m_missing = QString::fromUtf8(factory);
        return nullptr;
    }
    gst_bin_add(GST_BIN(m_pipeline), element);
    return element;
}

bool GstGraph::link(std::initializer_list<GstElement*> chain) {
    GstElement* previous = nullptr;
    for (GstElement* e : chain) {
        if (!e)
            return false;
        if (previous && !gst_element_link(previous, e))
            return false;
        previous = e;
    }
    return true;
}

bool GstGraph::play() {
    return gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

bool GstGraph::finish(int timeoutMs) {
    bool ok = false;
    GstState state = GST_STATE_NULL;
    // A zero timeout reads the current state without waiting; end-of-stream is sent only to a
    // pipeline that is playing or paused, since a stopped one would never answer.
    gst_element_get_state(m_pipeline, &state, nullptr, 0);
    if (state == GST_STATE_PLAYING || state == GST_STATE_PAUSED) {
        gst_element_send_event(m_pipeline, gst_event_new_eos());
        std::unique_lock lock(m_mutex);
        // wait_for returns false on timeout, and an error that arrives first also makes the result
        // false even if end-of-stream follows.
        ok = m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return m_eos || m_failure; }) &&
             m_eos && !m_failure;
    }
    stop();
    return ok;
}

void GstGraph::stop() {
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
}

bool GstGraph::ended() const {
    std::lock_guard lock(m_mutex);
    return m_eos;
}

GstFailure GstGraph::failure() const {
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void GstGraph::forgetFailure() {
    std::lock_guard lock(m_mutex);
    m_failure = {};
}

GstBusSyncReply GstGraph::OnMessage(GstBus*, GstMessage* message, gpointer self) {
    auto* graph = static_cast<GstGraph*>(self);
    graph->note(message);
    if (graph->m_watcher)
        graph->m_watcher(message);
    // With GST_BUS_DROP the message is never queued, so the handler releases it itself and nothing
    // reaches a bus poll.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void GstGraph::note(GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        std::lock_guard lock(m_mutex);
        m_eos = true;
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* err = nullptr;
        gst_message_parse_error(message, &err, nullptr);
        std::lock_guard lock(m_mutex);
        // A later error does not replace the first one until forgetFailure clears it.
        if (!m_failure && err) {
            m_failure.domain = err->domain;
            m_failure.code = err->code;
            m_failure.message = QString::fromUtf8(err->message);
            m_failure.element = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message)));
        }
        if (err)
            g_error_free(err);
    } else {
        return;
    }
    m_changed.notify_all();
}

void SetProperty(GstElement* element, const char* name, const QString& value) {
    // A property the element lacks is skipped without an error.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), name))
        gst_util_set_object_arg(G_OBJECT(element), name, value.toUtf8().constData());
}

void SetCaps(GstElement* capsfilter, const char* caps) {
    GstCaps* c = gst_caps_from_string(caps);
    g_object_set(capsfilter, "caps", c, nullptr);
    gst_caps_unref(c);
}
