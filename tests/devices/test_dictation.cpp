// Dictation without a window: the settings, the sample rate of the session
// parameters, the result buffer, the recogniser's session sequence against
// the fake engine library, and the control thread's failures.
#include "devices/DictationControl.h"
#include "devices/DictationSettings.h"
#include "devices/SpeechRecognizer.h"
#include "dictation_support.h"
#include "text/TextCodec.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Polls `done` every 2 ms and gives up with false once 20 s have passed. `done` is always checked
// at least once, so a condition that already holds returns true at once.
bool Eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Leading and trailing spaces and a CRLF ending are trimmed. The `#` line is skipped. Relative
// paths for the library and the audio file are joined to the base directory "/opt/jyx", while an
// absolute voice program path is kept as written. The unknown `colour` key does not disturb the
// other keys.
TEST(DictationSettings, ParsesTheInstallationFile) {
    const DictationSettings s = ParseDictationSettings("# dictation\n"
                                                       " library = lib/libengine.so \r\n"
                                                       "voice_program=/opt/voice/bin/voice\n"
                                                       "appid=12345678\n"
                                                       "audio=sounds/answer.wav\n"
                                                       "max_seconds=90\n"
                                                       "colour=blue\n",
                                                       "/opt/jyx");
    EXPECT_EQ(s.library, "/opt/jyx/lib/libengine.so");
    EXPECT_EQ(s.voiceProgram, "/opt/voice/bin/voice");
    // The login string is built from the `appid` value, with a fixed `work_dir` part appended.
    EXPECT_EQ(s.loginParams(), "appid = 12345678, work_dir = .");
    EXPECT_EQ(s.sessionParams, kDefaultSessionParams);
    EXPECT_EQ(s.audio, "/opt/jyx/sounds/answer.wav");
    EXPECT_EQ(s.maxSeconds, 90);
    EXPECT_TRUE(s.configured());

    // Each case gives the parser text and checks the audio setting, the maximum length and whether
    // dictation counts as set up. Either a library or a voice program is enough for
    // `configured()`. An empty library value counts as none. A `max_seconds` of 0 or "5s" is
    // refused and falls back to 60. Source names without a directory, such as "audiotestsrc", are
    // kept as given rather than joined to "/d".
    struct Case {
        const char* text;
        std::string audio;
        int maxSeconds;
        bool configured;
    } cases[] = {
        {"", "", 60, false},
        {"# library=libengine.so\n", "", 60, false},
        {"library=\n", "", 60, false},
        {"library=/e.so\naudio=audiotestsrc\nmax_seconds=0\n", "audiotestsrc", 60, true},
        {"voice_program=v\naudio=pulsesrc\nmax_seconds=5s\n", "pulsesrc", 60, true},
    };
    for (const Case& c : cases) {
        const DictationSettings p = ParseDictationSettings(c.text, "/d");
        EXPECT_EQ(p.audio, c.audio) << c.text;
        EXPECT_EQ(p.maxSeconds, c.maxSeconds) << c.text;
        EXPECT_EQ(p.configured(), c.configured) << c.text;
        // Whenever the text names no `appid`, the login parameters are the same fixed default
        // string.
        EXPECT_EQ(p.loginParams(), "appid = 3b7d0f2a, work_dir = .") << c.text;
    }
}

