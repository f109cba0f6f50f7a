// The camera window: the live picture, the interviewee's photo for the
// transcript, the video recording with sound and, when a microphone is set
// up, the sound recording. Owned by an editor, created once and then shown
// and hidden; hiding keeps the camera and any recording running, "退出"
// stops them (files finished) and hides the window.
//
// The window reads its controls and calls CCapture and AudioRecorder; it
// never waits for the camera: a photo arrives by signal, or a message says
// it did not come within two seconds.
#pragma once

#include "devices/AudioRecorder.h"
#include "devices/CCapture.h"
#include "devices/CameraMedia.h"
#include "devices/CameraSettings.h"
#include "ui/FramedDialog.h"

#include <QDateTime>
#include <QTimer>

#include <functional>
#include <memory>

namespace Ui {
class CameraForm;
}
class CameraPreview;

namespace camera_text {
inline constexpr const char* kTitle =
    "录像拍照(最小化隐藏，再次点击按钮重新出现，或拖动到窗口任意位置！)";
inline constexpr const char* kReplacePhoto = "您确定替换已有照片吗？";
inline constexpr const char* kPhotoTaken = "相片抓取成功！";
inline constexpr const char* kPhotoMissing = "未能取得照片：摄像头在2秒内没有送来画面。";
inline constexpr const char* kPhotoFailed = "照片保存失败：%1";
inline constexpr const char* kAlreadyRecording = "正在录制中，请先停止！";
inline constexpr const char* kConfirmStop = "确定停止录制吗？";
inline constexpr const char* kStopped = "已停止录制!";
inline constexpr const char* kNoSpace = "磁盘空间不足，无法开始录制。";
inline constexpr const char* kSpaceRanOut = "磁盘空间不足，录制已停止。已录下的内容已保存在：\n%1";
inline constexpr const char* kFolderMissing = "无法创建照片和视频文件夹：%1";
} // namespace camera_text

class CCameraDlg : public FramedDialog {
    Q_OBJECT
public:
    // Below this much free space in the folder nothing starts recording, and
    // a recording in progress is ended while its file can still be finished.
    static constexpr qint64 kMinFreeBytes = 64ll * 1024 * 1024;
    using FreeSpace = std::function<qint64(const QString& folder)>;
    using FolderOpener = std::function<void(const QString& folder)>;

    CCameraDlg(CameraSettings settings, const QString& programDir, QWidget* parent = nullptr);
    ~CCameraDlg() override;

    // The name and ID number the files are named after (the editor's fields).
    void setInterviewee(const Interviewee& who);
    const Interviewee& interviewee() const { return m_who; }
    // Shows the window and starts the camera when it is not running; the
    // first time, the devices are found and chosen.
    void showCamera();

    CCapture& capture() { return m_capture; }
    AudioRecorder* audioRecorder() const { return m_audio.get(); }
    CameraPreview* preview() const;
    QString folder() const { return m_folder; }
    QString photoPath() const { return PhotoPath(m_folder, m_who); }
    QString audioPath() const { return m_audioPath; }

    // Seams for tests: the free space of a folder, and opening the folder.
    void setFreeSpace(FreeSpace f) { m_freeSpace = std::move(f); }
    void setFolderOpener(FolderOpener f) { m_openFolder = std::move(f); }

public slots:
    void takePhoto();
    void startRecording();
    void stopRecording();
    void viewFolder();
    // "退出" and the close button: everything stops, the window hides.
    void exitCamera();
    // "关闭摄像头": everything stops, the window stays.
    void closeCamera();
    // "打开摄像头": the picture from the devices chosen in the lists.
    void openCamera();
    void startAudio();
    void stopAudio();

signals:
    // A new photo was saved to `path`; the editor shows it and keeps it.
    void photoTaken(const QString& path);

protected:
    void reject() override;

private:
    void chooseDevices();
    bool ensureFolder();
    void showFrame();
    void onPhotoSaved(const QString& path);
    void onPhotoFailed(const QString& message);
    void onCameraFailed(const QString& message);
    void onAudioEnded(const QString& message);
    void tick();
    bool enoughSpace() const;
    void showPhoto();
    void updateButtons();
    void stopEverything();

    std::unique_ptr<Ui::CameraForm> m_ui;
    CameraSettings m_settings;
    QString m_folder;
    Interviewee m_who;
    CCapture m_capture;
    std::unique_ptr<AudioRecorder> m_audio;
    QString m_audioPath;
    bool m_devicesChosen = false;
    bool m_awaitingPhoto = false;
    QTimer m_photoTimer;
    QTimer m_tick;
    QDateTime m_recordStart;
    FreeSpace m_freeSpace;
    FolderOpener m_openFolder;
};
