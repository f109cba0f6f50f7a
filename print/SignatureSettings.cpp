/*
 * Parses the signature-pad and document-camera setting text into a SignatureSettings value, and
 * maps pad kinds to their display text and stored digit. ParseSignatureSettings starts from the
 * default pad program resolved against the program directory, then ForEachSetting hands each key
 * and value to its branch. A refused value is appended to problems and the parse goes on.
 * ReadSignatureSettings parses empty text when ReadSettingFile answers nothing, so a missing file
 * leaves no pads.
 */
#include "print/SignatureSettings.h"

#include "text/SettingsText.h"

#include <QDir>

#include <algorithm>

namespace {

const char* kDefaultPadProgram = "USBHID5inch/usbhid5inchdemo";

QString Resolved(const QString& path, const QString& programDir) {
    return QDir::cleanPath(
        QString::fromStdString(SettingPath(path.toStdString(), programDir.toStdString())));
}

// Clears the list first, so a later "pads=" line replaces an earlier one. Unknown names are
// reported and skipped. A repeated name keeps its first place: "5inch,10inch,5inch" gives
// FiveInch, then TenInch, because the second "5inch" is already offered.
void SetPads(SignatureSettings& s, const QString& value) {
    s.pads.clear();
    for (const QString& part : value.split(u',', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        PadKind kind;
        if (name == QLatin1String("10inch"))
            kind = PadKind::TenInch;
        else if (name == QLatin1String("5inch"))
            kind = PadKind::FiveInch;
        else if (name == QLatin1String("screen"))
            kind = PadKind::Screen;
        else {
            s.problems << QStringLiteral("pads=%1（可用：10inch/5inch/screen）").arg(name);
            continue;
        }
        if (!s.offers(kind))
            s.pads.push_back(kind);
    }
}

} // namespace

QString PadKindText(PadKind kind) {
    switch (kind) {
    case PadKind::TenInch:
        return QStringLiteral("10寸手写屏");
    case PadKind::FiveInch:
        return QStringLiteral("5寸手写屏");
    case PadKind::Screen:
        return QStringLiteral("屏幕签名");
    }
    return {};
}

std::string PadKindValue(PadKind kind) {
    return std::to_string(static_cast<int>(kind));
}

// This is not the inverse of PadKindValue for every string: any other value, such as "3" or "x",
// falls to the 5-inch pad.
PadKind PadKindOfValue(const std::string& value) {
    if (value.empty() || value == "0")
        return PadKind::TenInch;
    if (value == "2")
        return PadKind::Screen;
    return PadKind::FiveInch;
}

bool SignatureSettings::offers(PadKind kind) const {
    return std::find(pads.begin(), pads.end(), kind) != pads.end();
}

SignatureSettings ParseSignatureSettings(std::string_view text, const QString& programDir) {
    SignatureSettings s;
    // The default is set before the lines are read, so a missing or empty "pad_program=" keeps it.
    s.padProgram = Resolved(QString::fromUtf8(kDefaultPadProgram), programDir);
    ForEachSetting(text, [&](std::string_view key, std::string_view raw) {
        const QString value = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
        if (key == "pads") {
            SetPads(s, value);
        } else if (key == "service_port") {
            bool ok = false;
            const int port = value.toInt(&ok);
            // toInt fails on anything but a number, and 0 or 65536 lie outside the port range.
            // Either way servicePort keeps its default and the line is reported.
            if (ok && port > 0 && port < 65536)
                s.servicePort = port;
            else
                s.problems << QStringLiteral("service_port=%1（1 至 65535）").arg(value);
        } else if (key == "pad_program") {
            if (!value.isEmpty())
                s.padProgram = Resolved(value, programDir);
        } else if (key == "camera_program") {
            // Unlike pad_program, an empty value clears the camera, so hasCamera() answers false.
            s.cameraProgram = value.isEmpty() ? QString() : Resolved(value, programDir);
        }
    });
    return s;
}

SignatureSettings ReadSignatureSettings(const QString& programDir) {
    const std::optional<std::string> text =
        ReadSettingFile(programDir.toStdString(), kSignatureSettingsFile);
    return ParseSignatureSettings(text.value_or(std::string()), programDir);
}

QString PadProgramDir(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("USBHID5inch"));
}

QString CameraProgramDir(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("高拍仪"));
}
