// A GStreamer pipeline owned by one object: elements made by name and added,
// the bus watched from the streaming threads, the first error kept, and a
// bounded end: end-of-stream sent into the sources and awaited, so muxers
// and writers finish their files, then the pipeline is set to NULL. Include
// this header before any Qt header (GLib and Qt both use the word "signals").
#pragma once

#include <gst/gst.h>

#include <QString>

#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>

// Initialises GStreamer once for the process; false when it cannot start.
bool EnsureGstreamer(QString* error = nullptr);

struct GstFailure {
    GQuark domain = 0;
    int code = 0;
    QString message; // GStreamer's own text
    QString element; // the element that reported it
    explicit operator bool() const { return domain != 0; }
    bool is(GQuark d, int c) const { return domain == d && code == c; }
};

class GstGraph {
public:
    // Called on a streaming thread for every bus message, after the graph
    // has noted errors and end-of-stream.
    using Watcher = std::function<void(GstMessage*)>;

    GstGraph();
    ~GstGraph(); // stops the pipeline
    GstGraph(const GstGraph&) = delete;
    GstGraph& operator=(const GstGraph&) = delete;

    GstElement* pipeline() const { return m_pipeline; }
    void setWatcher(Watcher watcher) { m_watcher = std::move(watcher); }

    // Makes an element of the named factory and adds it to the pipeline;
    // nullptr (and `missing` holds the name) when it is not installed.
    GstElement* make(const char* factory, const char* name = nullptr);
    // Links each element to the next; false at the first pair that fails.
    bool link(std::initializer_list<GstElement*> chain);
    QString missing() const { return m_missing; }

    // Sets the pipeline playing; false when that failed at once.
    bool play();
    // End-of-stream into every source, awaited for at most `timeoutMs`, then
    // the pipeline is stopped. False when an error came first or time ran out.
    bool finish(int timeoutMs);
    void stop();

    bool ended() const;
    GstFailure failure() const;
    // Forgets an error the caller dealt with (a microphone left out).
    void forgetFailure();

private:
    static GstBusSyncReply OnMessage(GstBus* bus, GstMessage* message, gpointer self);
    void note(GstMessage* message);

    GstElement* m_pipeline = nullptr;
    Watcher m_watcher;
    QString m_missing;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_eos = false;
    GstFailure m_failure;
};

// Sets a property from its text, as gst-launch would ("true", "2", "hw:1").
void SetProperty(GstElement* element, const char* name, const QString& value);
// Sets one caps filter's caps from their text form.
void SetCaps(GstElement* capsfilter, const char* caps);
