/*
 * Stateless helpers for the camera window. ChooseDevice picks the starting device by name marks.
 * The path functions build photo and recording file names from a sanitized ID number and name.
 * BmpHeader and WriteBmp encode 24-bit BMP files, and the last three functions format the overlay
 * texts.
 */
#include "devices/CameraMedia.h"

#include <QSaveFile>
#include <QtEndian>

// Later matches overwrite earlier ones, so the last matching index wins. For example, names {"A",
// "Yealink X", "Doccamera"} with CameraMarks() give 2; no match gives 0.
int ChooseDevice(const QStringList& names, const QStringList& marks) {
    if (names.isEmpty())
        return -1;
    int chosen = 0;
    for (int i = 0; i < names.size(); ++i)
        for (const QString& mark : marks)
            if (names[i].contains(mark))
                chosen = i;
    return chosen;
}

QString MediaFolder(const QString& programDir) {
    return programDir + QStringLiteral("/视频照片");
}

// Replaces each UTF-16 unit below 0x20 or in the forbidden set; for example, "a/b:c" becomes
// "a_b_c".
QString FileNamePart(const QString& text) {
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() < 0x20 || forbidden.contains(c))
            c = '_';
    return out;
}

QString PhotoPath(const QString& folder, const Interviewee& who) {
    return folder + "/" + FileNamePart(who.idNumber) + "(" + FileNamePart(who.name) + ").bmp";
}

// The 14-digit start time goes inside the parentheses, right after the name.
QString RecordingPath(const QString& folder, const Interviewee& who, const QDateTime& start,
                      const char* extension) {
    return folder + "/" + FileNamePart(who.idNumber) + "(" + FileNamePart(who.name) +
           start.toString(QStringLiteral("yyyyMMddHHmmss")) + ")" + QLatin1String(extension);
}

namespace {

// Three bytes per pixel, rounded up to a multiple of 4: width 1280 gives 3840, and width 1281
// gives 3843, rounded to 3844.
int RowBytes(int width) {
    return (width * 3 + 3) / 4 * 4;
}

template <typename T> void Put(QByteArray& out, int at, T value) {
    qToLittleEndian(value, out.data() + at);
}

} // namespace

// A 14-byte file header followed by a 40-byte info header. The positive height marks bottom-up
// rows, and compression and resolution stay zero. For 1280 x 720, data is 3840 * 720 = 2764800
// bytes and the file size is 2764854.
QByteArray BmpHeader(int width, int height) {
    const auto data = static_cast<std::uint32_t>(RowBytes(width) * height);
    QByteArray h(54, '\0');
    h[0] = 'B';
    h[1] = 'M';
    Put<std::uint32_t>(h, 2, data + 54);
    Put<std::uint32_t>(h, 10, 54);
    Put<std::uint32_t>(h, 14, 40);
    Put<std::int32_t>(h, 18, width);
    Put<std::int32_t>(h, 22, height);
    Put<std::uint16_t>(h, 26, 1);
    Put<std::uint16_t>(h, 28, 24);
    Put<std::uint32_t>(h, 34, data);
    return h;
}

bool WriteBmp(const QString& path, int width, int height, const std::uint8_t* rows, int stride,
              QString* error) {
    QByteArray bytes = BmpHeader(width, height);
    const int rowBytes = RowBytes(width);
    bytes.reserve(54 + rowBytes * height);
    // Between 0 and 3 zero bytes that bring each row up to RowBytes.
    const QByteArray padding(rowBytes - width * 3, '\0');
    // Goes from the last source row to the first, because the header's positive height means the
    // file stores rows bottom-up.
    for (int y = height - 1; y >= 0; --y) {
        // The cast to qsizetype keeps y * stride from overflowing int on large frames.
        bytes.append(reinterpret_cast<const char*>(rows + static_cast<qsizetype>(y) * stride),
                     width * 3);
        bytes.append(padding);
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old photo in place.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

QString PictureStamp(const QString& name, const QDateTime& now) {
    return name + " " + now.toString(QStringLiteral("yyyy/MM/dd-HH:mm:ss"));
}

QString RecordingTitle(const QString& name, const QDateTime& now) {
    return name + now.toString(QStringLiteral(" yyyy-MM-dd HH:mm:ss"));
}

// Hours are not wrapped and nothing is zero-padded; for example, 3725 seconds gives 1H:2M:5S.
QString RecordingElapsed(qint64 seconds) {
    return QStringLiteral("●录制 %1H:%2M:%3S")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60)
        .arg(seconds % 60);
}
