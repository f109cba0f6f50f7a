// The camera's files and texts without a device: the WAV writer's bytes, the
// photo's BMP layout, file names, the installation setting and the device
// chosen at opening.
#include "devices/CameraMedia.h"
#include "devices/CameraSettings.h"
#include "devices/WavWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Returns the whole file, or an empty array when the file cannot be opened.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads an unaligned little-endian 32-bit value at byte offset `at`, as the WAV and BMP headers
// store them.
std::uint32_t U32At(const QByteArray& b, int at) {
    return qFromLittleEndian<std::uint32_t>(b.constData() + at);
}

// The exact header of a PCM 8 kHz mono 16-bit file holding `data` sample bytes.
QByteArray ExpectedWavHeader(std::uint32_t data) {
    // The 56-byte header consists of RIFF (12 bytes), fmt (8 + 16), fact (8 + 4) and the data
    // chunk head (8). The RIFF size excludes its first 8 bytes, giving 48 + data, plus one pad
    // byte when data is odd: for 3 bytes it is 48 + 3 + 1 = 52.
    const std::uint32_t pad = data % 2;
    QByteArray h;
    const auto u32 = [&](std::uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        h.append(b, 4);
    };
    const auto u16 = [&](std::uint16_t v) {
        char b[2];
        qToLittleEndian(v, b);
        h.append(b, 2);
    };
    h.append("RIFF");
    u32(48 + data + pad);
    h.append("WAVEfmt ");
    u32(16);
    u16(1);     // PCM
    u16(1);     // one channel
    u32(8000);  // samples a second
    u32(16000); // bytes a second
    u16(2);     // block alignment
    u16(16);    // bits per sample
    h.append("fact");
    // The fact chunk holds one 32-bit value, which is zero in a closed file.
    u32(4);
    u32(0);
    h.append("data");
    u32(data);
    return h;
}

// Samples follow a running pattern instead of silence, so that misplaced or dropped bytes change
// the comparison.
QByteArray Samples(int count) {
    QByteArray b;
    for (int i = 0; i < count; ++i) {
        const std::int16_t v = static_cast<std::int16_t>(i * 37 - 1000);
        char s[2];
        qToLittleEndian(v, s);
        b.append(s, 2);
    }
    return b;
}

// A device that takes only the first `limit` bytes, as a full disk would;
// what lies below the limit can still be overwritten.
class FullDevice : public QBuffer {
public:
    explicit FullDevice(qint64 limit) : m_limit(limit) {}

protected:
    // Accepts only as much as fits before m_limit from the current position, and fails with a
    // disk-full error once no room is left. Seeking back below the limit and writing still works,
    // so the header can be rewritten on close.
    qint64 writeData(const char* data, qint64 len) override {
        const qint64 room = std::max<qint64>(0, m_limit - pos());
        if (room == 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return QBuffer::writeData(data, std::min(len, room));
    }

private:
    qint64 m_limit;
};

TEST(WavWriter, HeaderAndSamplesAreExactForEvenAndOddSampleCounts) {
    QTemporaryDir dir;
    // 0, an odd count, one less than the buffer, several buffers and a part.
    for (int samples : {0, 3, 7999, 20001}) {
        SCOPED_TRACE(samples);
        const QString path = dir.filePath(QStringLiteral("a%1.wav").arg(samples));
        const QByteArray pcm = Samples(samples);
        WavWriter w;
        ASSERT_TRUE(w.open(path));
        // In uneven pieces, as a capture delivers them.
        for (qsizetype at = 0; at < pcm.size(); at += 1234)
            ASSERT_EQ(w.write(pcm.constData() + at, std::min<qsizetype>(1234, pcm.size() - at)),
                      std::min<qsizetype>(1234, pcm.size() - at));
        ASSERT_TRUE(w.close());
        const QByteArray file = ReadAll(path);
        // The file is header plus samples. An even count has no pad byte, and an odd count has no
        // odd byte here because the samples are 16-bit.
        ASSERT_EQ(file.size(), 56 + pcm.size());
        EXPECT_EQ(file.left(56).toHex(), ExpectedWavHeader(pcm.size()).toHex());
        EXPECT_EQ(file.mid(56), pcm);
    }
}

TEST(WavWriter, FactIsAllOnesWhileOpenAndZeroOnceClosed) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    WavWriter w;
    ASSERT_TRUE(w.open(&buffer));
    ASSERT_EQ(buffer.data().size(), 56);
    // Offset 44 is the fact value and 52 is the data size: all ones while recording, zero data so
    // far.
    EXPECT_EQ(U32At(buffer.data(), 44), 0xFFFFFFFFu);
    EXPECT_EQ(U32At(buffer.data(), 52), 0u);
    ASSERT_TRUE(w.close());
    EXPECT_EQ(U32At(buffer.data(), 44), 0u);
}

