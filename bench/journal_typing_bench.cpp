// Typing in a transcript editor holding 100 000 characters, with the crash
// journal on and off, in the same run:
//   (a) one typed character, repainted, with the editor's events processed;
//       with the journal on, its write follows every fifth character (a
//       fast typist's five characters a second against its one write a
//       second), so every write and its share of the typing are counted;
//   (b) one journal write alone after a one-character change: the longest
//       a keystroke can wait for the journal.
// The database is in write-ahead mode as during a session.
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
#include <QTemporaryDir>
#include <QTextBlock>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int kWriteEvery = 5;

QString Transcript() {
    const QString question = QStringLiteral(
        "询问人：请你把当天发生的事情经过详细地说一下，包括时间、地点和在场的人员？");
    const QString answer = QStringLiteral(
        "被询问人：那天上午九点左右我在店里整理货架，两个人进来问有没有外地的香烟卖，"
        "我说没有，他们看了一会儿就走了，后来下午执法人员就来检查了。");
    QString t;
    for (int i = 0; t.size() < 100'000; ++i)
        t += (i % 2 ? answer : question) + QLatin1Char('\n');
    return t.left(100'000);
}

struct Bench {
    QTemporaryDir dir;
    CDBConnection conn;
    std::unique_ptr<Database> db;
    std::unique_ptr<WriteAheadLog> log;
    SystemClock clock;
    ScriptedPrompt prompt;

    Bench() {
        SetProgramDir(dir.path().toStdString());
        InstallClock(&clock);
        InstallPrompt(&prompt);
        Session().loginName = "admin";
        Session().officerName = "李明";
        Session().transcriptType = "烟草局笔录";
        const std::string path = (dir.path() + "/SysReg.db").toStdString();
        conn.Open(path.c_str());
        db = std::make_unique<Database>(conn);
        for (const TableDef* t : schema::all())
            db->exec(t->createSql());
        log = std::make_unique<WriteAheadLog>(conn, path);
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

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
    std::map<std::string, std::pair<double, double>> times;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Shared();
    // The first editor of the process fills the font and glyph caches; it is
    // not measured, so neither side pays for them.
    {
        auto warm = Editor(false);
        for (int i = 0; i < 300; ++i)
            TypeOne(*warm);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.times;
    const std::string on = "BM_TypingJournalOn/min_time:3.000",
                      off = "BM_TypingJournalOff/min_time:3.000",
                      write = "BM_JournalWrite/min_time:2.000";
    if (t.count(on) && t.count(off))
        std::printf("typing, journal on / off (target <= 1.1): %.3f (real time %.3f)\n",
                    t.at(on).second / t.at(off).second, t.at(on).first / t.at(off).first);
    if (t.count(write) && t.count(off))
        std::printf("one journal write / one keystroke: %.2f (real time %.2f)\n",
                    t.at(write).second / t.at(off).second, t.at(write).first / t.at(off).first);
    benchmark::Shutdown();
    return 0;
}
