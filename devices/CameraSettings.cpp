/*
 * Turns camera.conf into CameraSettings. The video and audio lines are accepted only when they
 * name an element from the fixed lists, while the device lines are taken as written. Refused
 * values are collected into problems. A missing file gives default settings, which have no camera.
 */
#include "devices/CameraSettings.h"

#include "text/SettingsText.h"

#include <QFile>

// Built once, on the first call.
const QStringList& VideoSourceElements() {
    static const QStringList list{QStringLiteral("v4l2src"), QStringLiteral("videotestsrc")};
    return list;
}

const QStringList& AudioSourceElements() {
    static const QStringList list{QStringLiteral("pulsesrc"), QStringLiteral("alsasrc"),
                                  QStringLiteral("autoaudiosrc"), QStringLiteral("audiotestsrc")};
    return list;
}

namespace {

// A refused value leaves element as it was, so a valid line read earlier still stands. The match
// is exact and case-sensitive.
void SetSource(MediaSource& source, const QString& value, const QStringList& allowed,
               const QString& key, QStringList& problems) {
    if (allowed.contains(value))
        source.element = value;
    else
        problems << QStringLiteral("%1=%2（可用：%3）").arg(key, value, allowed.join('/'));
}

} // namespace

CameraSettings ParseCameraSettings(std::string_view text) {
    CameraSettings s;
    ForEachSetting(text, [&](std::string_view k, std::string_view v) {
        // camera.conf also takes a comment after the value.
        const QString key = QString::fromUtf8(k.data(), qsizetype(k.size()));
        // Keeps the text before the first "#" and trims it; for example, "v4l2src  # main" becomes
        // "v4l2src".
        const QString value =
            QString::fromUtf8(v.data(), qsizetype(v.size())).section(u'#', 0, 0).trimmed();
        if (key == QLatin1String("video"))
            SetSource(s.video, value, VideoSourceElements(), key, s.problems);
        else if (key == QLatin1String("audio"))
            SetSource(s.audio, value, AudioSourceElements(), key, s.problems);
        else if (key == QLatin1String("video_device"))
            s.video.device = value;
        else if (key == QLatin1String("audio_device"))
            s.audio.device = value;
    });
    // A device without its element names nothing.
    if (!s.video.valid())
        s.video = {};
    if (!s.audio.valid())
        s.audio = {};
    return s;
}

CameraSettings ReadCameraSettings(const QString& programDir) {
    QFile file(programDir + "/" + kCameraSettingsFile);
    // An unreadable file also gives empty settings, with no problems listed.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    return ParseCameraSettings(std::string_view(text.constData(), text.size()));
}
