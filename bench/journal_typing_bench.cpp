// Typing in a transcript editor holding 100 000 characters, with the crash
// journal on and off, in the same run:
//   (a) one typed character, repainted, with the editor's events processed;
//       with the journal on, its write follows every fifth character (a
//       fast typist's five characters a second against its one write a
//       second), so every write and its share of the typing are counted;
//   (b) one journal write alone after a one-character change: the longest
//       a keystroke can wait for the journal.
// The database is in write-ahead mode as during a session.
#include "BenchSupport.h"
#include "RatioReporter.h"
#include "app/AppContext.h"
#include "app/Clock.h"
#include "app/Database.h"
#include "app/WriteAheadLog.h"
#include "transcript/CJyxMakeDlg.h"
#include "transcript/JournalController.h"
#include "transcript/TranscriptTextEdit.h"
#include "ui/Prompt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBlock>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWriteEvery = 5;

QString Transcript() {
    return InterviewText(100'000).left(100'000);
}

// The program folder with every table, as during a session.
struct Bench : ProgramFolder {
    std::unique_ptr<WriteAheadLog> log;
    SystemClock clock;
    ScriptedPrompt prompt;

    Bench() : ProgramFolder(schema::all()) {
        makeProgramDir();
        InstallClock(&clock);
        InstallPrompt(&prompt);
        Session().loginName = "admin";
        Session().officerName = "李明";
        Session().transcriptType = "烟草局笔录";
        log = std::make_unique<WriteAheadLog>(conn, dbPath());
        log->start();
    }
};

Bench& Shared() {
    static Bench* b = new Bench;
    return *b;
}

std::unique_ptr<CJyxMakeDlg> Editor(bool journal) {
    auto e = std::make_unique<CJyxMakeDlg>(nullptr, Transcript(), EditorCommands{}, Shared().conn);
    e->findChild<QLineEdit*>("idNumber")->setText("35010219900101123X");
    e->findChild<QLineEdit*>("name")->setText(QStringLiteral("张三"));
    e->show();
    e->findChild<JournalController*>()->stop(); // written by the loop below
    TranscriptTextEdit* text = e->textEdit();
    QTextCursor c(text->document()->findBlockByNumber(text->document()->blockCount() / 2 + 1));
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 12);
    text->setTextCursor(c);
    text->ensureCursorVisible();
    QApplication::processEvents();
    if (journal)
        e->findChild<JournalController*>()->tick(); // the entry's base
    return e;
}

void TypeOne(CJyxMakeDlg& e) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("字"));
    QApplication::sendEvent(e.textEdit(), &press);
    e.textEdit()->viewport()->repaint();
    QApplication::processEvents();
}

void Typing(benchmark::State& state, bool journal) {
    auto e = Editor(journal);
    JournalController* j = e->findChild<JournalController*>();
    int typed = 0;
    for (auto _ : state) {
        TypeOne(*e);
        if (journal && ++typed % kWriteEvery == 0)
            j->tick();
    }
}

void BM_TypingJournalOn(benchmark::State& state) {
    Typing(state, true);
}
BENCHMARK(BM_TypingJournalOn)->Unit(benchmark::kMicrosecond)->MinTime(3);

void BM_TypingJournalOff(benchmark::State& state) {
    Typing(state, false);
}
BENCHMARK(BM_TypingJournalOff)->Unit(benchmark::kMicrosecond)->MinTime(3);

void BM_JournalWrite(benchmark::State& state) {
    auto e = Editor(true);
    JournalController* j = e->findChild<JournalController*>();
    QTextCursor c = e->textEdit()->textCursor();
    for (auto _ : state) {
        state.PauseTiming();
        c.insertText(QStringLiteral("字"));
        state.ResumeTiming();
        j->tick();
    }
}
BENCHMARK(BM_JournalWrite)->Unit(benchmark::kMicrosecond)->MinTime(2);

// The shared program folder, and a first editor of the process that fills the
// font and glyph caches; it is not measured, so neither side pays for them.
void Prepare() {
    Shared();
    auto warm = Editor(false);
    for (int i = 0; i < 300; ++i)
        TypeOne(*warm);
}

void PrintRatios(const RatioReporter& reporter) {
    using First = RatioReporter::First;
    reporter.print("typing, journal on / off (target <= 1.1)", "BM_TypingJournalOn",
                   "BM_TypingJournalOff", First::Cpu, 3);
    reporter.print("one journal write / one keystroke", "BM_JournalWrite", "BM_TypingJournalOff",
                   First::Cpu);
}

} // namespace

int main(int argc, char** argv) {
    UseOffscreenPlatform();
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv, Prepare, PrintRatios);
}
