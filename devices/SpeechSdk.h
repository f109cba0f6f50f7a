// The speech engine: the six operations of its library behind an interface,
// the library loaded with dlopen from the path of the dictation setting.
#pragma once

#include "devices/SpeechSdkAbi.h"

#include <memory>
#include <string>

class SpeechSdk {
public:
    virtual ~SpeechSdk() = default;
    virtual int login(const char* user, const char* password, const char* params) = 0;
    virtual int logout() = 0;
    virtual const char* sessionBegin(const char* grammar, const char* params, int* error) = 0;
    virtual int sessionEnd(const char* session, const char* hints) = 0;
    virtual int audioWrite(const char* session, const void* data, unsigned int length,
                           int audioStatus, int* endpoint, int* recognition) = 0;
    virtual const char* getResult(const char* session, int* recognition, int waitMs,
                                  int* error) = 0;
};

// Loads an engine library and looks up its six entry points. Nothing (and
// the reason in *error) when the file is missing or lacks an entry point.
// A loaded library stays loaded for the life of the process.
std::unique_ptr<SpeechSdk> LoadSpeechSdkLibrary(const std::string& path,
                                                std::string* error = nullptr);
