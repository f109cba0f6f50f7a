// The dictation recorder: 16-bit mono PCM from an audio source, handed over
// in blocks of 200 ms on the recorder's own thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct AudioFormat {
    int sampleRate = 16000;
    int channels = 1;
    int bitsPerSample = 16;

    int blockAlign() const { return channels * bitsPerSample / 8; }
    int byteRate() const { return sampleRate * blockAlign(); }
    // One buffer holds 200 ms: block alignment x (rate / 50) x 10 bytes, 6400
    // bytes at 16 kHz.
    int bufferBytes() const { return blockAlign() * (sampleRate / 50) * 10; }
};

// The number after the "=" that follows "sample_rate" in a session parameter
// text ("..., sample_rate = 16000, ..."); 16000 when the text names none or
// a value that is no plausible rate (8 000 to 48 000).
int SampleRateFromParams(std::string_view params);

class DictationRecorder {
public:
    enum class State { NotCreated = 0, Idle = 1, Stopping = 2, Recording = 3 };
    // A filled block: the bytes and their count. Called on the recorder thread.
    using DataCallback = std::function<void(const char* data, int bytes)>;
    // The capture ended by itself: the input ran out (failed false) or the
    // device failed (failed true). Called on the recorder thread, after the
    // last block went to the data callback.
    using EndCallback = std::function<void(bool failed)>;

    virtual ~DictationRecorder() = default;
    // Prepares the source; Idle on success. Nothing is captured yet.
    virtual bool open(const AudioFormat& format, DataCallback onData, EndCallback onEnd) = 0;
    // Starts capturing; false (still Idle) when the source cannot start.
    virtual bool start() = 0;
    // Ends the capture and returns to Idle. Called from another thread, it
    // returns once the last recorded block (possibly shorter than a buffer)
    // went to the data callback; called from the data callback it only asks
    // the capture to end, and no further block follows.
    virtual void stop() = 0;
    // Stops and releases the source.
    virtual void close() = 0;
    virtual State state() const = 0;
    // Why the last open() or start() failed, when the recorder can tell.
    virtual std::string lastError() const { return {}; }
};
