/*
 * Writes a WAV file whose sizes are unknown until the end. The header goes out with zero sizes,
 * samples gather in a buffer that is written out about once per second of audio, and close seeks
 * back to fill in the RIFF size, the fact value and the data size. The path overload owns its
 * QFile; the device overload writes into a device the caller keeps. After the first failure every
 * write is refused, but close still patches the header for what reached the device.
 */
#include "devices/WavWriter.h"

#include <QFile>
#include <QtEndian>

namespace {

void PutU16(QByteArray& out, std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void PutU32(QByteArray& out, std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

QByteArray U32(std::uint32_t v) {
    QByteArray out;
    PutU32(out, v);
    return out;
}

// A chunk never grows past what a 32-bit size field can say.
constexpr std::uint64_t kMaxData = 0xFFFFFFFFull - 64 - 0xFFFF;

} // namespace

WavWriter::~WavWriter() {
    close();
}

bool WavWriter::open(const QString& path, const WavFormat& format) {
    close();
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: every write reaches the file at once, so a full disk shows
    // at the write that met it, not at some later flush.
    if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_error = file->errorString();
        return false;
    }
    // If the header cannot be written, the file is closed here when its unique_ptr goes out of
    // scope.
    if (!open(file.get(), format))
        return false;
    m_file = std::move(file);
    return true;
}

bool WavWriter::open(QIODevice* device, const WavFormat& format) {
    close();
    m_device = device;
    m_format = format;
    m_buffer.clear();
    // The buffer's space is reserved ahead of time: 32000 bytes for 16 kHz mono 16-bit audio, and
    // never less than 4096.
    m_buffer.reserve(std::max<int>(format.bytesPerSecond, 4096));
    m_taken = m_onFile = 0;
    m_failed = false;
    m_error.clear();
    if (!writeHeader()) {
        m_device = nullptr;
        return false;
    }
    return true;
}

bool WavWriter::writeHeader() {
    // PCM gets the 16-byte fmt body. Any other tag adds a count and its extra bytes, and an odd
    // total such as 16+2+1 = 19 gets one pad byte, as RIFF chunks keep even sizes.
    const bool pcm = m_format.formatTag == 1;
    QByteArray fmt;
    PutU16(fmt, m_format.formatTag);
    PutU16(fmt, m_format.channels);
    PutU32(fmt, m_format.samplesPerSecond);
    PutU32(fmt, m_format.bytesPerSecond);
    PutU16(fmt, m_format.blockAlign);
    PutU16(fmt, m_format.bitsPerSample);
    if (!pcm) {
        PutU16(fmt, static_cast<std::uint16_t>(m_format.extra.size()));
        fmt.append(m_format.extra);
    }
    QByteArray h("RIFF");
    PutU32(h, 0); // fixed when the file is closed
    h.append("WAVE");
    h.append("fmt ");
    PutU32(h, static_cast<std::uint32_t>(fmt.size()));
    h.append(fmt);
    if (fmt.size() % 2)
        h.append('\0');
    h.append("fact");
    PutU32(h, 4);
    PutU32(h, 0xFFFFFFFFu);
    h.append("data");
    PutU32(h, 0);
    // For PCM this is 12 + 8 + 16 + 12 + 8 = 56 bytes, and the data size field is the four bytes
    // just before it.
    m_dataStart = h.size();
    if (m_device->write(h) != h.size()) {
        m_error = m_device->errorString();
        return false;
    }
    return true;
}

qint64 WavWriter::write(const char* data, qint64 length) {
    if (!m_device || m_failed || !data || length < 0)
        return -1;
    // The limit counts every byte taken, both buffered and already written.
    if (m_taken + static_cast<std::uint64_t>(length) > kMaxData) {
        fail(QStringLiteral("录音文件已达到WAV格式的大小上限"));
        return -1;
    }
    m_buffer.append(data, length);
    m_taken += static_cast<std::uint64_t>(length);
    if (m_buffer.size() >= static_cast<qsizetype>(m_format.bytesPerSecond) && !flush())
        return -1;
    return length;
}

bool WavWriter::flush() {
    if (m_buffer.isEmpty())
        return true;
    const qint64 written = m_device->write(m_buffer);
    // Bytes from a partial write are counted, so finishHeader knows what actually reached the
    // device.
    if (written > 0)
        m_onFile += static_cast<std::uint64_t>(written);
    if (written != m_buffer.size()) {
        fail(m_device->errorString());
        return false;
    }
    m_buffer.clear();
    return true;
}

void WavWriter::fail(const QString& why) {
    m_failed = true;
    // Only the first reason is kept, so later errors do not hide the cause.
    if (m_error.isEmpty())
        m_error = why.isEmpty() ? QStringLiteral("写入失败") : why;
}

bool WavWriter::finishHeader() {
    std::uint64_t data = m_onFile;
    // After a failure the data is cut to whole blocks: with blockAlign 4, 1030 bytes on file count
    // as 1028.
    if (m_failed) // a sample cut by the failure does not count
        data -= data % std::max<std::uint16_t>(m_format.blockAlign, 1);
    std::uint64_t end = m_dataStart + data;
    bool ok = true;
    // An odd data size gets a pad byte past its end, which the data size field itself does not
    // include.
    if (data % 2) {
        ok = m_device->seek(end) && m_device->write("\0", 1) == 1;
        if (ok)
            ++end;
    }
    if (auto* file = qobject_cast<QFileDevice*>(m_device))
        file->resize(end); // drop a part-written sample after a failure
    const auto put = [&](qint64 at, std::uint32_t v) {
        return m_device->seek(at) && m_device->write(U32(v)) == 4;
    };
    // The "fact" value and the "data" size are the last two fields before the samples.
    const qint64 factValue = m_dataStart - 12;
    // The padding result comes last in the chain, so a failed pad byte still lets all three fields
    // be patched.
    ok = put(wav_layout::kRiffSize, static_cast<std::uint32_t>(end - 8)) && put(factValue, 0) &&
         put(m_dataStart - 4, static_cast<std::uint32_t>(data)) && ok;
    return ok;
}

bool WavWriter::close() {
    // With no device open, only the outcome of the previous file is reported.
    if (!m_device)
        return !m_failed;
    // A failed flush is recorded by fail, and the close still goes on to patch the header.
    flush();
    const bool header = finishHeader();
    if (!header)
        fail(m_device->errorString());
    if (m_file)
        m_file->close();
    m_file.reset();
    m_device = nullptr;
    return !m_failed;
}
