// The camera and the sound recorder on GStreamer's test sources: the live
// picture, the photo, an ASF recording with sound that plays back at the
// right length, WAV files whose header matches the samples, and the errors
// of missing sources and failed writes. Recordings are checked with
// gst-discoverer-1.0.
#include "devices/AudioRecorder.h"
#include "devices/CCapture.h"
#include "devices/CameraMedia.h"
#include "support/MediaCheck.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Sets up test sources for video and, unless microphone is false, for sound. With no audio
// element, the recording has no sound stream.
CameraSettings TestSources(bool microphone = true) {
    CameraSettings s;
    s.video.element = QStringLiteral("videotestsrc");
    if (microphone)
        s.audio.element = QStringLiteral("audiotestsrc");
    return s;
}

// A file that cannot be read gives an empty array, which then fails the size checks.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the little-endian 32-bit value at byte offset at. ExpectWavDescribes checks the file size
// before reading any field.
std::uint32_t U32At(const QByteArray& b, int at) {
    return qFromLittleEndian<std::uint32_t>(b.constData() + at);
}

// Records until `frames` frames went into the encoder.
void RecordFrames(CCapture& camera, std::uint64_t frames) {
    // Polls counts().recorded for up to 30 seconds. Since kFramesPerSecond frames make one second,
    // 5 * kFramesPerSecond frames are about five seconds of video.
    QTRY_VERIFY_WITH_TIMEOUT(camera.counts().recorded >= frames, 30000);
}

TEST(Camera, PreviewDeliversFramesAndThePhotoIsAFullSizeBmp) {
    QTemporaryDir dir;
    CCapture camera(TestSources());
    // With only the test source configured, exactly one video device is listed.
    camera.findDevices();
    ASSERT_EQ(camera.videoDevices().size(), 1);
    EXPECT_EQ(camera.videoDevices()[0].name, "测试图像 (videotestsrc)");
    ASSERT_TRUE(camera.startPreview()) << camera.errorString().toStdString();
    QSignalSpy frames(&camera, &CCapture::frameReady);
    // Waits up to 10 seconds for the first frame.
    ASSERT_TRUE(frames.wait(10000));
    EXPECT_EQ(camera.latestFrame().size(), QSize(kFrameWidth, kFrameHeight));

    QSignalSpy saved(&camera, &CCapture::photoSaved);
    const QString path = dir.filePath("photo.bmp");
    camera.takePhoto(path);
    ASSERT_TRUE(saved.wait(10000));
    EXPECT_EQ(saved.at(0).at(0).toString(), path);
    const QByteArray bmp = ReadAll(path);
    // The photo must be exactly the 54 bytes compared with BmpHeader plus three bytes for each
    // pixel of the full frame.
    ASSERT_EQ(bmp.size(), 54 + kFrameWidth * kFrameHeight * 3);
    EXPECT_EQ(bmp.left(54), BmpHeader(kFrameWidth, kFrameHeight));
    EXPECT_EQ(QImage(path).size(), QSize(kFrameWidth, kFrameHeight));
    camera.stop();
    EXPECT_FALSE(camera.running());
}

TEST(Camera, AFiveSecondRecordingPlaysBackAsAsfWithVideoAndSound) {
    QTemporaryDir dir;
    CCapture camera(TestSources());
    ASSERT_TRUE(camera.startPreview()) << camera.errorString().toStdString();
    const QString path = dir.filePath("370202199001011234(张三20240305140709).asf");
    // A path with Chinese characters and parentheses in the file name.
    ASSERT_TRUE(camera.startRecording(path)) << camera.errorString().toStdString();
    EXPECT_TRUE(camera.recording());
    EXPECT_TRUE(camera.audioProblem().isEmpty());
    RecordFrames(camera, 5 * kFramesPerSecond);
    ASSERT_TRUE(camera.stopRecording()) << camera.errorString().toStdString();
    EXPECT_FALSE(camera.recording());
    // Stopping the recording leaves the preview running.
    EXPECT_TRUE(camera.running()) << "the live picture goes on";

    const MediaInfo info = Discover(path);
    ASSERT_TRUE(info.read) << info.output.toStdString();
    EXPECT_EQ(info.container, "Advanced Streaming Format (ASF)");
    EXPECT_EQ(info.videoStreams, 1);
    EXPECT_EQ(info.audioStreams, 1);
    EXPECT_EQ(info.width, kFrameWidth);
    EXPECT_EQ(info.height, kFrameHeight);
    // The played-back length must be within 0.7 seconds of the five seconds recorded.
    EXPECT_NEAR(info.seconds, 5.0, 0.7) << info.output.toStdString();
}

