// The camera: the live picture, the photo and the recording, over one
// GStreamer pipeline at a time. The preview pipeline carries the camera's
// frames to the window (and to the photo); the recording pipeline adds a
// branch that encodes them with the microphone's sound into an ASF file.
// Starting or stopping a recording rebuilds the pipeline, as the camera can
// be opened only once.
//
// Frames and photos are taken on GStreamer's streaming threads and reach the
// object's thread (the GUI thread) by queued calls; the window never waits
// for a frame. Ending a recording sends end-of-stream through the pipeline
// so the muxer writes its header and index, waiting at most a few seconds.
#pragma once

#include "devices/CameraSettings.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace capture_text {
inline constexpr const char* kAudioBindFailed = "绑定音频设备失败!";
inline constexpr const char* kAudioBindCaption = "系统提示";
inline constexpr const char* kResolutionRefused = "视频设备不支持此分辨率：%1*%2";
inline constexpr const char* kNoCamera =
    "未找到摄像头，请确认摄像头已连接并已在camera.conf中设置。";
inline constexpr const char* kCameraMissing = "无法打开摄像头%1：设备不存在或无权访问。";
inline constexpr const char* kCameraBusy = "摄像头%1正被其他程序使用，请先关闭该程序。";
inline constexpr const char* kNoAmp = "Cat't Get Amp!";
inline constexpr const char* kMissingElement = "缺少GStreamer组件：%1，请安装后再试。";
inline constexpr const char* kCameraFailed = "摄像头出错：%1";
inline constexpr const char* kWriteFailed =
    "录像文件写入失败（%1），录像已停止。已写入的内容在：%2";
inline constexpr const char* kFinishFailed = "录像文件未能正常结束：%1";
} // namespace capture_text

// Frames counted on the way: from the camera, and into the video encoder.
struct CaptureCounts {
    std::uint64_t captured = 0;
    std::uint64_t recorded = 0;
};

class CCapture : public QObject {
    Q_OBJECT
public:
    explicit CCapture(CameraSettings settings, QObject* parent = nullptr);
    ~CCapture() override; // finishes a recording and releases the camera

    // The devices of the configured sources, in the order the system lists them.
    void findDevices();
    const QList<MediaSource>& videoDevices() const { return m_videoDevices; }
    const QList<MediaSource>& audioDevices() const { return m_audioDevices; }
    // The devices the next pipeline uses.
    int videoIndex() const { return m_videoIndex; }
    int audioIndex() const { return m_audioIndex; }
    void setVideoIndex(int i) { m_videoIndex = i; }
    void setAudioIndex(int i) { m_audioIndex = i; }

    // The live picture from the chosen camera; a recording in progress is
    // finished first. False (and errorString()) when the camera cannot be used.
    bool startPreview();
    // The picture with a recording into `path`. Without a microphone set up
    // the recording has no sound; when the microphone cannot be opened it
    // goes on without sound and audioProblem() says so.
    bool startRecording(const QString& path);
    // Ends the recording (the file is finished) and goes back to the live
    // picture. False when the file could not be finished properly.
    bool stopRecording();
    // Picture, recording, everything off; a recording is finished first.
    void stop();

    bool running() const { return m_pipe != nullptr; }
    bool recording() const { return m_recording; }
    QString recordingPath() const { return m_recordingPath; }
    QString audioProblem() const { return m_audioProblem; }
    // The camera offers no picture settings (brightness, contrast, ...).
    bool pictureSettingsMissing() const { return m_noAmp; }
    QString errorString() const { return m_error; }

    // The next frame is written to `path` as the photo; photoSaved or
    // photoFailed follow on this object's thread.
    void takePhoto(const QString& path);
    // The newest frame (and a new frameReady for the next one).
    QImage latestFrame();
    CaptureCounts counts() const;

signals:
    void frameReady();
    void photoSaved(const QString& path);
    void photoFailed(const QString& message);
    // The pipeline stopped by itself (a device error, a failed write); a
    // recording in progress has ended. The message says what happened.
    void failed(const QString& message);

private:
    struct Pipeline;
    bool build(const QString& recordPath);
    void teardown();
    void onFrame(void* sample);
    void onBusError(std::uint64_t id);
    QString describeFailure(const Pipeline& pipe) const;

    CameraSettings m_settings;
    QList<MediaSource> m_videoDevices;
    QList<MediaSource> m_audioDevices;
    bool m_devicesFound = false;
    int m_videoIndex = 0;
    int m_audioIndex = 0;

    std::unique_ptr<Pipeline> m_pipe;
    std::uint64_t m_nextId = 1;
    bool m_recording = false;
    QString m_recordingPath;
    QString m_audioProblem;
    QString m_error;
    bool m_noAmp = false;

    // Shared with the streaming threads.
    std::atomic<bool> m_snapshot{false};
    std::atomic<bool> m_framePending{false};
    std::atomic<std::uint64_t> m_captured{0};
    std::atomic<std::uint64_t> m_recorded{0};
    mutable std::mutex m_mutex; // guards the two below
    QString m_photoPath;
    QImage m_latest;
};
