// Dictation with the event loop: the recorder over GStreamer (a test tone and
// a WAV file), the process's dictation serving editors, and the whole path
// from audiotestsrc through the recorder into the fake engine and back.
#include "devices/Dictation.h"
#include "devices/GstDictationRecorder.h"
#include "dictation_support.h"
#include "text/TextCodec.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

// Turns a UTF-8 literal into a `QString`.
QString U(const char* s) {
    return QString::fromUtf8(s);
}

// The blocks a recorder handed over, safe to read from the test thread.
struct Blocks {
    std::mutex mutex;
    std::vector<std::string> blocks;
    std::atomic<int> ends{0};
    std::atomic<bool> endFailed{false};
    // A test hook that gets the number of blocks received so far; it may stop the recorder or
    // throw.
    std::function<void(int count)> onBlock; // runs on the recorder thread

    // Each block is copied under the lock, then `onBlock` runs after the lock is released. A hook
    // that stops the recorder or throws therefore does not hold `mutex`.
    DictationRecorder::DataCallback data() {
        return [this](const char* d, int n) {
            int count;
            {
                std::lock_guard lock(mutex);
                blocks.emplace_back(d, std::size_t(n));
                count = int(blocks.size());
            }
            if (onBlock)
                onBlock(count);
        };
    }
    DictationRecorder::EndCallback end() {
        // Records whether the capture ended as failed and counts how many times it ended.
        return [this](bool failed) {
            endFailed = failed;
            ++ends;
        };
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return blocks;
    }
    int count() {
        std::lock_guard lock(mutex);
        return int(blocks.size());
    }
};

// Reads the bytes as 16-bit samples, ignoring an odd trailing byte. Any sample beyond ±1000 counts
// as sound.
bool HasSound(const std::string& pcm) {
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
        std::int16_t v;
        std::memcpy(&v, pcm.data() + i, 2);
        if (v > 1000 || v < -1000)
            return true;
    }
    return false;
}

// Writes `v` as four little-endian bytes, as WAV headers require.
void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xff));
}
void Put16(std::string& out, std::uint16_t v) {
    out.push_back(char(v & 0xff));
    out.push_back(char(v >> 8));
}

// A 16 kHz mono 16-bit WAV file holding `samples`.
std::string WavBytes(const std::string& samples) {
    // The RIFF size is everything after its first 8 bytes: "WAVE", the 24-byte fmt chunk and the
    // 8-byte data header come to 36, plus the samples. The fmt chunk below is PCM (1), one
    // channel, 16000 Hz, 32000 bytes a second, 2-byte frames and 16 bits a sample.
    std::string w = "RIFF";
    Put32(w, std::uint32_t(36 + samples.size()));
    w += "WAVEfmt ";
    Put32(w, 16);
    Put16(w, 1);
    Put16(w, 1);
    Put32(w, 16000);
    Put32(w, 32000);
    Put16(w, 2);
    Put16(w, 16);
    w += "data";
    Put32(w, std::uint32_t(samples.size()));
    return w + samples;
}

TEST(GstRecorder, TestToneComesIn200MsBlocksAndStopsAndStartsAgain) {
    GstDictationRecorder recorder("audiotestsrc");
    Blocks b;
    // Opening builds the capture but does not start it, so the recorder is idle until `start`.
    ASSERT_TRUE(recorder.open(AudioFormat{}, b.data(), b.end())) << recorder.lastError();
    EXPECT_EQ(recorder.state(), DictationRecorder::State::Idle);
    for (int round = 0; round < 2; ++round) {
        const int before = b.count();
        ASSERT_TRUE(recorder.start()) << recorder.lastError();
        EXPECT_EQ(recorder.state(), DictationRecorder::State::Recording);
        EXPECT_FALSE(recorder.start()); // one capture at a time
        // `QTRY_` keeps the event loop running while it waits, up to 20 s.
        QTRY_VERIFY_WITH_TIMEOUT(b.count() >= before + 3, 20000);
        recorder.stop();
        EXPECT_EQ(recorder.state(), DictationRecorder::State::Idle);
        const std::vector<std::string> blocks = b.taken();
        const int after = int(blocks.size());
        for (int i = before; i < after; ++i) {
            // Every block of a round but the last is a full 6400 bytes (200 ms at 16 kHz). Only
            // the last may be cut short by the stop.
            if (i + 1 < after) {
                EXPECT_EQ(blocks[i].size(), 6400u) << i;
            }
            EXPECT_LE(blocks[i].size(), 6400u);
            EXPECT_TRUE(HasSound(blocks[i])) << i;
        }
        // After `stop` returns, no more blocks arrive.
        EXPECT_EQ(b.count(), after) << "nothing after the stop";
    }
    // The tone never runs out, and a stop does not invoke the end callback.
    EXPECT_EQ(b.ends, 0);
    recorder.close();
    EXPECT_EQ(recorder.state(), DictationRecorder::State::NotCreated);
}

