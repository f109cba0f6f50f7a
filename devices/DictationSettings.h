// The installation setting of dictation: a file in the program directory that
// names the speech engine library, or an outside voice-input program started
// instead of the built-in dictation. Without the file (or with neither line)
// dictation is not offered.
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* kDictationSettingsFile = "dictation.conf";
inline constexpr const char* kDefaultSpeechAppId = "3b7d0f2a";
inline constexpr const char* kDefaultSessionParams =
    "sub = iat, domain = iat, language = zh_cn, accent = mandarin, sample_rate = 16000, "
    "result_type = plain, result_encoding = gb2312";

struct DictationSettings {
    // Relative paths in the file are taken from the program directory.
    std::string library;                     // "library=": the speech engine library
    std::string voiceProgram;                // "voice_program=": started instead, when it exists
    std::string appId = kDefaultSpeechAppId; // "appid="
    std::string sessionParams = kDefaultSessionParams; // "session_params="
    // "audio=": the source element as in camera.conf (autoaudiosrc when
    // empty, pulsesrc, alsasrc, or audiotestsrc for a tone), otherwise the
    // path of a WAV file played as the input.
    std::string audio;
    // "max_seconds=": a session the engine does not end by itself is ended
    // after this long, with what was recognised until then.
    int maxSeconds = 60;

    bool configured() const { return !library.empty() || !voiceProgram.empty(); }
    // "appid = <id>, work_dir = ."
    std::string loginParams() const;
};

// Lines "key=value"; "#" starts a comment; unknown keys are ignored.
DictationSettings ParseDictationSettings(std::string_view text, const std::string& programDir);
// Nothing when the file is missing.
std::optional<DictationSettings> ReadDictationSettings(const std::string& programDir);
