// The camera window on GStreamer's test sources: what it shows, the photo,
// the video and sound recordings with their questions and messages, a disk
// that fills up, and a missing camera. Recordings are checked with
// gst-discoverer-1.0.
#include "app/Clock.h"
#include "devices/CCameraDlg.h"
#include "devices/CameraPreview.h"
#include "support/MediaCheck.h"
#include "ui/Prompt.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Builds settings on GStreamer's test sources. With `microphone` false the audio element stays
// unset, and that is how a dialog without sound is produced.
CameraSettings TestSources(bool microphone) {
    CameraSettings s;
    s.video.element = QStringLiteral("videotestsrc");
    if (microphone)
        s.audio.element = QStringLiteral("audiotestsrc");
    return s;
}

class CameraDialog : public ::testing::Test {
protected:
    // Installs the fixture's scripted prompt and fixed clock before any dialog exists, so every
    // question the dialog asks is recorded and every name or stamp it makes uses the fixed time.
    CameraDialog() {
        InstallPrompt(&prompt);
        InstallClock(&clock);
    }
    // Uninstalls both again. Each test's dialog is a local of the test body, so it is destroyed
    // before this destructor runs and never outlives the prompt or clock it used.
    ~CameraDialog() override {
        InstallPrompt(nullptr);
        InstallClock(nullptr);
    }
    // Interviewee details are set before showCamera so that the first photo or recording can
    // already be named after them.
    std::unique_ptr<CCameraDlg> open(bool microphone = true) {
        auto dlg = std::make_unique<CCameraDlg>(TestSources(microphone), dir.path());
        dlg->setInterviewee({QStringLiteral("张三"), QStringLiteral("370202199001011234")});
        dlg->showCamera();
        return dlg;
    }
    // Looks a widget up by object name. A missing widget gives a non-fatal failure that names it,
    // and the null pointer is still returned.
    template <typename T> static T* child(CCameraDlg& dlg, const char* name) {
        T* w = dlg.findChild<T*>(QString::fromUtf8(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Polls for up to 10 s until the preview holds a decoded frame. Photos and recordings are only
    // tried after this, since they need a running picture.
    void waitForPicture(CCameraDlg& dlg) {
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.preview()->frame().isNull(), 10000);
    }

    // Photos and recordings land in the media subfolder of this directory, which is removed after
    // each test.
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    // Every file name, stamp and title below is derived from this fixed time, and clock.advance
    // moves it forward.
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
};

TEST_F(CameraDialog, ShowsThePictureAndOffersSoundRecordingOnlyWithAMicrophone) {
    // Runs once without and once with a microphone. SCOPED_TRACE labels any failure with the case.
    for (bool microphone : {false, true}) {
        SCOPED_TRACE(microphone);
        auto dlg = open(microphone);
        EXPECT_EQ(dlg->titleText(), camera_text::kTitle);
        // Opening must ask nothing. If a prompt appears, its joined texts are printed to show
        // which message came up.
        EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join('|').toStdString();
        waitForPicture(*dlg);
        EXPECT_EQ(dlg->preview()->frame().size(), QSize(kFrameWidth, kFrameHeight));
        // The sound buttons are shown only when the settings name an audio element.
        EXPECT_EQ(child<QPushButton>(*dlg, "startAudioButton")->isVisible(), microphone);
        EXPECT_EQ(child<QPushButton>(*dlg, "stopAudioButton")->isVisible(), microphone);
        EXPECT_EQ(child<QComboBox>(*dlg, "videoDevices")->currentText(), "测试图像 (videotestsrc)");
        // The audio device list holds exactly one entry for the test source, and none without a
        // microphone.
        EXPECT_EQ(child<QComboBox>(*dlg, "audioDevices")->count(), microphone ? 1 : 0);
        EXPECT_TRUE(child<QToolButton>(*dlg, "recordButton")->isEnabled());
        EXPECT_FALSE(child<QToolButton>(*dlg, "stopButton")->isEnabled());
        EXPECT_EQ(child<QToolButton>(*dlg, "photoButton")->toolTip(), "拍照到笔录界面");
    }
}

TEST_F(CameraDialog, APhotoIsSavedShownAndHandedOnAndASecondOneAsksFirst) {
    auto dlg = open();
    waitForPicture(*dlg);
    // Counts photoTaken emissions. The first argument of each emission is the saved file's path.
    QSignalSpy taken(dlg.get(), &CCameraDlg::photoTaken);
    child<QToolButton>(*dlg, "photoButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(taken.size(), 1, 10000);
    // A photo is named only by ID number and name, with no time, so a second photo maps to the
    // same path. This is why the replace question exists.
    const QString path = dir.path() + "/视频照片/370202199001011234(张三).bmp";
    EXPECT_EQ(taken.at(0).at(0).toString(), path);
    EXPECT_EQ(prompt.texts(), QStringList{camera_text::kPhotoTaken});
    EXPECT_EQ(QImage(path).size(), QSize(kFrameWidth, kFrameHeight));
    EXPECT_FALSE(child<QLabel>(*dlg, "photo")->pixmap().isNull());
    // The picture shown after a photo carries the name and time; the photo does not.
    EXPECT_EQ(dlg->preview()->stamp(), "张三 2024/03/05-14:07:09");

    // Clears the recorded texts so that each step below checks only its own messages.
    prompt.clear();
    // Snapshot of the first photo's bytes, used to prove that a cancelled replacement leaves the
    // file untouched.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The queued Cancel answers the replace question that the next takePhoto asks.
    prompt.queueAnswer(Prompt::Answer::Cancel);
    dlg->takePhoto();
    EXPECT_EQ(prompt.texts(), QStringList{camera_text::kReplacePhoto});
    QTest::qWait(300); // a frame or more: nothing may be taken after Cancel
    EXPECT_EQ(taken.size(), 1);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);

    prompt.clear();
    dlg->takePhoto(); // OK replaces it
    // With nothing queued, the prompt's answer lets the replacement go ahead, which the second
    // emission confirms.
    QTRY_COMPARE_WITH_TIMEOUT(taken.size(), 2, 10000);
    EXPECT_EQ(prompt.texts(), (QStringList{camera_text::kReplacePhoto, camera_text::kPhotoTaken}));
}

TEST_F(CameraDialog, ARecordingWithSoundIsNamedStampedAndStoppedOnlyAfterTheQuestion) {
    auto dlg = open();
    waitForPicture(*dlg);
    dlg->stopRecording(); // nothing recorded: no question
    EXPECT_TRUE(prompt.texts().isEmpty());

    // Clicking the button must start recording at once. On failure, the prompt texts show the
    // reason given.
    child<QToolButton>(*dlg, "recordButton")->click();
    ASSERT_TRUE(dlg->capture().recording()) << prompt.texts().join('|').toStdString();
    // A recording's name adds the start time as fourteen digits with no separators, so each
    // recording gets its own file.
    const QString path = dir.path() + "/视频照片/370202199001011234(张三20240305140709).asf";
    EXPECT_EQ(dlg->capture().recordingPath(), path);
    EXPECT_EQ(dlg->preview()->recordingTop(), "张三 2024-03-05 14:07:09");
    EXPECT_EQ(dlg->preview()->recordingBottom(), "●录制 0H:0M:0S");
    // Moves the clock by 3661 s = 1 h + 1 min + 1 s. The overlay must pick this up from the clock
    // within 3 s and show 1H:1M:1S.
    clock.advance(3661);
    QTRY_COMPARE_WITH_TIMEOUT(dlg->preview()->recordingBottom(), QString("●录制 1H:1M:1S"), 3000);

    // A second start while recording only warns and leaves the running recording alone.
    dlg->startRecording();
    EXPECT_EQ(prompt.texts(), QStringList{camera_text::kAlreadyRecording});
    // Waits for two seconds' worth of recorded frames, so that the duration check on the file
    // below has enough material.
    QTRY_VERIFY_WITH_TIMEOUT(dlg->capture().counts().recorded >= 2 * kFramesPerSecond, 20000);

    prompt.clear();
    // Cancel on the stop question must leave the capture running.
    prompt.queueAnswer(Prompt::Answer::Cancel);
    child<QToolButton>(*dlg, "stopButton")->click();
    EXPECT_TRUE(dlg->capture().recording()) << "Cancel keeps recording";
    prompt.clear();
    // With nothing queued, the stop question is answered so that stopping goes ahead. The question
    // is followed by the stopped message, and the overlay title is cleared.
    child<QToolButton>(*dlg, "stopButton")->click();
    EXPECT_EQ(prompt.texts(), (QStringList{camera_text::kConfirmStop, camera_text::kStopped}));
    EXPECT_FALSE(dlg->capture().recording());
    EXPECT_TRUE(dlg->preview()->recordingTop().isEmpty());

    // gst-discoverer must read the finished file as one video and one audio stream lasting over
    // 1.5 s, against about 2 s recorded.
    const MediaInfo info = Discover(path);
    ASSERT_TRUE(info.read) << info.output.toStdString();
    EXPECT_EQ(info.videoStreams, 1);
    EXPECT_EQ(info.audioStreams, 1);
    EXPECT_GT(info.seconds, 1.5);
}

TEST_F(CameraDialog, AFillingDiskEndsTheRecordingsAndKeepsThemPlayable) {
    auto dlg = open();
    // Free space is reported through this local, captured by reference, so that changing it later
    // is seen by the dialog's checks. It starts at 10 GiB.
    qint64 free = 10ll << 30;
    dlg->setFreeSpace([&](const QString&) { return free; });
    waitForPicture(*dlg);
    dlg->startRecording();
    dlg->startAudio();
    ASSERT_TRUE(dlg->capture().recording());
    ASSERT_TRUE(dlg->audioRecorder()->capturing());
    const QString video = dlg->capture().recordingPath();
    const QString sound = dlg->audioPath();
    QTRY_VERIFY_WITH_TIMEOUT(dlg->capture().counts().recorded >= kFramesPerSecond, 20000);

    // One byte below the dialog's minimum must stop both the video and the sound recording within
    // 5 s.
    free = CCameraDlg::kMinFreeBytes - 1;
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->capture().recording(), 5000);
    EXPECT_FALSE(dlg->audioRecorder()->capturing());
    // The message lists the video path, then the sound path, separated by a newline.
    EXPECT_EQ(prompt.lastText(),
              QString::fromUtf8(camera_text::kSpaceRanOut).arg(video + "\n" + sound));
    const MediaInfo info = Discover(video);
    EXPECT_TRUE(info.read) << info.output.toStdString();
    EXPECT_GT(info.seconds, 0.5);
    const MediaInfo wav = Discover(sound);
    EXPECT_TRUE(wav.read) << wav.output.toStdString();

    prompt.clear();
    dlg->startRecording(); // too little space: nothing starts
    EXPECT_EQ(prompt.texts(), QStringList{camera_text::kNoSpace});
    EXPECT_FALSE(dlg->capture().recording());
}

TEST_F(CameraDialog, SoundRecordingStopsByItsButtonAndWithTheCamera) {
    auto dlg = open();
    // The start button begins a sound-only recording, without video.
    child<QPushButton>(*dlg, "startAudioButton")->click();
    ASSERT_TRUE(dlg->audioRecorder()->capturing()) << prompt.texts().join('|').toStdString();
    EXPECT_EQ(dlg->audioPath(),
              dir.path() + "/视频照片/370202199001011234(张三20240305140709).wav");
    EXPECT_FALSE(child<QPushButton>(*dlg, "startAudioButton")->isEnabled());
    // Waits for at least 8000 bytes of sound to be written, so the file holds real samples before
    // it is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(dlg->audioRecorder()->bytesWritten() >= 8000, 10000);
    child<QPushButton>(*dlg, "stopAudioButton")->click();
    EXPECT_FALSE(dlg->audioRecorder()->capturing());
    EXPECT_TRUE(child<QPushButton>(*dlg, "startAudioButton")->isEnabled());
    EXPECT_TRUE(Discover(dlg->audioPath()).read);

    // Moves the clock on so the next sound file gets a new start time in its name. Without this it
    // would reuse the first .wav file's path.
    clock.advance(10);
    dlg->startAudio();
    dlg->startRecording();
    ASSERT_TRUE(dlg->audioRecorder()->capturing());
    const QString sound = dlg->audioPath();
    const QString video = dlg->capture().recordingPath();
    QTRY_VERIFY_WITH_TIMEOUT(dlg->capture().counts().recorded >= kFramesPerSecond, 20000);
    child<QPushButton>(*dlg, "exitButton")->click(); // "退出": everything stops, the window hides
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->audioRecorder()->capturing());
    EXPECT_FALSE(dlg->capture().running());
    EXPECT_TRUE(Discover(sound).read);
    EXPECT_TRUE(Discover(video).read);

    dlg->showCamera(); // the editor's button brings it back with the picture
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->capture().running());
}

TEST_F(CameraDialog, AMissingCameraIsReported) {
    CameraSettings s = TestSources(false);
    // Points the camera at a V4L2 device node that is expected not to exist, so that opening
    // fails.
    s.video = {QStringLiteral("v4l2src"), QStringLiteral("/dev/video99"), {}, {}};
    CCameraDlg dlg(s, dir.path());
    dlg.showCamera();
    // The missing-camera message carries the device in full-width parentheses, and the capture
    // never starts.
    EXPECT_EQ(prompt.texts(),
              QStringList{QString::fromUtf8(capture_text::kCameraMissing).arg("（/dev/video99）")});
    EXPECT_FALSE(dlg.capture().running());
    QString opened;
    // Replaces opening the folder with capturing the path, so the view button can be checked
    // without a file manager.
    dlg.setFolderOpener([&](const QString& f) { opened = f; });
    dlg.findChild<QPushButton*>("viewButton")->click();
    EXPECT_EQ(opened, dir.path() + "/视频照片");
}

} // namespace
