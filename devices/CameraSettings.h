// The camera and microphone of a workplace: an installation setting in the
// program directory, "camera.conf", lines "key=value", "#" starts a comment:
//
//   video=v4l2src            the cameras (Video4Linux), or videotestsrc
//   video_device=/dev/video0 optional: this camera only
//   audio=pulsesrc           pulsesrc, alsasrc, autoaudiosrc or audiotestsrc;
//                            without it nothing records sound
//   audio_device=hw:1        optional: this microphone only
//
// Without the file (or without a video line) the camera is not offered.
#pragma once

#include <QString>
#include <QStringList>

#include <string_view>
#include <utility>
#include <vector>

inline constexpr const char* kCameraSettingsFile = "camera.conf";

// One capture source: a GStreamer source element and its device.
struct MediaSource {
    QString element;                                     // e.g. "v4l2src"
    QString device;                                      // its "device" property; empty: default
    QString name;                                        // what the device lists show
    std::vector<std::pair<QString, QString>> properties; // further element properties
    bool valid() const { return !element.isEmpty(); }
};

struct CameraSettings {
    MediaSource video;
    MediaSource audio;
    QStringList problems; // lines that were refused, for the message at opening
    bool hasCamera() const { return video.valid(); }
    bool hasMicrophone() const { return audio.valid(); }
};

// The elements a setting may name.
const QStringList& VideoSourceElements();
const QStringList& AudioSourceElements();

CameraSettings ParseCameraSettings(std::string_view text);
// Nothing set up when the file is missing.
CameraSettings ReadCameraSettings(const QString& programDir);
