/*
 * These tests exercise ReadAloud with a voice that produces a fixed 100 samples per character and
 * can block each piece until the test releases it. An output records the samples it would play and
 * the control calls made on it. The blocking lets a test change speed, pause, stop or start a new
 * reading while a worker is still inside synthesize. The tests check how text splits into pieces,
 * the speeds passed per piece, and that a stale finished signal is dropped. A final test runs the
 * real espeak-ng voice when its Mandarin voice is installed.
 */
#include "devices/EspeakVoice.h"
#include "devices/ReadAloud.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Makes 100 samples per character; can hold each piece until released, so a
// test acts while a reading is in progress.
class FakeVoice : public SpeechVoice {
public:
    bool available() const override { return true; }
    int sampleRate() const override { return 16000; }
    // Records the piece and its rate before any wait, so waitForPieces sees it at once. While
    // held, it blocks until a release credit exists and then uses one up. It returns true even
    // when the sink asks it to stop early.
    bool synthesize(const QString& text, int rate, const SampleSink& sink) override {
        {
            std::unique_lock lock(m_mutex);
            m_spoken.push_back({text, rate});
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return !m_hold || m_released > 0; });
            if (m_hold)
                --m_released;
        }
        std::vector<std::int16_t> samples(100, 7);
        // Emits one 100-sample block per UTF-16 unit, which is what the 8 * 100 * 2 byte count in
        // the tests relies on.
        for (int i = 0; i < text.size(); ++i)
            if (!sink(samples.data(), int(samples.size())))
                return true;
        return true;
    }
    // Must be called before read so that the first piece already blocks.
    void hold() { m_hold = true; }
    // Each credit lets one held piece through; release(100) in effect frees the rest of a reading.
    void release(int pieces = 1) {
        std::lock_guard lock(m_mutex);
        m_released += pieces;
        m_changed.notify_all();
    }
    // Returns once n pieces have entered synthesize, so the caller knows a reading is under way.
    void waitForPieces(std::size_t n) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_spoken.size() >= n; });
    }
    std::vector<std::pair<QString, int>> spoken() {
        std::lock_guard lock(m_mutex);
        return m_spoken;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<QString, int>> m_spoken;
    bool m_hold = false;
    // Release credits not yet used up by held pieces.
    int m_released = 0;
};

// Keeps what would have been played and the calls made on it.
class CaptureOutput : public PcmOutput {
public:
    void start(int rate) override { calls.push_back("start " + std::to_string(rate)); }
    // Takes the lock because played() may copy the bytes while the reader is still writing them.
    void write(const QByteArray& pcm) override {
        std::lock_guard lock(mutex);
        bytes += pcm;
    }
    qint64 queuedBytes() const override { return 0; }
    void pause() override { calls.push_back("pause"); }
    void resume() override { calls.push_back("resume"); }
    void stop() override { calls.push_back("stop"); }
    QByteArray played() {
        std::lock_guard lock(mutex);
        return bytes;
    }

    std::mutex mutex;
    QByteArray bytes;
    std::vector<std::string> calls;
};

// The declaration order matters: reader is built from voice and output, so both must be
// initialised first.
struct Reader {
    std::shared_ptr<FakeVoice> voice = std::make_shared<FakeVoice>();
    std::shared_ptr<CaptureOutput> output = std::make_shared<CaptureOutput>();
    ReadAloud reader{voice, output};

    void readToEnd(const QString& text) {
        // The spy exists before read is called, so a finished signal emitted early is still
        // counted.
        QSignalSpy done(&reader, &ReadAloud::finished);
        reader.read(text);
        ASSERT_TRUE(done.wait(5000));
    }
};

TEST(ReadAloudPieces, SentencesAndLines) {
    // Splits after 。, ？, ！ and ； and at line breaks, but not after ：. Blank lines give no piece,
    // and a last piece without an end mark is kept.
    EXPECT_EQ(SpeechPieces(QStringLiteral("问：你叫什么名字？答：张三。\n\n问：住哪里；答 青岚市")),
              (QStringList{QStringLiteral("问：你叫什么名字？"), QStringLiteral("答：张三。"),
                           QStringLiteral("问：住哪里；"), QStringLiteral("答 青岚市")}));
    EXPECT_TRUE(SpeechPieces(QStringLiteral(" \n\n ")).isEmpty());
}

TEST(ReadAloudCommands, ReadsEveryPieceAtStandardSpeed) {
    Reader r;
    r.readToEnd(QStringLiteral("第一句。第二句！"));
    EXPECT_EQ(r.voice->spoken(),
              (std::vector<std::pair<QString, int>>{{QStringLiteral("第一句。"), 0},
                                                    {QStringLiteral("第二句！"), 0}}));
    EXPECT_EQ(r.output->played().size(), 8 * 100 * 2); // eight characters, 16-bit samples
    EXPECT_EQ(r.output->calls.front(), "start 16000");
}

