// The WAV files of sound recordings: a "RIFF"/"WAVE" form with a "fmt "
// chunk, a "fact" chunk and the "data" chunk of samples in the order they
// were captured. Samples are gathered in a buffer of one second and written
// through; when the file is closed, or when a write fails, the header's sizes
// are made to describe exactly the samples that reached the file, so what
// was recorded always plays.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>

struct WavFormat {
    std::uint16_t formatTag = 1; // PCM
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSecond = 8000;
    std::uint32_t bytesPerSecond = 16000;
    std::uint16_t blockAlign = 2;
    std::uint16_t bitsPerSample = 16;
    QByteArray extra; // the extra bytes of a format other than PCM
};

// Where each part of the header lies (PCM format).
namespace wav_layout {
inline constexpr int kRiffSize = 4;
inline constexpr int kPcmHeaderBytes = 56; // up to the first sample
} // namespace wav_layout

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter(); // closes
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (replaces) the file and writes the header with a "data" chunk
    // of size 0 and a "fact" value of 0xFFFFFFFF.
    bool open(const QString& path, const WavFormat& format = {});
    // The same on a device that is open for reading and writing and empty;
    // the caller keeps it alive until close().
    bool open(QIODevice* device, const WavFormat& format = {});

    // Takes `length` bytes of samples: the number taken, or -1 when the
    // writer is not open, the arguments are wrong or writing has failed
    // (after which nothing more is taken).
    qint64 write(const char* data, qint64 length);
    // Writes what is buffered and fixes the header: the "data" and "RIFF"
    // sizes, a pad byte after an odd "data" chunk, the "fact" value 0. False
    // when some samples could not be written (the file still describes
    // those that were).
    bool close();

    bool isOpen() const { return m_device != nullptr; }
    bool failed() const { return m_failed; }
    QString errorString() const { return m_error; }
    // Sample bytes taken so far, and those of them that reached the file.
    std::uint64_t bytesTaken() const { return m_taken; }
    std::uint64_t bytesOnFile() const { return m_onFile; }

private:
    bool writeHeader();
    bool flush();
    bool finishHeader();
    void fail(const QString& why);

    std::unique_ptr<QIODevice> m_file; // the file open(path) made
    QIODevice* m_device = nullptr;
    WavFormat m_format;
    QByteArray m_buffer;
    qint64 m_dataStart = 0;     // offset of the first sample
    std::uint64_t m_taken = 0;  // sample bytes accepted by write()
    std::uint64_t m_onFile = 0; // sample bytes the device accepted
    bool m_failed = false;
    QString m_error;
};