TEST(GstRecorder, WavFileIsHandedOverExactlyAndEndsTheCapture) {
    QTemporaryDir dir;
    std::string samples;
    // 7200 samples is 14400 bytes: two 6400-byte blocks and 1600 bytes left over. The values stay
    // between -10000 and 9999.
    for (int i = 0; i < 7200; ++i) // 0.45 s: two full blocks and a short one
        Put16(samples, std::uint16_t(std::int16_t((i * 37) % 20000 - 10000)));
    const QString path = dir.filePath("answer.wav");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const std::string wav = WavBytes(samples);
    f.write(wav.data(), qint64(wav.size()));
    f.close();

    GstDictationRecorder recorder(path.toStdString());
    Blocks b;
    ASSERT_TRUE(recorder.open(AudioFormat{}, b.data(), b.end())) << recorder.lastError();
    ASSERT_TRUE(recorder.start()) << recorder.lastError();
    // The end of the file ends the capture once and not as a failure.
    QTRY_COMPARE_WITH_TIMEOUT(b.ends.load(), 1, 20000);
    EXPECT_FALSE(b.endFailed);
    const std::vector<std::string> blocks = b.taken();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].size(), 6400u);
    EXPECT_EQ(blocks[1].size(), 6400u);
    EXPECT_EQ(blocks[2].size(), 1600u);
    // The blocks joined together are exactly the sample bytes, without the WAV header.
    EXPECT_EQ(blocks[0] + blocks[1] + blocks[2], samples);
    QTRY_COMPARE(recorder.state(), DictationRecorder::State::Idle);
    // The file plays again from its start.
    ASSERT_TRUE(recorder.start()) << recorder.lastError();
    QTRY_COMPARE_WITH_TIMEOUT(b.ends.load(), 2, 20000);
    // Three more blocks from the replay make six in all.
    EXPECT_EQ(b.taken().size(), 6u);
}

TEST(GstRecorder, MissingFileCannotStartAndSaysWhy) {
    GstDictationRecorder recorder("/nonexistent/answer.wav");
    Blocks b;
    // Opening a missing file may or may not fail. Either way no capture starts, an error is set
    // and no block arrives.
    if (recorder.open(AudioFormat{}, b.data(), b.end())) {
        EXPECT_FALSE(recorder.start());
        EXPECT_EQ(recorder.state(), DictationRecorder::State::Idle);
    }
    EXPECT_FALSE(recorder.lastError().empty());
    EXPECT_EQ(b.count(), 0);
}

TEST(GstRecorder, StopFromTheDataCallbackEndsTheDeliveryAtOnce) {
    GstDictationRecorder recorder("audiotestsrc");
    Blocks b;
    // The hook stops the capture from inside the data callback at block two.
    b.onBlock = [&](int count) {
        if (count == 2)
            recorder.stop(); // as the recogniser does when the speaker stopped
    };
    ASSERT_TRUE(recorder.open(AudioFormat{}, b.data(), b.end()));
    ASSERT_TRUE(recorder.start()) << recorder.lastError();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.state(), DictationRecorder::State::Idle, 20000);
    // No third block follows a stop made inside the callback.
    EXPECT_EQ(b.count(), 2);
    b.onBlock = nullptr;
    ASSERT_TRUE(recorder.start()) << recorder.lastError();
    QTRY_VERIFY_WITH_TIMEOUT(b.count() >= 3, 20000);
    recorder.stop();
}

// A data callback that throws ends the capture as failed; the thread does
// not take the program down, and the recorder starts again.
TEST(GstRecorder, AnExceptionInTheDataCallbackEndsTheCaptureAsFailed) {
    GstDictationRecorder recorder("audiotestsrc");
    Blocks b;
    // The hook throws on the second block. The recorder turns this into a failed end instead of
    // letting the exception leave its thread.
    b.onBlock = [](int count) {
        if (count == 2)
            throw std::runtime_error("recogniser out of memory");
    };
    ASSERT_TRUE(recorder.open(AudioFormat{}, b.data(), b.end()));
    ASSERT_TRUE(recorder.start()) << recorder.lastError();
    QTRY_COMPARE_WITH_TIMEOUT(b.ends.load(), 1, 20000);
    EXPECT_TRUE(b.endFailed);
    QTRY_COMPARE(recorder.state(), DictationRecorder::State::Idle);
    b.onBlock = nullptr;
    ASSERT_TRUE(recorder.start()) << recorder.lastError();
    // Two blocks came from the failed round, so at least two more show that the restart delivers
    // audio.
    QTRY_VERIFY_WITH_TIMEOUT(b.count() >= 4, 20000);
    recorder.stop();
}