// The first piece is taken at rate 0 before Slow is set, and the two later pieces use -3. hold
// stays set, so release(100) is needed before the next reading can run.
TEST(ReadAloudCommands, SpeedChangesTheCurrentReadingOnlyUntilTheNext) {
    Reader r;
    r.voice->hold();
    r.reader.read(QStringLiteral("一。二。三。"));
    r.voice->waitForPieces(1);
    r.reader.setSpeed(ReadSpeed::Slow);
    QSignalSpy done(&r.reader, &ReadAloud::finished);
    r.voice->release(3);
    ASSERT_TRUE(done.wait(5000));
    const auto spoken = r.voice->spoken();
    ASSERT_EQ(spoken.size(), 3u);
    EXPECT_EQ(spoken[0].second, 0);
    EXPECT_EQ(spoken[1].second, -3); // the rest of this reading is slow
    r.voice->release(100);
    r.readToEnd(QStringLiteral("四。"));
    EXPECT_EQ(r.voice->spoken().back().second, 0); // the next reading starts at the standard speed

    Reader fresh;
    fresh.reader.setSpeed(ReadSpeed::Fast); // before any reading: nothing happens
    EXPECT_EQ(fresh.reader.rate(), 0);
}

TEST(ReadAloudCommands, NewReadingStopsTheOldOne) {
    Reader r;
    r.voice->hold();
    r.reader.read(QStringLiteral("旧的一句。旧的二句。"));
    r.voice->waitForPieces(1);
    // Frees the held old piece so its worker can end once the new reading stops it.
    r.voice->release(100);
    r.readToEnd(QStringLiteral("新的。"));
    EXPECT_NE(std::find(r.output->calls.begin(), r.output->calls.end(), "stop"),
              r.output->calls.end());
    EXPECT_EQ(r.voice->spoken().back().first, QStringLiteral("新的。"));
}

// A reading that ended on its own posts its end to the GUI thread; when a new
// reading starts, or the reading is stopped, before that news arrives, it must
// not reach the listeners as the end of the new one.
TEST(ReadAloudCommands, AnEndThatArrivesLateIsDropped) {
    // The yield loop waits until the worker has ended, so its finished news is queued but not yet
    // delivered when the new reading starts or stop is called. The final release frees the held
    // new reading before its Reader is destroyed.
    for (const bool startAnother : {true, false}) {
        Reader r;
        QSignalSpy done(&r.reader, &ReadAloud::finished);
        r.reader.read(QStringLiteral("旧的。"));
        while (r.reader.reading())
            std::this_thread::yield(); // the worker is done; its news is queued
        if (startAnother) {
            r.voice->hold();
            r.reader.read(QStringLiteral("新的。"));
        } else {
            r.reader.stop();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(done.count(), 0) << (startAnother ? "new reading" : "stopped");
        r.voice->release(100);
    }
}

// Pause and resume do nothing before a reading, and an empty text starts none. The second pause
// adds no second "pause" call, as the expected call list shows.
TEST(ReadAloudCommands, PauseResumeStopAndSilence) {
    Reader r;
    r.reader.pause(); // before any reading: nothing happens
    r.reader.resume();
    EXPECT_TRUE(r.output->calls.empty());
    r.reader.read(QString()); // empty text: nothing heard
    EXPECT_FALSE(r.reader.reading());

    r.voice->hold();
    r.reader.read(QStringLiteral("一。二。"));
    r.voice->waitForPieces(1);
    r.reader.pause();
    r.reader.pause();
    EXPECT_TRUE(r.reader.paused());
    r.reader.resume();
    r.voice->release(100);
    r.reader.stop();
    EXPECT_FALSE(r.reader.reading());
    EXPECT_EQ(r.output->calls,
              (std::vector<std::string>{"start 16000", "pause", "resume", "stop"}));
}

// Destroying the reader mid-reading must leave "stop" as the last call on the output.
TEST(ReadAloudCommands, DestroyingTheReaderDuringSpeechSilencesIt) {
    auto voice = std::make_shared<FakeVoice>();
    auto output = std::make_shared<CaptureOutput>();
    voice->hold();
    {
        ReadAloud reader(voice, output);
        reader.read(QStringLiteral("一。二。三。"));
        voice->waitForPieces(1);
        voice->release(100);
    }
    EXPECT_EQ(output->calls.back(), "stop");
}

TEST(EspeakVoice, MandarinIntoABuffer) {
    EspeakVoice voice;
    if (!voice.available())
        GTEST_SKIP() << "espeak-ng's Mandarin voice is not installed";
    auto samplesAt = [&](int rate) {
        std::size_t count = 0;
        EXPECT_TRUE(voice.synthesize(QStringLiteral("询问人问，你叫什么名字。"), rate,
                                     [&](const std::int16_t*, int n) {
                                         count += std::size_t(n);
                                         return true;
                                     }));
        return count;
    };
    const std::size_t standard = samplesAt(0);
    EXPECT_GT(standard, std::size_t(voice.sampleRate()) / 2); // at least half a second
    // Rate -3 must give more samples than rate 0, and rate 3 fewer. WordsPerMinute(0) fixes the
    // standard speed at 175.
    EXPECT_GT(samplesAt(-3), standard);
    EXPECT_LT(samplesAt(3), standard);
    EXPECT_EQ(EspeakVoice::WordsPerMinute(0), 175);
}

} // namespace
