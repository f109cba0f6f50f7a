// The signature pads and the document camera of a workplace: an installation
// setting in the program directory, "signature.conf", lines "key=value",
// "#" starts a comment:
//
//   pads=10inch,5inch,screen    the pads the print dialog offers, in its list:
//                               10inch (the local signature service), 5inch
//                               (the pad program), screen (signing on screen)
//   service_port=28810          the signature service's loopback port
//   pad_program=PATH            the 5-inch pad's program (relative paths start
//                               in the program directory); default
//                               USBHID5inch/usbhid5inchdemo
//   camera_program=PATH         the document camera's program; without it
//                               the camera is not offered
//
// Without the file (or without a pad) the print dialog shows no capture
// controls, as delivered.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kSignatureSettingsFile = "signature.conf";

// The pad kind as jyx_config.jyx_1 keeps it: '0', '1' and '2'.
enum class PadKind { TenInch = 0, FiveInch = 1, Screen = 2 };

QString PadKindText(PadKind kind); // "10寸手写屏", "5寸手写屏", "屏幕签名"
std::string PadKindValue(PadKind kind);
// An empty value and "0" are the 10-inch pad, "2" the screen, anything else
// the 5-inch pad.
PadKind PadKindOfValue(const std::string& value);

struct SignatureSettings {
    std::vector<PadKind> pads; // in the order the list shows them
    int servicePort = 28810;
    QString padProgram;    // absolute path
    QString cameraProgram; // absolute path; empty: no document camera
    QStringList problems;  // lines that were refused

    bool hasPads() const { return !pads.empty(); }
    bool offers(PadKind kind) const;
    bool hasCamera() const { return !cameraProgram.isEmpty(); }
};

SignatureSettings ParseSignatureSettings(std::string_view text, const QString& programDir);
// Nothing offered when the file is missing.
SignatureSettings ReadSignatureSettings(const QString& programDir);

// Where the device programs run: the pad program in the program directory's
// "USBHID5inch" folder (it writes its pictures one folder up), the camera's
// in "高拍仪" (its pictures go to "高拍仪/图片").
QString PadProgramDir(const QString& programDir);
QString CameraProgramDir(const QString& programDir);
