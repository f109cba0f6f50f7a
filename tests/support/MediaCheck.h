// What gst-discoverer-1.0 says about a media file: the container, its
// streams, the picture size, the sample rate and the length. Recordings are
// checked with it, a real reader of the files, never by our own parsing.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

struct MediaInfo {
    bool read = false; // the discoverer understood the file
    QString container; // "Advanced Streaming Format (ASF)", "WAV", ...
    int videoStreams = 0;
    int audioStreams = 0;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
    QString output; // the whole answer, for failure messages
};

inline MediaInfo Discover(const QString& path) {
    MediaInfo info;
    QProcess p;
    p.start(QStringLiteral("gst-discoverer-1.0"), {path});
    if (!p.waitForFinished(60000))
        return info;
    info.output = QString::fromUtf8(p.readAllStandardOutput());
    const auto number = [&](const char* pattern) {
        const QRegularExpressionMatch m =
            QRegularExpression(QLatin1String(pattern)).match(info.output);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    const QRegularExpressionMatch d =
        QRegularExpression(QStringLiteral("Duration: (\\d+):(\\d+):(\\d+\\.\\d+)"))
            .match(info.output);
    if (d.hasMatch())
        info.seconds =
            d.captured(1).toInt() * 3600 + d.captured(2).toInt() * 60 + d.captured(3).toDouble();
    const QRegularExpressionMatch c =
        QRegularExpression(QStringLiteral("container #\\d+: ([^\\n]+)")).match(info.output);
    if (c.hasMatch())
        info.container = c.captured(1).trimmed();
    info.videoStreams = int(info.output.count(QRegularExpression(QStringLiteral("video #\\d+:"))));
    info.audioStreams = int(info.output.count(QRegularExpression(QStringLiteral("audio #\\d+:"))));
    info.width = number("Width: (\\d+)");
    info.height = number("Height: (\\d+)");
    info.sampleRate = number("Sample rate: (\\d+)");
    info.channels = number("Channels: (\\d+)");
    info.read = p.exitCode() == 0 && d.hasMatch() && !info.output.contains(QLatin1String("error"));
    return info;
}
