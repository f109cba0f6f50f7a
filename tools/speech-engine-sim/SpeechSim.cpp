// A stand-in for the speech engine library: the six entry points of
// devices/SpeechSdkAbi.h replaying one scripted session, for tests and
// demonstrations without an engine. The audio written is counted, not
// recognised. It is told what to do through the environment:
//   JYX_SPEECHSIM_SCRIPT  file with the script (UTF-8), read at every log-in
//                         and session begin; without it a built-in script runs
//   JYX_SPEECHSIM_LOG     file to which every call is appended as one line
//
// Script lines ("#" starts a comment):
//   login CODE             the log-in answers CODE
//   begin CODE             the session begin fails with CODE
//   partial N TEXT         after the N-th audio write of a session, TEXT is ready
//   endpoint N [STATUS]    from the N-th write on the endpoint status is STATUS
//                          (3, the speaker stopped); the utterance is then complete
//   final TEXT             the text ready once the utterance is complete
//   write N CODE           the N-th audio write fails with CODE
//   fetch N CODE           the N-th result fetch fails with CODE
//   incomplete             the utterance is never reported complete
// Results are handed out in GB2312, as the real engine does.
#include "devices/SpeechSdkAbi.h"

#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kBadHandle = 10108;
constexpr const char* kHandle = "jyx-speechsim-session";

const char* kBuiltInScript = "partial 2 我当时在店里整理货架，\n"
                             "endpoint 5\n"
                             "final 没有看到有人进来。\n";

struct Script {
    int login = 0;
    int begin = 0;
    std::multimap<int, std::string> partials; // by write number
    int endpointWrite = 0;                    // 0: never
    int endpointStatus = JYX_SPEECH_EP_AFTER_SPEECH;
    std::string finalText;
    std::map<int, int> writeErrors; // by write number
    std::map<int, int> fetchErrors; // by fetch number
    bool incomplete = false;
};

struct Session {
    bool open = false;
    int writes = 0;
    int fetches = 0;
    bool complete = false;
    std::deque<std::string> ready; // GB2312 pieces not yet fetched
    std::string current;           // the piece last handed out (valid until the next call)
};

std::mutex g_mutex;
Script g_script;
Session g_session;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void Log(const std::string& line) {
    const std::string path = Env("JYX_SPEECHSIM_LOG");
    if (path.empty())
        return;
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << line << '\n';
}

