// Sound recording into a WAV file: 8 kHz mono 16-bit PCM from the
// microphone, captured on GStreamer's streaming thread and written as it
// arrives. Stopping sends end-of-stream through the capture, so the last
// samples are written too, then closes the file with its sizes right. A
// write that fails (a full disk) ends the recording with the file closed on
// what was written, and says so.
#pragma once

#include "devices/CameraSettings.h"
#include "devices/WavWriter.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace audio_text {
inline constexpr const char* kMicrophoneFailed = "无法打开麦克风%1：%2";
inline constexpr const char* kFileFailed = "无法创建录音文件%1：%2";
inline constexpr const char* kWriteFailed =
    "录音文件写入失败（%1），录音已停止。已录下的内容在：%2";
inline constexpr const char* kCaptureFailed = "录音出错：%1";
} // namespace audio_text

class AudioRecorder : public QObject {
    Q_OBJECT
public:
    explicit AudioRecorder(MediaSource source, QObject* parent = nullptr);
    ~AudioRecorder() override; // stops, closing the file

    // The capture format: PCM, 1 channel, 8000 samples a second, 16 bits.
    static WavFormat Format() { return {}; }

    // Records into `path` (replaced). A running recording is stopped and its
    // file closed first. False (and errorString()) when nothing records.
    bool start(const QString& path);
    // Writes every captured sample and closes the file. False when some
    // samples could not be written.
    bool stop();

    bool capturing() const { return m_graph != nullptr; }
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }
    // Sample bytes in the file so far (or at the last stop).
    std::uint64_t bytesWritten() const;

signals:
    // The recording ended on its own: a failed write, a device error, or the
    // source ran out. The file is closed; `message` is empty when nothing failed.
    void ended(const QString& message);

private:
    void onSamples(const char* data, qint64 length);
    void onEnded(std::uint64_t id);
    QString failureText() const;

    MediaSource m_source;
    struct Graph;
    std::unique_ptr<Graph> m_graph;
    std::uint64_t m_nextId = 1;
    QString m_path;
    QString m_error;

    mutable std::mutex m_mutex; // the writer is shared with the streaming thread
    WavWriter m_writer;
    std::uint64_t m_written = 0;
    std::atomic<bool> m_writeFailed{false};
    std::atomic<std::uint64_t> m_liveId{0}; // the running capture, for the streaming thread
};
