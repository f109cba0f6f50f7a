/*
 * Loads a card-reader shared library at run time and exposes its five entry points through
 * CardReader. CardDevice::read opens the reader, reads the raw data, decodes the text into card
 * fields and, if asked, decodes the photo into a BMP file. The reader is loaded on the first read
 * through the Loader, and a try-lock turns an overlapping read into Busy. SharedCardDevice is one
 * process-wide device whose library path comes from the settings file.
 */
#include "devices/CardReader.h"

#include "app/AppContext.h"
#include "text/SettingsText.h"

#include <QSaveFile>

#include <dlfcn.h>

#include <cstring>

namespace {

// Each override forwards to its resolved function pointer; LoadCardReaderLibrary returns an
// instance only when all five pointers resolved.
class LibraryCardReader : public CardReader {
public:
    JyxCardOpenFn openFn = nullptr;
    JyxCardReadFn readFn = nullptr;
    JyxCardDecodeTextFn decodeTextFn = nullptr;
    JyxCardErrorTextFn errorTextFn = nullptr;
    JyxCardDecodePhotoFn decodePhotoFn = nullptr;

    int open(int port, const char* config, int* handle) override {
        return openFn(port, config, handle);
    }
    int read(int handle, unsigned char* text, unsigned char* photo, unsigned char* extra) override {
        return readFn(handle, text, photo, extra);
    }
    int decodeText(const unsigned char* text, char* out, int* length) override {
        return decodeTextFn(text, out, length);
    }
    int errorText(int code, char* out, int size) override { return errorTextFn(code, out, size); }
    int decodePhoto(const unsigned char* photo, const char* format, int option, unsigned char* out,
                    int* length) override {
        return decodePhotoFn(photo, format, option, out, length);
    }
};

// On failure, error names the missing symbol. The || chain below stops at the first failure, so
// later symbols are never looked up.
template <class Fn> bool Resolve(void* library, const char* name, Fn& fn, std::string* error) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    if (!fn && error)
        *error = std::string("missing entry point ") + name;
    return fn != nullptr;
}

// If the write is short or commit fails, the temporary file is discarded and any existing file
// stays unchanged.
bool WriteFile(const QString& path, const unsigned char* bytes, int length) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(reinterpret_cast<const char*>(bytes), length) != length)
        return false;
    return file.commit();
}

} // namespace

std::unique_ptr<CardReader> LoadCardReaderLibrary(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error)
            *error = "no card-reader library is set up";
        return nullptr;
    }
    // RTLD_NOW resolves the library's symbols at load time, so an unresolved dependency fails here
    // rather than mid-read. RTLD_LOCAL keeps its symbols out of the global namespace.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        if (error)
            *error = dlerror();
        return nullptr;
    }
    auto reader = std::make_unique<LibraryCardReader>();
    if (!Resolve(library, JYX_CARD_OPEN, reader->openFn, error) ||
        !Resolve(library, JYX_CARD_READ, reader->readFn, error) ||
        !Resolve(library, JYX_CARD_DECODE_TEXT, reader->decodeTextFn, error) ||
        !Resolve(library, JYX_CARD_ERROR_TEXT, reader->errorTextFn, error) ||
        !Resolve(library, JYX_CARD_DECODE_PHOTO, reader->decodePhotoFn, error)) {
        dlclose(library);
        return nullptr;
    }
    // Never closed: the reader is used until the process ends.
    return reader;
}

// The last "library" line wins. With no such line, an empty view goes to SettingPath.
std::string ParseCardReaderLibraryPath(std::string_view text, const std::string& programDir) {
    std::string_view path;
    ForEachSetting(text, [&](std::string_view key, std::string_view value) {
        if (key == "library")
            path = value;
    });
    return SettingPath(path, programDir);
}

std::string ReadCardReaderLibraryPath(const std::string& programDir) {
    const auto text = ReadSettingFile(programDir, kCardReaderSettingsFile);
    // A missing settings file gives an empty path, which LoadCardReaderLibrary reports as not set
    // up.
    return text ? ParseCardReaderLibraryPath(*text, programDir) : std::string();
}

CardDevice::CardDevice(Loader loader) : m_loader(std::move(loader)) {}

CardReadResult CardDevice::read(const CardReadRequest& request) {
    CardReadResult result;
    // A second caller does not wait; it gets Busy at once.
    std::unique_lock lock(m_busy, std::try_to_lock);
    if (!lock.owns_lock()) {
        result.status = CardReadResult::Status::Busy;
        return result;
    }
    // The load is tried again on every read until a reader loads.
    if (!m_reader && m_loader)
        m_reader = m_loader();
    if (!m_buffers)
        m_buffers = std::make_unique<Buffers>();
    // Fresh buffers for every read: a failed decode must not hand on the
    // previous card's particulars as if they were this card's.
    *m_buffers = Buffers{};
    Buffers& b = *m_buffers;
    // Copies exactly the two characters of "{}" with no terminator.
    std::memcpy(b.config.data(), "{}", 2);

    // Opens port 0; without a reader, or when open fails, the result is OpenFailed with a message.
    if (!m_reader || m_reader->open(0, b.config.data(), &b.handle) != 0) {
        result.status = CardReadResult::Status::OpenFailed;
        result.messages << QString::fromUtf8(kReaderNotOpenMessage);
        return result;
    }
    // A failed read keeps the default status and adds no message.
    if (m_reader->read(b.handle, b.text.data(), b.photo.data(), b.extra.data()) != 0)
        return result; // NotRead, silently
    result.status = CardReadResult::Status::Read;
    decodeText(result, request);
    if (request.photo)
        decodePhoto(result, request);
    return result;
}

void CardDevice::decodeText(CardReadResult& result, const CardReadRequest& request) {
    Buffers& b = *m_buffers;
    int length = JYX_CARD_TEXT_SIZE;
    // On a decode error the message is added, but parsing still runs on whatever the buffer holds.
    if (const int code = m_reader->decodeText(b.text.data(), b.decodedText.data(), &length)) {
        m_reader->errorText(code, b.errorText.data(), JYX_CARD_ERROR_SIZE);
        const std::string_view error(b.errorText.data(),
                                     strnlen(b.errorText.data(), b.errorText.size()));
        result.messages << QString::fromUtf8(kCardDecodeFailedMessage) + CardText(error);
    }
    // Whatever the buffer holds, up to its first zero byte.
    const std::string_view text(b.decodedText.data(),
                                strnlen(b.decodedText.data(), b.decodedText.size()));
    result.card = ParseCardJson(text, request.today);
}

void CardDevice::decodePhoto(CardReadResult& result, const CardReadRequest& request) {
    Buffers& b = *m_buffers;
    int length = JYX_CARD_PHOTO_SIZE;
    // Asks for BMP output with option -1; any failure returns without a message.
    if (m_reader->decodePhoto(b.photo.data(), "BMP", -1, b.decodedPhoto.data(), &length) != 0)
        return;
    // Writes only when the reported length fits the buffer and a path was given.
    if (length <= 0 || length > JYX_CARD_PHOTO_SIZE || request.photoPath.isEmpty())
        return;
    // photoPath is set only after the file was written and committed.
    if (WriteFile(request.photoPath, b.decodedPhoto.data(), length))
        result.photoPath = request.photoPath;
}

// Built on first use. Its loader reads the library path from the program directory each time it
// runs, that is, until a load succeeds.
CardDevice& SharedCardDevice() {
    static CardDevice device(
        [] { return LoadCardReaderLibrary(ReadCardReaderLibraryPath(ProgramDir())); });
    return device;
}