TEST(DictationText, Gb2312WithLineBreaksBecomesTranscriptText) {
    // GB2312 bytes are decoded, and both CRLF and a lone CR become LF. Empty input gives a null
    // string.
    EXPECT_EQ(DictatedText(Utf8ToAnsi("第一句。\r\n第二句\r第三句")),
              U("第一句。\n第二句\n第三句"));
    EXPECT_EQ(DictatedText(""), QString());
}

// The process's dictation with the fake engine and a scripted recorder.
class Service : public ::testing::Test {
protected:
    // The library points at the fake engine, and the audio source is the test tone.
    Service() {
        settings.library = JYX_SPEECHSIM_PATH;
        settings.audio = "audiotestsrc";
    }
    DictationService::ControlFactory
    scripted(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return [this, limit](DictationControl::Events events) {
            DictationControl::Parts parts;
            parts.loadSdk = [](std::string* error) {
                return LoadSpeechSdkLibrary(JYX_SPEECHSIM_PATH, error);
            };
            parts.makeRecorder = [this] {
                auto r = std::make_unique<ScriptedRecorder>();
                r->blocks = blocks;
                return r;
            };
            DictationConfig config;
            config.loginParams = settings.loginParams();
            config.sessionParams = settings.sessionParams;
            config.sessionLimit = limit;
            config.timing = {std::chrono::milliseconds(2), std::chrono::milliseconds(300)};
            return std::make_unique<DictationControl>(std::move(parts), config, std::move(events));
        };
    }
    // The spies are replaced together with the service, so counts start at zero for each new
    // service.
    void makeService(DictationService::ControlFactory factory) {
        service = std::make_unique<DictationService>(settings, std::move(factory));
        texts = std::make_unique<QSignalSpy>(service.get(), &DictationService::textReady);
        messages = std::make_unique<QSignalSpy>(service.get(), &DictationService::message);
        states = std::make_unique<QSignalSpy>(service.get(), &DictationService::activeChanged);
    }

    SpeechSimFiles sim;
    DictationSettings settings;
    int blocks = 3;
    std::unique_ptr<DictationService> service;
    std::unique_ptr<QSignalSpy> texts, messages, states;
    QObject editorA, editorB;
};

