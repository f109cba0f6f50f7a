// What the camera window decides without a window: which device it starts
// with, where photos and recordings go and what they are called, the photo's
// BMP layout, and the texts stamped over the picture.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

// The frame the camera delivers and records: 1280 x 720 at 15 frames a second.
inline constexpr int kFrameWidth = 1280;
inline constexpr int kFrameHeight = 720;
inline constexpr int kFramesPerSecond = 15;

// The device the window starts with: the last whose name contains one of
// `marks`, otherwise the first (0; -1 for an empty list).
int ChooseDevice(const QStringList& names, const QStringList& marks);
inline QStringList CameraMarks() {
    return {QStringLiteral("Yealink"), QStringLiteral("Doccamera")};
}
inline QStringList MicrophoneMarks() {
    return {QStringLiteral("UVC86"), QStringLiteral("Doccamera")};
}

// The folder of photos and recordings: program directory + "/视频照片".
QString MediaFolder(const QString& programDir);

// The interviewee's ID number and name as they go into file names: a
// character a file name cannot hold ("/", "\", ":", "*", "?", quotes, "<",
// ">", "|", control characters) becomes "_", so a typed name never leaves
// the folder or breaks the name.
QString FileNamePart(const QString& text);

struct Interviewee {
    QString name;
    QString idNumber;
};

// "<ID number>(<name>).bmp"
QString PhotoPath(const QString& folder, const Interviewee& who);
// "<ID number>(<name><yyyyMMddhhmmss>)" + extension (".asf", ".wav")
QString RecordingPath(const QString& folder, const Interviewee& who, const QDateTime& start,
                      const char* extension);

// The photo file: the 54-byte header, then the rows bottom-up, 24-bit BGR,
// each row padded to a multiple of 4 bytes. `rows` are top-down BGR rows of
// `stride` bytes. Written whole or not at all (the old photo stays on failure).
QByteArray BmpHeader(int width, int height);
bool WriteBmp(const QString& path, int width, int height, const std::uint8_t* rows, int stride,
              QString* error = nullptr);

// The stamp on the picture shown after a photo: "<name> yyyy/MM/dd-hh:mm:ss".
QString PictureStamp(const QString& name, const QDateTime& now);
// The recording's top band: "<name> yyyy-MM-dd hh:mm:ss".
QString RecordingTitle(const QString& name, const QDateTime& now);
// The recording's bottom band: "●录制 " + "%dH:%dM:%dS".
QString RecordingElapsed(qint64 seconds);