TEST(WavWriter, AnOddByteCountGetsAPadByteOutsideTheDataSize) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    WavWriter w;
    ASSERT_TRUE(w.open(&buffer));
    ASSERT_EQ(w.write("abc", 3), 3);
    ASSERT_TRUE(w.close());
    // Three data bytes: the data size says 3, the RIFF size counts the zero pad byte after them,
    // and the file ends with that pad.
    EXPECT_EQ(buffer.data().toHex(), (ExpectedWavHeader(3) + QByteArray("abc\0", 4)).toHex());
}

TEST(WavWriter, AFullDiskEndsTheRecordingWithTheHeaderDescribingWhatWasWritten) {
    // Room for the header, 1000 samples and one byte of the next.
    FullDevice disk(56 + 2000 + 1);
    disk.open(QIODevice::ReadWrite);
    WavWriter w;
    ASSERT_TRUE(w.open(&disk));
    const QByteArray pcm = Samples(12000); // more than the one-second buffer
    // The 24000-byte write runs into the limit, so the whole write fails instead of reporting a
    // partial count.
    EXPECT_EQ(w.write(pcm.constData(), pcm.size()), -1);
    EXPECT_TRUE(w.failed());
    // After a failure the writer stays failed and refuses every further write.
    EXPECT_EQ(w.write(pcm.constData(), 2), -1) << "nothing more is taken";
    // close reports failure even though the header rewrite below the limit succeeds.
    EXPECT_FALSE(w.close());
    // The 1000 whole samples count; the cut one is left out.
    const QByteArray file = disk.data();
    EXPECT_EQ(file.left(56).toHex(), ExpectedWavHeader(2000).toHex());
    EXPECT_EQ(file.mid(56, 2000), pcm.left(2000));
}

TEST(WavWriter, WritesAreRefusedWhenNotOpenOrWithoutData) {
    WavWriter w;
    EXPECT_EQ(w.write("ab", 2), -1);
    QTemporaryDir dir;
    ASSERT_TRUE(w.open(dir.filePath("x.wav")));
    // A null data pointer is refused even with a nonzero length.
    EXPECT_EQ(w.write(nullptr, 2), -1);
    EXPECT_TRUE(w.close());
    // Opening in a folder that does not exist fails and leaves an error text.
    EXPECT_FALSE(w.open(dir.filePath("no/such/folder/x.wav")));
    EXPECT_FALSE(w.errorString().isEmpty());
}