TEST_F(Service, SecondPressEndsTheUtteranceAndTheTextGoesToItsEditor) {
    sim.script("partial 1 请坐\nfinal 。\n");
    makeService(scripted());
    ASSERT_TRUE(service->offered());
    service->press(&editorA);
    EXPECT_TRUE(service->active());
    ASSERT_EQ(states->size(), 1);
    // `activeChanged` carries the editor and the new state.
    EXPECT_EQ(states->at(0).at(0).value<QObject*>(), &editorA);
    EXPECT_TRUE(states->at(0).at(1).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(sim.calls("write").size() >= 3, 20000);

    // The message goes to the editor that pressed, and the session for `editorA` keeps running.
    service->press(&editorB); // another editor cannot start a second utterance
    ASSERT_EQ(messages->size(), 1);
    EXPECT_EQ(messages->at(0).at(0).value<QObject*>(), &editorB);
    EXPECT_EQ(messages->at(0).at(1).toString(), U(kDictationOtherEditor));

    // A second press by the editor that started ends the utterance and sends its text to that
    // editor.
    service->press(&editorA);
    QTRY_COMPARE_WITH_TIMEOUT(texts->size(), 1, 20000);
    EXPECT_EQ(texts->at(0).at(0).value<QObject*>(), &editorA);
    EXPECT_EQ(texts->at(0).at(1).toString(), U("请坐。"));
    EXPECT_FALSE(service->active());
    ASSERT_EQ(states->size(), 2);
    EXPECT_FALSE(states->at(1).at(1).toBool());
    EXPECT_EQ(sim.calls("begin").size(), 1);
    EXPECT_EQ(sim.calls("end"), QStringList{"end normal"});
    EXPECT_EQ(messages->size(), 1);
}

TEST_F(Service, EveryFailureShowsOneMessageAndTheNextPressWorks) {
    makeService(scripted());
    struct Step {
        const char* script;
        QString message; // empty: the text arrives
    } steps[] = {
        {"login 10407\n", U(kDictationLoginFailed)},
        {"begin 10118\n", U(kDictationSessionFailed).arg(10118)},
        {"write 2 10114\n", U(kDictationRecognitionFailed).arg(10114)},
        {"endpoint 2\n", U(kDictationNothingHeard)},
        {"partial 1 好的\nendpoint 2\n", {}},
    };
    for (const Step& step : steps) {
        sim.script(step.script);
        messages->clear();
        texts->clear();
        service->press(&editorA);
        // Waits for the press to end, then waits 20 ms more to catch any signal that arrives late.
        QTRY_VERIFY_WITH_TIMEOUT(!service->active(), 20000);
        QTest::qWait(20); // nothing more follows
        // An empty message means the step should deliver text. Otherwise exactly one message and
        // no text should arrive.
        if (step.message.isEmpty()) {
            EXPECT_EQ(messages->size(), 0) << step.script;
            ASSERT_EQ(texts->size(), 1) << step.script;
            EXPECT_EQ(texts->at(0).at(1).toString(), U("好的"));
        } else {
            ASSERT_EQ(messages->size(), 1) << step.script;
            EXPECT_EQ(messages->at(0).at(1).toString(), step.message);
            EXPECT_EQ(texts->size(), 0) << step.script;
        }
    }
}

TEST_F(Service, EditorClosedMeanwhileReceivesNothing) {
    sim.script("partial 1 没说完\n");
    makeService(scripted());
    auto* closing = new QObject;
    service->press(closing);
    QTRY_VERIFY_WITH_TIMEOUT(sim.calls("write").size() >= 3, 20000);
    // Deleting the editor ends the running utterance normally and drops its text.
    delete closing; // the utterance is ended, its text dropped
    QTRY_VERIFY_WITH_TIMEOUT(!service->active(), 20000);
    EXPECT_EQ(sim.calls("end"), QStringList{"end normal"});
    EXPECT_EQ(texts->size(), 0);
    EXPECT_EQ(messages->size(), 0);

    // The next press, from another editor, is served.
    sim.script("endpoint 1\nfinal 好\n");
    service->press(&editorB);
    QTRY_COMPARE_WITH_TIMEOUT(texts->size(), 1, 20000);
    EXPECT_EQ(texts->at(0).at(0).value<QObject*>(), &editorB);
}

TEST_F(Service, VoiceInputProgramIsStartedInsteadWhenItExists) {
    QTemporaryDir dir;
    const QString marker = dir.filePath("started");
    const QString program = dir.filePath("voice-input");
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A shell script that only creates the marker file, so the test can tell the program ran.
    f.write(("#!/bin/sh\ntouch '" + marker + "'\n").toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    settings.voiceProgram = program.toStdString();
    makeService(scripted());
    service->press(&editorA);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
    // Starting the program does not make the built-in dictation active, and no engine call is
    // made.
    EXPECT_FALSE(service->active());
    EXPECT_TRUE(sim.log().isEmpty()) << "the engine is not used";

    // Not there: the built-in dictation serves when an engine is set up ...
    settings.voiceProgram = dir.filePath("missing").toStdString();
    sim.script("endpoint 1\nfinal 好\n");
    makeService(scripted());
    service->press(&editorA);
    QTRY_COMPARE_WITH_TIMEOUT(texts->size(), 1, 20000);
    // ... and without one, the user is told.
    settings.library.clear();
    makeService(scripted());
    service->press(&editorA);
    ASSERT_EQ(messages->size(), 1);
    EXPECT_EQ(messages->at(0).at(1).toString(),
              U(kDictationProgramMissing).arg(dir.filePath("missing")));
}

TEST_F(Service, NothingIsOfferedWithoutTheSetting) {
    // Without settings there is nothing to offer, and a press does nothing.
    DictationService none(std::nullopt);
    EXPECT_FALSE(none.offered());
    none.press(&editorA);
    EXPECT_FALSE(none.active());
}

// The whole path: a test tone through the GStreamer recorder into the fake
// engine library, the recognised text back on the GUI thread.
TEST_F(Service, FullRunFromTheTestToneThroughTheEngine) {
    sim.script("partial 2 我们\npartial 3 到了\nendpoint 4\nfinal 。\n");
    // No factory is given here, so the service builds its own control. It uses the GStreamer
    // recorder with the test tone from `settings`.
    service = std::make_unique<DictationService>(settings);
    QSignalSpy text(service.get(), &DictationService::textReady);
    service->press(&editorA);
    QTRY_COMPARE_WITH_TIMEOUT(text.size(), 1, 20000);
    EXPECT_EQ(text.at(0).at(1).toString(), U("我们到了。"));
    const QStringList writes = sim.calls("write");
    ASSERT_EQ(writes.size(), 4);
    // Four full 6400-byte blocks: the first with status 1, and the later ones with status 2 until
    // the endpoint at write 4.
    EXPECT_EQ(writes[0], "write 1 6400 1 sound");
    EXPECT_EQ(writes[3], "write 4 6400 2 sound");
    EXPECT_EQ(sim.calls("end"), QStringList{"end VAD Normal"});
    EXPECT_EQ(sim.calls("login"), QStringList{"login appid = 3b7d0f2a, work_dir = . -> 0"});
    service.reset();
    // Destroying the service logs the engine out as its last call.
    EXPECT_EQ(sim.log().last(), "logout");
}

} // namespace