TEST(Camera, ClosingTheCameraWhileRecordingFinishesAPlayableFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("closed.asf");
    {
        CCapture camera(TestSources(false));
        ASSERT_TRUE(camera.startRecording(path)) << camera.errorString().toStdString();
        RecordFrames(camera, 2 * kFramesPerSecond);
    } // the window, the editor or the program went away
    // Destroying the camera mid-recording must still finish the file, so it opens and holds more
    // than 1.5 of the two recorded seconds.
    const MediaInfo info = Discover(path);
    ASSERT_TRUE(info.read) << info.output.toStdString();
    EXPECT_EQ(info.videoStreams, 1);
    EXPECT_EQ(info.audioStreams, 0) << "no microphone set up";
    EXPECT_GT(info.seconds, 1.5);
}

TEST(Camera, MissingSourcesAreReported) {
    CameraSettings missingCamera = TestSources();
    // A video device that does not exist. The preview fails with the camera-missing text, which
    // names the device in full-width parentheses.
    missingCamera.video = {QStringLiteral("v4l2src"), QStringLiteral("/dev/video99"), {}, {}};
    CCapture camera(missingCamera);
    EXPECT_FALSE(camera.startPreview());
    EXPECT_EQ(camera.errorString(),
              QString::fromUtf8(capture_text::kCameraMissing).arg("（/dev/video99）"));
    EXPECT_FALSE(camera.running());

    // A microphone that cannot be opened: the recording goes on without sound.
    QTemporaryDir dir;
    CameraSettings missingMic = TestSources();
    missingMic.audio = {QStringLiteral("alsasrc"), QStringLiteral("hw:99"), {}, {}};
    CCapture soundless(missingMic);
    const QString path = dir.filePath("soundless.asf");
    ASSERT_TRUE(soundless.startRecording(path)) << soundless.errorString().toStdString();
    // The microphone failure is reported through audioProblem, while startRecording still
    // succeeds.
    EXPECT_EQ(soundless.audioProblem(), capture_text::kAudioBindFailed);
    RecordFrames(soundless, kFramesPerSecond);
    ASSERT_TRUE(soundless.stopRecording());
    const MediaInfo info = Discover(path);
    EXPECT_EQ(info.videoStreams, 1) << info.output.toStdString();
    EXPECT_EQ(info.audioStreams, 0);

    // No camera at all.
    CameraSettings none;
    // Settings with no video source give the no-camera text.
    CCapture nothing(none);
    EXPECT_FALSE(nothing.startPreview());
    EXPECT_EQ(nothing.errorString(), capture_text::kNoCamera);
}

TEST(Camera, AFailedWriteStopsTheRecordingAndSaysSo) {
    CCapture camera(TestSources(false));
    QSignalSpy failed(&camera, &CCapture::failed);
    // /dev/full opens, but every write fails for lack of space. So the start succeeds and the
    // failure arrives later as the failed signal, within 20 seconds.
    ASSERT_TRUE(camera.startRecording(QStringLiteral("/dev/full")));
    ASSERT_TRUE(failed.wait(20000));
    EXPECT_TRUE(failed.at(0).at(0).toString().startsWith("录像文件写入失败（磁盘空间不足）"))
        << failed.at(0).at(0).toString().toStdString();
    EXPECT_FALSE(camera.recording());
    // A write failure stops the live picture as well as the recording.
    EXPECT_FALSE(camera.running());
}

// --- sound recording ---

MediaSource TestMicrophone(std::vector<std::pair<QString, QString>> properties = {}) {
    return {QStringLiteral("audiotestsrc"), {}, {}, std::move(properties)};
}

void ExpectWavDescribes(const QString& path, std::uint32_t dataBytes) {
    const QByteArray file = ReadAll(path);
    // The file must be a 56-byte header plus the data, plus one pad byte when dataBytes is odd.
    // The RIFF size is the file size less 8: for example, 2646 data bytes give a 2702-byte file
    // with 2694 at offset 4.
    ASSERT_EQ(file.size(), 56 + static_cast<int>(dataBytes + dataBytes % 2));
    EXPECT_EQ(file.left(4), "RIFF");
    EXPECT_EQ(U32At(file, 4), 48 + dataBytes + dataBytes % 2);
    EXPECT_EQ(file.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32At(file, 16), 16u);
    // The format block and the fact chunk are compared byte for byte.
    EXPECT_EQ(file.mid(20, 16).toHex(), "01000100401f0000803e000002001000");
    EXPECT_EQ(file.mid(36, 8), QByteArray("fact\x04\0\0\0", 8));
    EXPECT_EQ(U32At(file, 44), 0u);
    EXPECT_EQ(file.mid(48, 4), "data");
    EXPECT_EQ(U32At(file, 52), dataBytes);
}

