/*
 * Turns the dictation setting file into a DictationSettings. ReadDictationSettings reads the file
 * from the program directory, and ParseDictationSettings passes each key and value to Apply, which
 * overwrites one member for each known key. A field whose key never appears keeps the struct's
 * default, and when a key is repeated the later line wins.
 */
#include "devices/DictationSettings.h"

#include "devices/CameraSettings.h"
#include "text/SettingsText.h"

#include <charconv>

namespace {

void Apply(DictationSettings& s, std::string_view key, std::string_view value,
           const std::string& programDir) {
    if (key == "library") {
        s.library = SettingPath(value, programDir);
    } else if (key == "voice_program") {
        s.voiceProgram = SettingPath(value, programDir);
    } else if (key == "appid" && !value.empty()) {
        s.appId = value;
    } else if (key == "session_params" && !value.empty()) {
        s.sessionParams = value;
    } else if (key == "audio") {
        const bool element = AudioSourceElements().contains(
            QString::fromUtf8(value.data(), qsizetype(value.size())));
        s.audio = element ? std::string(value) : SettingPath(value, programDir);
    } else if (key == "max_seconds") {
        int seconds = 0;
        // The whole value must be a positive decimal number: "90" sets 90, while "90s", "0" or
        // "-5" keep the earlier value.
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (ec == std::errc() && end == value.data() + value.size() && seconds > 0)
            s.maxSeconds = seconds;
    }
}

} // namespace

std::string DictationSettings::loginParams() const {
    return "appid = " + appId + ", work_dir = .";
}

DictationSettings ParseDictationSettings(std::string_view text, const std::string& programDir) {
    DictationSettings settings;
    ForEachSetting(text, [&](std::string_view key, std::string_view value) {
        Apply(settings, key, value, programDir);
    });
    return settings;
}

std::optional<DictationSettings> ReadDictationSettings(const std::string& programDir) {
    const auto text = ReadSettingFile(programDir, kDictationSettingsFile);
    if (!text)
        return std::nullopt;
    return ParseDictationSettings(*text, programDir);
}