TEST(CameraPhoto, BmpHasTheFixedHeaderAndBottomUpRows) {
    QTemporaryDir dir;
    // 1280 x 720 as the camera delivers it, and an odd width whose rows need padding.
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{5, 3}}) {
        SCOPED_TRACE(width);
        // Source rows get four bytes beyond their padded width. For width 5, a row is 15 bytes,
        // padded to 16, so the stride is 20. WriteBmp must skip the extra bytes using `stride`
        // rather than copy them.
        const int stride = (width * 3 + 3) / 4 * 4 + 4; // a source with padded rows
        std::vector<std::uint8_t> rows(static_cast<size_t>(stride) * height, 0xEE);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &rows[static_cast<size_t>(y) * stride + x * 3];
                p[0] = static_cast<std::uint8_t>(x); // blue
                p[1] = static_cast<std::uint8_t>(y); // green
                p[2] = 200;                          // red
            }
        const QString path = dir.filePath(QStringLiteral("p%1.bmp").arg(width));
        ASSERT_TRUE(WriteBmp(path, width, height, rows.data(), stride));
        const QByteArray b = ReadAll(path);
        // BMP rows are padded to a multiple of 4 bytes: 1280 * 3 = 3840 needs no padding, while 5
        // * 3 = 15 becomes 16.
        const int rowBytes = (width * 3 + 3) / 4 * 4;
        const std::uint32_t data = static_cast<std::uint32_t>(rowBytes * height);
        // The whole file is a 54-byte header followed by the padded rows, with no palette.
        ASSERT_EQ(b.size(), 54 + static_cast<int>(data));
        EXPECT_EQ(b.left(2), "BM");
        EXPECT_EQ(U32At(b, 2), data + 54);
        EXPECT_EQ(U32At(b, 6), 0u);
        // The pixel data starts at 54, after the 14-byte file header and a 40-byte info header.
        EXPECT_EQ(U32At(b, 10), 54u);
        EXPECT_EQ(U32At(b, 14), 40u);
        EXPECT_EQ(U32At(b, 18), static_cast<std::uint32_t>(width));
        // A positive height marks the rows as stored bottom-up.
        EXPECT_EQ(U32At(b, 22), static_cast<std::uint32_t>(height));
        EXPECT_EQ(qFromLittleEndian<std::uint16_t>(b.constData() + 26), 1);
        EXPECT_EQ(qFromLittleEndian<std::uint16_t>(b.constData() + 28), 24);
        EXPECT_EQ(U32At(b, 30), 0u);
        EXPECT_EQ(U32At(b, 34), data);
        // Bytes 38 to 53 (resolution and palette counts) are all zero.
        EXPECT_EQ(b.mid(38, 16), QByteArray(16, '\0'));
        // The first row in the file is the bottom row of the picture.
        EXPECT_EQ(static_cast<std::uint8_t>(b[54 + 1]), static_cast<std::uint8_t>(height - 1));
        // The last row in the file is the top picture row, whose green is 0.
        EXPECT_EQ(static_cast<std::uint8_t>(b[54 + static_cast<int>(data) - rowBytes + 1]), 0);
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(width, height));
        // Green holds y and blue the low byte of x, so for width 1280 the last column reads as
        // blue 1279 & 0xFF = 255.
        EXPECT_EQ(image.pixelColor(width - 1, 1), QColor(200, 1, (width - 1) & 0xFF));
    }
}

