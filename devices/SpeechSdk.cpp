/*
 * Loads an engine library with dlopen and wraps its six C entry points in LibrarySpeechSdk, whose
 * methods pass each call unchanged to the pointer looked up for it. LoadSpeechSdkLibrary resolves
 * every pointer before it hands the object out, so a returned engine has all six entry points set.
 */
#include "devices/SpeechSdk.h"

#include <dlfcn.h>

namespace {

// Its pointers are filled in only by LoadSpeechSdkLibrary. The object holds no handle to the
// library, so destroying it leaves the library loaded.
class LibrarySpeechSdk : public SpeechSdk {
public:
    JyxSpeechLoginFn loginFn = nullptr;
    JyxSpeechLogoutFn logoutFn = nullptr;
    JyxSpeechSessionBeginFn beginFn = nullptr;
    JyxSpeechSessionEndFn endFn = nullptr;
    JyxSpeechAudioWriteFn writeFn = nullptr;
    JyxSpeechGetResultFn resultFn = nullptr;

    int login(const char* user, const char* password, const char* params) override {
        return loginFn(user, password, params);
    }
    int logout() override { return logoutFn(); }
    const char* sessionBegin(const char* grammar, const char* params, int* error) override {
        return beginFn(grammar, params, error);
    }
    int sessionEnd(const char* session, const char* hints) override {
        return endFn(session, hints);
    }
    int audioWrite(const char* session, const void* data, unsigned int length, int audioStatus,
                   int* endpoint, int* recognition) override {
        return writeFn(session, data, length, audioStatus, endpoint, recognition);
    }
    const char* getResult(const char* session, int* recognition, int waitMs, int* error) override {
        return resultFn(session, recognition, waitMs, error);
    }
};

// Casts the dlsym result to the typedef of the entry point. On failure it names the missing symbol
// in *error, when one is given.
template <class Fn> bool Resolve(void* library, const char* name, Fn& fn, std::string* error) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    if (!fn && error)
        *error = std::string("missing entry point ") + name;
    return fn != nullptr;
}

} // namespace

std::unique_ptr<SpeechSdk> LoadSpeechSdkLibrary(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error)
            *error = "no speech engine library is set up";
        return nullptr;
    }
    // RTLD_NOW resolves the library's own undefined symbols at load time, so a library with broken
    // dependencies fails here and not at its first call. RTLD_LOCAL keeps its symbols out of the
    // lookups of libraries loaded later.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        if (error)
            *error = dlerror();
        return nullptr;
    }
    auto sdk = std::make_unique<LibrarySpeechSdk>();
    // The || chain stops at the first entry point that is missing, so *error names that one alone.
    if (!Resolve(library, JYX_SPEECH_LOGIN, sdk->loginFn, error) ||
        !Resolve(library, JYX_SPEECH_LOGOUT, sdk->logoutFn, error) ||
        !Resolve(library, JYX_SPEECH_SESSION_BEGIN, sdk->beginFn, error) ||
        !Resolve(library, JYX_SPEECH_SESSION_END, sdk->endFn, error) ||
        !Resolve(library, JYX_SPEECH_AUDIO_WRITE, sdk->writeFn, error) ||
        !Resolve(library, JYX_SPEECH_GET_RESULT, sdk->resultFn, error)) {
        // The library is closed only when an entry point is missing; the unique_ptr then frees the
        // half-filled object.
        dlclose(library);
        return nullptr;
    }
    // Never closed: the engine may keep threads of its own until the process ends.
    return sdk;
}
