// journal-typist DB: a transcript editor on the database DB that types the
// harness's sequence (KillHarness.h) at a steady pace, as an officer would,
// and saves every few hundred characters; it runs until it is killed. At
// its start it does what the program does after a crash: the write-ahead
// log of a session, and the newest journal entry restored into the editor
// (else the stored transcript opened, else a new one). After each character
// it writes the text's length to standard output.
#include "app/AppContext.h"
#include "app/Clock.h"
#include "app/Database.h"
#include "app/WriteAheadLog.h"
#include "tools/journal-harness/KillHarness.h"
#include "transcript/CJyxMakeDlg.h"
#include "transcript/JournalRecovery.h"
#include "transcript/TranscriptTextEdit.h"
#include "ui/Prompt.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kKeyIntervalMs = 15;
constexpr int kSaveEvery = 400;

void Report(qsizetype length) {
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(length));
    // Straight to the pipe: a buffered report could outlive the kill.
    if (::write(1, line, std::size_t(n)) < 0)
        std::_Exit(3);
}

CJyxMakeDlg* OpenEditor(CDBConnection& conn) {
    Database db(conn);
    const std::vector<JournalEntry> entries = LoadJournal(db);
    if (!entries.empty())
        return RestoreJournalEntry(nullptr, entries.front(), conn);
    auto* editor = new CJyxMakeDlg(nullptr, {}, EditorCommands{}, conn);
    CDBRecordSet row = conn.ExecuteQuery("select jyx_id from jyx_content");
    if (!row.IsEof()) {
        const QString id = QString::fromStdString(ReadText(row, 0, ColumnEncoding::Gbk));
        row.FreeRecordSet();
        editor->loadRecord(id, EditorMode::Modify);
        return editor;
    }
    editor->findChild<QLineEdit*>("idNumber")->setText("35010219900101123X");
    editor->findChild<QLineEdit*>("name")->setText(QStringLiteral("张三"));
    return editor;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: journal-typist DB\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);
    SetProgramDir(QFileInfo(path).absolutePath().toStdString());
    SystemClock clock;
    InstallClock(&clock);
    ScriptedPrompt prompt; // every question answered with its default
    InstallPrompt(&prompt);
    SessionValues& s = Session();
    s.loginName = "admin";
    s.officerName = "李明";
    s.unitName = "青岚市烟草专卖局";
    s.transcriptType = "烟草局笔录";
    s.transcriptKind = "询问笔录";

    CDBConnection conn;
    if (conn.Open(path.toUtf8().constData()) != 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    WriteAheadLog log(conn, path.toStdString());
    log.start();
    std::unique_ptr<CJyxMakeDlg> editor(OpenEditor(conn));
    editor->show();
    TranscriptTextEdit* text = editor->textEdit();
    const QString start = text->transcriptText();
    if (start != TypistText(int(start.size()))) {
        std::fprintf(stderr, "the editor holds another text\n");
        return 4;
    }
    Report(start.size());

    QTimer keys;
    keys.setInterval(kKeyIntervalMs);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        text->moveCursor(QTextCursor::End);
        const int length = int(text->document()->characterCount()) - 1;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, TypistText(length + 1).right(1));
        QApplication::sendEvent(text, &press);
        Report(length + 1);
        if ((length + 1) % kSaveEvery == 0)
            editor->save(false);
    });
    keys.start();
    return app.exec();
}