TEST(CameraPhoto, AWriteThatCannotBeMadeIsReported) {
    QTemporaryDir dir;
    std::vector<std::uint8_t> rows(12, 0);
    QString error;
    // A 2 x 2 picture at 3 bytes a pixel needs a stride of 6, so the 12 bytes are exactly two
    // rows. Only the missing folder makes the write fail.
    EXPECT_FALSE(WriteBmp(dir.filePath("missing/photo.bmp"), 2, 2, rows.data(), 6, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(CameraFiles, NamesFollowTheIntervieweeAndTheStartTime) {
    const Interviewee who{QStringLiteral("张三"), QStringLiteral("370202199001011234")};
    const QDateTime start(QDate(2024, 3, 5), QTime(14, 7, 9));
    // A photo is named ID(name). A recording inserts the start time after the name and takes the
    // given extension.
    EXPECT_EQ(PhotoPath("/p/视频照片", who), "/p/视频照片/370202199001011234(张三).bmp");
    EXPECT_EQ(RecordingPath("/p/视频照片", who, start, ".asf"),
              "/p/视频照片/370202199001011234(张三20240305140709).asf");
    EXPECT_EQ(RecordingPath("/p/视频照片", who, start, ".wav"),
              "/p/视频照片/370202199001011234(张三20240305140709).wav");
    EXPECT_EQ(MediaFolder("/p"), "/p/视频照片");
}

TEST(CameraFiles, ATypedNameCannotLeaveTheFolder) {
    const Interviewee who{QStringLiteral("../../张*三"), QStringLiteral("37/02\\0")};
    // Slashes, backslashes and asterisks become underscores while dots stay, so "../" turns into
    // ".._" and cannot name a parent folder.
    EXPECT_EQ(PhotoPath("/p", who), "/p/37_02_0(.._.._张_三).bmp");
    EXPECT_EQ(FileNamePart(QStringLiteral("a:b?c\"d<e>f|g\nh")), "a_b_c_d_e_f_g_h");
}

TEST(CameraTexts, StampTitleAndElapsedTime) {
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(PictureStamp(QStringLiteral("张三"), t), "张三 2024/03/05-14:07:09");
    EXPECT_EQ(RecordingTitle(QStringLiteral("张三"), t), "张三 2024-03-05 14:07:09");
    // Hours, minutes and seconds are written without zero padding, and hours are not wrapped at a
    // day.
    EXPECT_EQ(RecordingElapsed(0), "●录制 0H:0M:0S");
    EXPECT_EQ(RecordingElapsed(3 * 3600 + 61), "●录制 3H:1M:1S");
    EXPECT_EQ(RecordingElapsed(59 * 60 + 59), "●录制 0H:59M:59S");
}

TEST(CameraDevices, TheLastMarkedDeviceWinsOtherwiseTheFirst) {
    const struct {
        QStringList names;
        QStringList marks;
        int chosen;
    } cases[] = {
        {{"Yealink UVC30", "USB Doccamera", "Integrated"}, CameraMarks(), 1},
        {{"Integrated", "Yealink UVC30"}, CameraMarks(), 1},
        {{"Integrated", "Other"}, CameraMarks(), 0},
        {{}, CameraMarks(), -1},
        {{"Mic", "UVC86 Audio", "Doccamera Mic", "USB"}, MicrophoneMarks(), 2},
        {{"Mic", "Yealink"}, MicrophoneMarks(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseDevice(c.names, c.marks), c.chosen) << c.names.join(',').toStdString();
}

TEST(CameraSettings, FileNamesTheSourcesAndRefusesUnknownOnes) {
    // Comments after # are dropped and spaces around "=" and at line ends are trimmed.
    CameraSettings s = ParseCameraSettings("# interview room 2\n"
                                           "video = v4l2src\n"
                                           "video_device=/dev/video2  # the desk camera\n"
                                           "audio=alsasrc\naudio_device=hw:1\n");
    EXPECT_EQ(s.video.element, "v4l2src");
    EXPECT_EQ(s.video.device, "/dev/video2");
    EXPECT_EQ(s.audio.element, "alsasrc");
    EXPECT_EQ(s.audio.device, "hw:1");
    EXPECT_TRUE(s.hasCamera());
    EXPECT_TRUE(s.hasMicrophone());
    EXPECT_TRUE(s.problems.isEmpty());

    s = ParseCameraSettings("video=videotestsrc\n");
    EXPECT_TRUE(s.hasCamera());
    EXPECT_FALSE(s.hasMicrophone());

    // Only source elements are accepted: a setting cannot smuggle in a pipeline.
    s = ParseCameraSettings("video=filesrc location=/etc/passwd\naudio_device=hw:1\n");
    EXPECT_FALSE(s.hasCamera());
    EXPECT_FALSE(s.hasMicrophone());
    EXPECT_EQ(s.problems.size(), 1);

    QTemporaryDir dir;
    // Without the settings file in the folder there is no camera.
    EXPECT_FALSE(ReadCameraSettings(dir.path()).hasCamera());
    QFile f(dir.filePath(kCameraSettingsFile));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("video=videotestsrc\naudio=audiotestsrc\n");
    f.close();
    EXPECT_TRUE(ReadCameraSettings(dir.path()).hasMicrophone());
}

} // namespace