std::string ToGb2312(const std::string& utf8) {
    iconv_t cd = iconv_open("GB2312", "UTF-8");
    if (cd == iconv_t(-1))
        return utf8;
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &to, &outLeft) == std::size_t(-1)) {
        ++in; // a character without a GB2312 form is left out
        --inLeft;
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string ScriptText() {
    const std::string path = Env("JYX_SPEECHSIM_SCRIPT");
    if (path.empty())
        return kBuiltInScript;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Script ParseScript(const std::string& text) {
    Script s;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string word;
        words >> word;
        auto rest = [&words] {
            std::string r;
            std::getline(words >> std::ws, r);
            return r;
        };
        int n = 0, code = 0;
        if (word == "login") {
            words >> s.login;
        } else if (word == "begin") {
            words >> s.begin;
        } else if (word == "partial" && words >> n) {
            s.partials.emplace(n, rest());
        } else if (word == "endpoint" && words >> s.endpointWrite) {
            words >> s.endpointStatus;
        } else if (word == "final") {
            s.finalText = rest();
        } else if (word == "write" && words >> n >> code) {
            s.writeErrors[n] = code;
        } else if (word == "fetch" && words >> n >> code) {
            s.fetchErrors[n] = code;
        } else if (word == "incomplete") {
            s.incomplete = true;
        }
    }
    return s;
}

bool Sound(const void* data, unsigned int length) {
    const auto* samples = static_cast<const std::int16_t*>(data);
    for (unsigned int i = 0; i < length / 2; ++i)
        if (samples[i] > 64 || samples[i] < -64)
            return true;
    return false;
}

void Complete() {
    if (g_session.complete)
        return;
    g_session.complete = true;
    if (!g_script.finalText.empty())
        g_session.ready.push_back(ToGb2312(g_script.finalText));
}

int RecognitionStatus() {
    if (!g_session.ready.empty())
        return JYX_SPEECH_REC_RESULT;
    return g_session.complete && !g_script.incomplete ? JYX_SPEECH_REC_COMPLETE
                                                      : JYX_SPEECH_REC_INCOMPLETE;
}

bool Valid(const char* session) {
    return session && g_session.open && std::string(session) == kHandle;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int MSPLogin(const char*, const char*, const char* params) {
    std::lock_guard lock(g_mutex);
    g_script = ParseScript(ScriptText());
    Log(std::string("login ") + (params ? params : "") + " -> " + std::to_string(g_script.login));
    return g_script.login;
}

__attribute__((visibility("default"))) int MSPLogout() {
    std::lock_guard lock(g_mutex);
    Log("logout");
    return 0;
}

__attribute__((visibility("default"))) const char* QISRSessionBegin(const char*, const char* params,
                                                                    int* error) {
    std::lock_guard lock(g_mutex);
    g_script = ParseScript(ScriptText());
    Log(std::string("begin ") + (params ? params : "") + " -> " + std::to_string(g_script.begin));
    if (error)
        *error = g_script.begin;
    if (g_script.begin != 0)
        return nullptr;
    g_session = Session{};
    g_session.open = true;
    return kHandle;
}

__attribute__((visibility("default"))) int QISRSessionEnd(const char* session, const char* hints) {
    std::lock_guard lock(g_mutex);
    const bool valid = Valid(session);
    Log(std::string("end ") + (hints ? hints : "") + (valid ? "" : " (bad handle)"));
    g_session.open = false;
    return valid ? 0 : kBadHandle;
}

__attribute__((visibility("default"))) int QISRAudioWrite(const char* session, const void* data,
                                                          unsigned int length, int audioStatus,
                                                          int* endpoint, int* recognition) {
    std::lock_guard lock(g_mutex);
    if (!Valid(session)) {
        Log("write (bad handle)");
        return kBadHandle;
    }
    const int n = ++g_session.writes;
    Log("write " + std::to_string(n) + " " + std::to_string(length) + " " +
        std::to_string(audioStatus) + (Sound(data, length) ? " sound" : " silence"));
    if (auto e = g_script.writeErrors.find(n); e != g_script.writeErrors.end())
        return e->second;
    auto [first, last] = g_script.partials.equal_range(n);
    for (auto it = first; it != last; ++it)
        g_session.ready.push_back(ToGb2312(it->second));
    int ep = 0;
    if (g_script.endpointWrite > 0 && n >= g_script.endpointWrite) {
        ep = g_script.endpointStatus;
        Complete();
    }
    if (audioStatus == JYX_SPEECH_AUDIO_LAST)
        Complete();
    if (endpoint)
        *endpoint = ep;
    if (recognition)
        *recognition = RecognitionStatus();
    return 0;
}

__attribute__((visibility("default"))) const char*
QISRGetResult(const char* session, int* recognition, int, int* error) {
    std::lock_guard lock(g_mutex);
    if (!Valid(session)) {
        Log("fetch (bad handle)");
        if (error)
            *error = kBadHandle;
        return nullptr;
    }
    const int n = ++g_session.fetches;
    if (auto e = g_script.fetchErrors.find(n); e != g_script.fetchErrors.end()) {
        Log("fetch " + std::to_string(n) + " -> error " + std::to_string(e->second));
        if (error)
            *error = e->second;
        return nullptr;
    }
    if (error)
        *error = 0;
    const char* text = nullptr;
    if (!g_session.ready.empty()) {
        g_session.current = g_session.ready.front();
        g_session.ready.pop_front();
        text = g_session.current.c_str();
    }
    const int status = RecognitionStatus();
    if (recognition)
        *recognition = status;
    Log("fetch " + std::to_string(n) + " " + std::to_string(text ? g_session.current.size() : 0) +
        " bytes -> " + std::to_string(status));
    return text;
}

} // extern "C"
