#include "devices/DictationSettings.h"

#include "devices/CameraSettings.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::string FromProgramDir(std::string_view path, const std::string& programDir) {
    if (path.empty() || std::filesystem::path(path).is_absolute())
        return std::string(path);
    return programDir + "/" + std::string(path);
}

void Apply(DictationSettings& s, std::string_view key, std::string_view value,
           const std::string& programDir) {
    if (key == "library") {
        s.library = FromProgramDir(value, programDir);
    } else if (key == "voice_program") {
        s.voiceProgram = FromProgramDir(value, programDir);
    } else if (key == "appid" && !value.empty()) {
        s.appId = value;
    } else if (key == "session_params" && !value.empty()) {
        s.sessionParams = value;
    } else if (key == "audio") {
        const bool element = AudioSourceElements().contains(
            QString::fromUtf8(value.data(), qsizetype(value.size())));
        s.audio = element ? std::string(value) : FromProgramDir(value, programDir);
    } else if (key == "max_seconds") {
        int seconds = 0;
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
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        const auto eq = line.find('=');
        if (line.empty() || line.front() == '#' || eq == std::string_view::npos)
            continue;
        Apply(settings, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), programDir);
    }
    return settings;
}

std::optional<DictationSettings> ReadDictationSettings(const std::string& programDir) {
    std::ifstream in(programDir + "/" + kDictationSettingsFile, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return ParseDictationSettings(text.str(), programDir);
}