TEST(DictationSettings, MissingFileMeansNotOffered) {
    QTemporaryDir dir;
    // An empty directory has no dictation.conf, so no settings are returned and dictation is not
    // offered.
    EXPECT_FALSE(ReadDictationSettings(dir.path().toStdString()));
    QFile f(dir.filePath("dictation.conf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("library=libjyx-speechsim.so\n");
    f.close();
    const auto s = ReadDictationSettings(dir.path().toStdString());
    ASSERT_TRUE(s);
    // Even a bare library file name is joined to the directory that holds the configuration file.
    EXPECT_EQ(s->library, dir.path().toStdString() + "/libjyx-speechsim.so");
}

// The rate is read from a `sample_rate` entry in the comma-separated session parameters. Each
// recorded block is 200 ms of 16-bit mono audio, so `bufferBytes` is rate × 2 × 0.2; for example
// 44100 gives 17640. Missing, empty, non-numeric, zero or out-of-range values, and a key with no
// `=`, fall back to 16000.
TEST(DictationAudio, SampleRateComesFromTheSessionParameters) {
    struct Case {
        const char* params;
        int rate;
        int bufferBytes;
    } cases[] = {
        {kDefaultSessionParams, 16000, 6400},
        {"sub = iat, sample_rate = 8000, result_type = plain", 8000, 3200},
        {"sample_rate=44100", 44100, 17640},
        {"sample_rate   =    22050,domain = iat", 22050, 8820},
        {"sub = iat, domain = iat", 16000, 6400}, // no rate named
        {"sample_rate = , result_type = plain", 16000, 6400},
        {"sample_rate = fast", 16000, 6400},
        {"sample_rate = 0", 16000, 6400},
        {"sample_rate = 960000", 16000, 6400},
        {"sample_rate", 16000, 6400},
    };
    for (const Case& c : cases) {
        AudioFormat f;
        f.sampleRate = SampleRateFromParams(c.params);
        EXPECT_EQ(f.sampleRate, c.rate) << c.params;
        EXPECT_EQ(f.bufferBytes(), c.bufferBytes) << c.params;
        // Two bytes per sample, one channel: 8000 Hz gives 16000 bytes a second.
        EXPECT_EQ(f.byteRate(), c.rate * 2) << c.params;
    }
}

// Capacity grows in whole 4096-byte steps and counts one byte for a closing zero. So 4095 bytes of
// text fit in 4096, but 4096 bytes need 8192. Appending 10000 more makes 14096 bytes plus the
// zero, which rounds up to four steps, 16384.
TEST(DictationResultBuffer, GrowsBy4096ByteStepsAsFarAsAPieceNeeds) {
    ResultBuffer b;
    EXPECT_EQ(b.capacity(), 4096u);
    b.append(std::string(4000, 'a'));
    b.append(std::string(95, 'b')); // 4095 bytes and the closing zero fit
    EXPECT_EQ(b.capacity(), 4096u);
    b.append("c");
    EXPECT_EQ(b.capacity(), 8192u);
    // One piece longer than a whole step is kept whole.
    b.append(std::string(10000, 'd'));
    EXPECT_EQ(b.capacity(), 16384u);
    EXPECT_EQ(b.text().size(), 14096u);
    // Byte 4094 is the last of the 95 'b's, byte 4095 is the lone 'c', and the 'd's start at 4096.
    EXPECT_EQ(b.text().substr(4094, 3), "bcd");
    b.reset();
    // `reset` shrinks the buffer back to one step as well as emptying it.
    EXPECT_EQ(b.capacity(), 4096u);
    EXPECT_TRUE(b.text().empty());
}

// One utterance run through the recogniser, the fake engine and a scripted
// recorder; what the notifier and the engine saw.
struct Utterance {
    // `start` and `stop` hold the return codes of `startListening` and `stopListening`. `began` is
    // set by the speech-begin callback.
    int start = 0;
    int stop = 0;
    bool began = false;
    // `endReason` stays empty until the speech-end callback runs; its presence is what the test
    // waits for.
    std::optional<int> endReason;
    std::string text; // UTF-8
    // One entry for each result piece: whether the engine marked that piece as the last.
    std::vector<bool> lastFlags;
};

struct SessionCase {
    const char* name;
    // Commands for the fake engine: what it returns for each write or fetch, and which call fails.
    std::string script;
    int blocks;
    // What the scripted recorder does after its `blocks` are handed over: wait, run out of input,
    // or fail.
    ScriptedRecorder::After after;
    bool stopByRequest; // stopListening once the blocks were written
    // Extra bytes the recorder hands over after a stop request, as a final short block.
    int tailBytes;
    // Makes the recorder's start fail, so `startListening` fails before any audio is written.
    bool failStart;
    int start;        // result of startListening
    int endReason;    // reason handed to speech end
    std::string text; // recognised text
    QStringList ends; // session ends the engine saw
    int writes;       // audio writes the engine saw
};

// Gives googletest the case name to print, instead of a byte dump of the struct.
void PrintTo(const SessionCase& c, std::ostream* os) {
    *os << c.name;
}

class RecognizerSessions : public ::testing::TestWithParam<SessionCase> {};

// Sets up a recogniser over the fake engine and a scripted recorder and runs one session to its
// speech end. It returns what the callbacks reported. The engine's own log stays in `sim` for the
// caller to check.
Utterance RunUtterance(const SessionCase& c, SpeechSimFiles& sim) {
    sim.script(c.script);
    auto sdk = FakeEngine();
    ScriptedRecorder recorder;
    recorder.blocks = c.blocks;
    recorder.after = c.after;
    recorder.tailBytes = c.tailBytes;
    recorder.failStart = c.failStart;

    Utterance u;
    std::mutex m;
    RecognizerNotifier notifier;
    // Raw pieces in the engine's encoding. They are converted to UTF-8 only once the recogniser is
    // gone.
    std::string gb;
    notifier.speechBegin = [&] { u.began = true; };
    notifier.result = [&](const char* text, bool last) {
        gb += text;
        u.lastFlags.push_back(last);
    };
    notifier.speechEnd = [&](int reason) {
        // The end callback may run on another thread while `Eventually` polls `endReason`, so both
        // sides take `m`.
        std::lock_guard lock(m);
        u.endReason = reason;
    };
    SpeechRecognizer::Timing timing{std::chrono::milliseconds(2), std::chrono::milliseconds(300)};
    {
        // The recogniser lives only inside this block, so it is destroyed before `gb` is read
        // below.
        SpeechRecognizer r(*sdk, recorder, kDefaultSessionParams, notifier, timing);
        u.start = r.startListening();
        if (u.start == 0) {
            if (c.stopByRequest) {
                // The stop comes only after the engine has seen every scripted block. Without this
                // wait the stop could arrive before the writes the case counts.
                EXPECT_TRUE(Eventually([&] { return sim.calls("write").size() >= c.blocks; }));
                u.stop = r.stopListening();
            }
            // Whether the session ends by endpoint, error, running out or a stop request, the test
            // waits for the speech end before checking `listening()`.
            EXPECT_TRUE(Eventually([&] {
                std::lock_guard lock(m);
                return u.endReason.has_value();
            })) << c.name;
            EXPECT_FALSE(r.listening());
        }
    }
    u.text = AnsiToUtf8(gb);
    return u;
}

TEST_P(RecognizerSessions, SequenceAgainstTheFakeEngine) {
    const SessionCase& c = GetParam();
    SpeechSimFiles sim;
    const Utterance u = RunUtterance(c, sim);
    EXPECT_EQ(u.start, c.start);
    // The speech-begin callback must fire exactly when the start succeeded.
    EXPECT_EQ(u.began, c.start == 0);
    if (c.start == 0) {
        ASSERT_TRUE(u.endReason);
        EXPECT_EQ(*u.endReason, c.endReason);
        if (c.stopByRequest) {
            // A stop request returns the same reason that the speech-end callback received.
            EXPECT_EQ(u.stop, c.endReason);
        }
    }
    EXPECT_EQ(u.text, c.text);
    EXPECT_EQ(sim.calls("end"), c.ends);
    EXPECT_EQ(sim.calls("write").size(), c.writes) << sim.log().join('\n').toStdString();
    // The fake engine logs "bad handle" for any call made on a session that has already ended.
    EXPECT_TRUE(sim.log().filter("bad handle").isEmpty()) << "a call after the session ended";
    const QStringList writes = sim.calls("write");
    if (!writes.isEmpty()) {
        // The first block goes with status 1. Every later block has status 2 or 4 and is marked as
        // sound or silence.
        EXPECT_TRUE(writes.first().endsWith(" 1 sound")) << "first block, status 1";
        for (int i = 1; i < writes.size(); ++i)
            EXPECT_TRUE(writes[i].contains(QRegularExpression(" [24] (sound|silence)$")))
                << writes[i].toStdString();
    }
    // Only scripts that contain a `final` line let the engine report completion, so only those
    // must mark the last piece as last.
    const bool completes = c.script.find("final") != std::string::npos;
    if (c.start == 0 && c.endReason == 0 && !u.lastFlags.empty() && completes) {
        EXPECT_TRUE(u.lastFlags.back()) << "the last piece comes with the complete status";
    }
}

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// 1500 characters each, at two or three bytes a character, so the three pieces together outgrow
// the result buffer's first 4096-byte step.
const std::string kLong1 = Repeat("甲", 1500), kLong2 = Repeat("乙", 1500),
                  kLong3 = Repeat("丙", 1500);

using After = ScriptedRecorder::After;
// In "endpoint" the recorder offers 10 blocks but the engine sees only 4, because the endpoint at
// write 4 ends the capture. In "begin refused", `startListening` returns the engine's code and the
// engine sees no write and no session end. Failures while writing or fetching end the session with
// the engine's code as the reason, and keep the text recognised so far.
INSTANTIATE_TEST_SUITE_P(
    Scripts, RecognizerSessions,
    ::testing::Values(
        SessionCase{"endpoint", "partial 2 你好\npartial 3 ，世界\nendpoint 4\nfinal 。\n", 10,
                    After::Wait, false, 0, false, 0, 0, "你好，世界。",
                    QStringList{"end VAD Normal"}, 4},
        SessionCase{"stopped", "partial 1 好的\nfinal 。\n", 3, After::Wait, true, 1000, false, 0,
                    0, "好的。", QStringList{"end normal"}, 5},
        SessionCase{"long",
                    "partial 1 " + kLong1 + "\npartial 2 " + kLong2 + "\npartial 3 " + kLong3 +
                        "\nendpoint 4\n",
                    6, After::Wait, false, 0, false, 0, 0, kLong1 + kLong2 + kLong3,
                    QStringList{"end VAD Normal"}, 4},
        SessionCase{"begin refused", "begin 10118\n", 3, After::Wait, false, 0, false, 10118, 0, "",
                    QStringList{}, 0},
        SessionCase{"recorder fails to start", "", 3, After::Wait, false, 0, true,
                    kSpeechRecorderFailed, 0, "", QStringList{"end start record fail"}, 0},
        SessionCase{"write fails", "partial 1 半句\nwrite 2 10114\n", 5, After::Wait, false, 0,
                    false, 0, 10114, "半句", QStringList{"end err"}, 2},
        SessionCase{"fetch fails", "partial 2 半句\nfetch 1 10200\n", 5, After::Wait, false, 0,
                    false, 0, 10200, "", QStringList{"end err"}, 2},
        SessionCase{"last block fails", "partial 1 好\nwrite 4 10114\n", 3, After::Wait, true, 0,
                    false, 0, 10114, "好", QStringList{"end write err"}, 4},
        SessionCase{"write fails while draining", "partial 1 好\nwrite 4 10114\n", 3, After::Wait,
                    true, 500, false, 0, 10114, "好", QStringList{"end err"}, 4},
        SessionCase{"no speech in time", "endpoint 2 4\n", 5, After::Wait, false, 0, false, 0, 0,
                    "", QStringList{"end VAD Normal"}, 2},
        SessionCase{"slow", "partial 1 部分\nendpoint 2\nincomplete\n", 5, After::Wait, false, 0,
                    false, 0, 0, "部分", QStringList{"end VAD Normal"}, 2},
        SessionCase{"input ran out", "partial 2 文件\nfinal 完\n", 2, After::RunOut, false, 0,
                    false, 0, 0, "文件完", QStringList{"end normal"}, 3},
        SessionCase{"recorder broke", "partial 1 半\n", 2, After::Fail, false, 0, false, 0,
                    kSpeechRecorderFailed, "半", QStringList{"end err"}, 2}),
    [](const auto& info) {
        // googletest test names may hold only letters, digits and underscores, so spaces and other
        // characters become '_'.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(Recognizer, SecondStartWhileListeningIsRefused) {
    SpeechSimFiles sim;
    sim.script("partial 1 好\n");
    auto sdk = FakeEngine();
    ScriptedRecorder recorder;
    std::atomic<int> ends{0};
    RecognizerNotifier n;
    n.speechEnd = [&](int) { ++ends; };
    // `{}` uses the default timing rather than the short one set up by `RunUtterance`.
    SpeechRecognizer r(*sdk, recorder, kDefaultSessionParams, n, {});
    // Stopping when nothing is listening returns 0 and starts nothing.
    EXPECT_EQ(r.stopListening(), 0); // nothing to stop
    ASSERT_EQ(r.startListening(), 0);
    EXPECT_TRUE(r.listening());
    // While a session runs, a second start is refused with `kSpeechBusy` and leaves the session
    // running.
    EXPECT_EQ(r.startListening(), kSpeechBusy);
    EXPECT_EQ(r.stopListening(), 0);
    // Exactly one speech end, for the single session that actually began.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(sim.calls("begin").size(), 1);
    EXPECT_EQ(sim.calls("end"), QStringList{"end normal"});
    EXPECT_EQ(recorder.starts, 1);
    // The begin carried the session parameters.
    EXPECT_EQ(sim.calls("begin").first(), QString("begin ") + kDefaultSessionParams + " -> 0");
}

// The control thread, with the fake engine and a scripted recorder.
class Control : public ::testing::Test {
protected:
    // The part factories read the fixture's flags at the time they are called. A test can
    // therefore change `engineThrows`, `engineMissing` or the script between presses without
    // building a new control. `limit` is the session length after which an utterance without an
    // endpoint is ended.
    void make(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        DictationControl::Parts parts;
        // Three outcomes: an exception, a load failure with a message and no engine, or the fake
        // engine.
        parts.loadSdk = [this](std::string* error) -> std::unique_ptr<SpeechSdk> {
            if (engineThrows)
                throw std::runtime_error("engine wrapper out of memory");
            if (engineMissing) {
                *error = "libengine.so: cannot open shared object file";
                return nullptr;
            }
            return FakeEngine();
        };
        // The control owns each recorder. `recorder` keeps a raw pointer to the latest one so
        // tests can make its open or start fail.
        parts.makeRecorder = [this] {
            auto r = std::make_unique<ScriptedRecorder>();
            recorder = r.get();
            recorder->blocks = 3;
            return r;
        };
        DictationConfig config;
        config.loginParams = "appid = 3b7d0f2a, work_dir = .";
        config.sessionParams = kDefaultSessionParams;
        config.sessionLimit = limit;
        config.timing = {std::chrono::milliseconds(2), std::chrono::milliseconds(300)};
        DictationControl::Events events;
        events.listening = [this] { record("listening"); };
        events.finished = [this](const std::string& text) {
            record("finished " + AnsiToUtf8(text));
        };
        events.failed = [this](const DictationFailure& f) {
            // The failure's step is mapped to a name by its integer value, in the order listed
            // here.
            static const char* steps[] = {"engine", "login", "recorder", "session", "recognition"};
            record(std::string("failed ") + steps[int(f.step)] + " " + std::to_string(f.code) +
                   (f.detail.empty() ? "" : " (" + f.detail + ")"));
        };
        control = std::make_unique<DictationControl>(std::move(parts), config, std::move(events));
    }
    // Called from the control thread. The lock and the notify wake up a test thread waiting in
    // `waitEvents`.
    void record(const std::string& event) {
        std::lock_guard lock(mutex);
        events.push_back(QString::fromStdString(event));
        changed.notify_all();
    }
    // Waits until `n` events were reported and answers them.
    QStringList waitEvents(int n) {
        // Blocks on `changed` until at least `n` events have been recorded.
        WaitFor(mutex, changed, [&] { return events.size() >= n; });
        std::lock_guard lock(mutex);
        return events;
    }
    // Like `waitEvents`, but clears the list so the next call counts from zero.
    QStringList take(int n) {
        QStringList all = waitEvents(n);
        std::lock_guard lock(mutex);
        events.clear();
        return all;
    }

    SpeechSimFiles sim;
    bool engineMissing = false;
    bool engineThrows = false;
    ScriptedRecorder* recorder = nullptr;
    std::unique_ptr<DictationControl> control;
    std::mutex mutex;
    std::condition_variable changed;
    QStringList events;
};

TEST_F(Control, EveryFailureIsReportedOnceAndTheNextPressWorks) {
    // With no engine library, loading fails before any login, and the loader's message is reported
    // with code 0.
    engineMissing = true;
    make();
    control->requestStart();
    EXPECT_EQ(take(1),
              QStringList{"failed engine 0 (libengine.so: cannot open shared object file)"});

    engineMissing = false;
    sim.script("login 10407\n");
    control->requestStart();
    EXPECT_EQ(take(1), QStringList{"failed login 10407"});

    sim.script("begin 10118\n");
    control->requestStart();
    EXPECT_EQ(take(1), QStringList{"failed session 10118"});

    // The recorder pointer can be read here because an earlier press has already created a
    // recorder.
    ASSERT_NE(recorder, nullptr);
    recorder->failOpen = true; // no device: opened again at the next press
    sim.script("");
    control->requestStart();
    EXPECT_EQ(take(1), QStringList{"failed recorder -4 (no such device)"});

    recorder->failOpen = false;
    recorder->failStart = true;
    // A failed start is reported the same way as a failed open. Both also end the engine session
    // as "start record fail", as the list of ends below shows.
    control->requestStart();
    EXPECT_EQ(take(1), QStringList{"failed recorder -4 (no such device)"});

    recorder->failStart = false;
    sim.script("write 2 10114\n");
    control->requestStart();
    // Recognition can fail only after listening began, so "listening" comes first.
    EXPECT_EQ(take(2), QStringList({"listening", "failed recognition 10114"}));

    sim.script("partial 1 好的\nendpoint 2\nfinal 。\n");
    control->requestStart();
    EXPECT_EQ(take(2), QStringList({"listening", "finished 好的。"}));

    // The log-in is tried until it succeeds, then kept.
    EXPECT_EQ(sim.calls("login").size(), 2);
    EXPECT_EQ(sim.calls("end"), QStringList({"end start record fail", "end start record fail",
                                             "end err", "end VAD Normal"}));
    control.reset();
    // Destroying the control logs out as its last engine call.
    EXPECT_EQ(sim.log().last(), "logout");
}

// An exception inside a request is a failed request, not the end of the
// control thread (and of the program with it).
TEST_F(Control, AnExceptionFailsTheRequestAndTheThreadGoesOn) {
    // `loadSdk` throws, and the control reports this as a failed session, code 0, carrying the
    // exception's message.
    engineThrows = true;
    make();
    control->requestStart();
    EXPECT_EQ(take(1), QStringList{"failed session 0 (engine wrapper out of memory)"});
    engineThrows = false;
    sim.script("partial 1 好的\nendpoint 2\nfinal 。\n");
    control->requestStart();
    EXPECT_EQ(take(2), QStringList({"listening", "finished 好的。"}));
}

TEST_F(Control, StopRequestEndsTheUtteranceWithItsText) {
    make();
    sim.script("partial 1 请坐\nfinal 。\n");
    control->requestStart();
    // The second request arrives while the first is being served. Only one session begins, as the
    // single "begin" call checked below shows.
    control->requestStart(); // a second start while listening is not served
    EXPECT_EQ(waitEvents(1), QStringList{"listening"});
    // The stop is sent only after three blocks have been written, so some text exists to be
    // returned.
    ASSERT_TRUE(Eventually([&] { return sim.calls("write").size() >= 3; }));
    control->requestStop();
    // `waitEvents` did not clear the list, so "listening" is taken again along with the result.
    EXPECT_EQ(take(2), QStringList({"listening", "finished 请坐。"}));
    EXPECT_EQ(sim.calls("begin").size(), 1);
    EXPECT_EQ(sim.calls("end"), QStringList{"end normal"});
}

TEST_F(Control, SessionWithoutEndpointEndsAfterTheLimitWithWhatWasRecognised) {
    // A 200 ms limit ends the session well before the test's 20-second wait.
    make(std::chrono::milliseconds(200));
    sim.script("partial 2 说到一半\n"); // the engine never hears the speaker stop
    control->requestStart();
    // The limit ends the session with a normal end, and the partial text is delivered as the
    // finished text.
    EXPECT_EQ(take(2), QStringList({"listening", "finished 说到一半"}));
    EXPECT_EQ(sim.calls("end"), QStringList{"end normal"});
    // The thread goes on serving.
    sim.script("endpoint 1\nfinal 好\n");
    control->requestStart();
    EXPECT_EQ(take(2), QStringList({"listening", "finished 好"}));
}

TEST_F(Control, EndingTheProgramWhileListeningEndsTheSessionAndLogsOut) {
    make();
    sim.script("partial 1 未完\n");
    control->requestStart();
    EXPECT_EQ(waitEvents(1), QStringList{"listening"});
    // Destroying the control while it listens ends the session normally and logs out.
    control.reset();
    EXPECT_EQ(sim.calls("end"), QStringList{"end normal"});
    EXPECT_EQ(sim.log().last(), "logout");
}

} // namespace
