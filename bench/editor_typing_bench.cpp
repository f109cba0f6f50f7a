// Cost of typing and of opening a long transcript in the text area, against a
// plain QTextEdit without colouring or ruled lines, measured in the same run.
//   (a) one typed character (and its Backspace), repainted: coloured / plain
//   (b) opening: setting the text and colouring it once / setting plain text
// The ratios are printed after the runs.
#include "BenchSupport.h"
#include "RatioReporter.h"
#include "transcript/TranscriptTextEdit.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// About 1 000 000 characters of alternating question and answer paragraphs.
const QString& Transcript() {
    static const QString text = InterviewText(1'000'000);
    return text;
}

// The font the text area shows "小四" with: 宋体 at 22/20 × 12 points.
QFont PlainFont() {
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(13.2);
    return font;
}

template <class Edit> void Prepare(Edit& edit) {
    edit.resize(900, 700);
    edit.show();
    // Caret inside an answer paragraph in the middle of the text.
    QTextCursor c(edit.document()->findBlockByNumber(edit.document()->blockCount() / 2 + 1));
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 12);
    edit.setTextCursor(c);
    edit.ensureCursorVisible();
    QApplication::processEvents();
}

template <class Edit> void TypeOne(Edit& edit) {
    QTest::keyClick(&edit, Qt::Key_A);
    edit.viewport()->repaint();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    edit.viewport()->repaint();
}

void BM_TypingColoured(benchmark::State& state) {
    TranscriptTextEdit edit;
    edit.setTranscriptText(Transcript());
    Prepare(edit);
    for (auto _ : state)
        TypeOne(edit);
}
BENCHMARK(BM_TypingColoured)->Unit(benchmark::kMicrosecond);

void BM_TypingPlain(benchmark::State& state) {
    QTextEdit edit;
    edit.setAcceptRichText(false);
    edit.setFont(PlainFont());
    edit.setPlainText(Transcript());
    Prepare(edit);
    for (auto _ : state)
        TypeOne(edit);
}
BENCHMARK(BM_TypingPlain)->Unit(benchmark::kMicrosecond);

void BM_OpenColoured(benchmark::State& state) {
    TranscriptTextEdit edit;
    for (auto _ : state) {
        edit.setTranscriptText(Transcript());
        QApplication::processEvents();
    }
}
BENCHMARK(BM_OpenColoured)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenPlain(benchmark::State& state) {
    QTextEdit edit;
    edit.setAcceptRichText(false);
    edit.setFont(PlainFont());
    for (auto _ : state) {
        edit.setPlainText(Transcript());
        QApplication::processEvents();
    }
}
BENCHMARK(BM_OpenPlain)->Unit(benchmark::kMillisecond)->Iterations(3);

// Everything runs on the GUI thread, so the CPU ratio is the one to trust on
// a loaded machine; the real-time ratio includes waiting.
void PrintRatios(const RatioReporter& reporter) {
    using First = RatioReporter::First;
    reporter.print("typing, coloured / plain (target <= 1.5)", "BM_TypingColoured",
                   "BM_TypingPlain", First::Cpu);
    reporter.print("opening, coloured / plain", "BM_OpenColoured", "BM_OpenPlain", First::Cpu);
}

} // namespace

int main(int argc, char** argv) {
    UseOffscreenPlatform();
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv, PrintRatios);
}