TEST(SoundRecording, ARecordingThatEndsAfterAnOddNumberOfSamplesKeepsThemAll) {
    QTemporaryDir dir;
    // 3 buffers of 441 samples: 1323 samples, an odd number.
    AudioRecorder recorder(TestMicrophone({{"num-buffers", "3"}, {"samplesperbuffer", "441"}}));
    // With num-buffers set, the source ends by itself, and ended fires with an empty message.
    QSignalSpy ended(&recorder, &AudioRecorder::ended);
    const QString path = dir.filePath("odd.wav");
    ASSERT_TRUE(recorder.start(path)) << recorder.errorString().toStdString();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(ended.at(0).at(0).toString(), QString());
    EXPECT_FALSE(recorder.capturing());
    // 1323 samples of two bytes each make 2646 data bytes.
    ExpectWavDescribes(path, 1323 * 2);
    const MediaInfo info = Discover(path);
    ASSERT_TRUE(info.read) << info.output.toStdString();
    EXPECT_EQ(info.sampleRate, 8000);
    EXPECT_EQ(info.channels, 1);
    // 1323 samples at 8000 per second last about 0.165 seconds.
    EXPECT_NEAR(info.seconds, 1323 / 8000.0, 0.01);
}

TEST(SoundRecording, StopWritesTheLastSamplesAndASecondStartClosesTheFirstFile) {
    QTemporaryDir dir;
    AudioRecorder recorder(TestMicrophone());
    const QString first = dir.filePath("first.wav");
    const QString second = dir.filePath("second.wav");
    ASSERT_TRUE(recorder.start(first)) << recorder.errorString().toStdString();
    // At 8000 two-byte samples per second, 16000 bytes is about one second of sound.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.bytesWritten() >= 16000, 10000);
    // Restarting with a new path closes the first file, whose header must then match its size.
    ASSERT_TRUE(recorder.start(second)); // the first file is closed on the way
    const std::uint32_t firstBytes = static_cast<std::uint32_t>(ReadAll(first).size() - 56);
    ExpectWavDescribes(first, firstBytes);
    EXPECT_EQ(firstBytes % 2, 0u);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.bytesWritten() > 0, 10000);
    ASSERT_TRUE(recorder.stop());
    // bytesWritten counts the current file, as the second file's header check relies on.
    const std::uint32_t secondBytes = static_cast<std::uint32_t>(recorder.bytesWritten());
    ExpectWavDescribes(second, secondBytes);
    // Written as it arrives: nothing is held back in blocks of 2000 bytes.
    const MediaInfo info = Discover(first);
    // The first file's length in seconds is its data bytes divided by 16000.
    EXPECT_NEAR(info.seconds, firstBytes / 16000.0, 0.01) << info.output.toStdString();
}

TEST(SoundRecording, AMissingMicrophoneIsReportedAndLeavesNoFile) {
    QTemporaryDir dir;
    AudioRecorder recorder({QStringLiteral("alsasrc"), QStringLiteral("hw:99"), {}, {}});
    const QString path = dir.filePath("none.wav");
    // An ALSA device that cannot be opened makes start fail before any file is created.
    EXPECT_FALSE(recorder.start(path));
    EXPECT_TRUE(recorder.errorString().startsWith("无法打开麦克风（hw:99）："))
        << recorder.errorString().toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(recorder.capturing());
}

TEST(SoundRecording, AFileThatCannotBeWrittenIsReported) {
    // /dev/full refuses the header at once; a full disk later on is the
    // WAV writer's test with a device that fills up.
    AudioRecorder recorder(TestMicrophone());
    // The header write fails at once, so start returns false and the recorder is not capturing.
    EXPECT_FALSE(recorder.start(QStringLiteral("/dev/full")));
    EXPECT_TRUE(recorder.errorString().startsWith("无法创建录音文件/dev/full："))
        << recorder.errorString().toStdString();
    EXPECT_FALSE(recorder.capturing());
}

} // namespace
