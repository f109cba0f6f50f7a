/*
 * Starts the crash journal for a session and offers its unsaved entries back. StartCrashJournal
 * starts a write-ahead log owned by the main window, then queues OfferJournalRecovery. That
 * function loops: it shows the recovery dialog and runs each chosen entry in a modal editor built
 * by RestoreJournalEntry.
 */
#include "transcript/JournalRecovery.h"

#include "app/Database.h"
#include "app/TranscriptVersions.h"
#include "app/WriteAheadLog.h"
#include "transcript/CJournalRecoveryDlg.h"
#include "transcript/CJyxMakeDlg.h"
#include "transcript/JournalController.h"
#include "ui/Prompt.h"

#include <QTimer>

namespace {

// The write-ahead log of a session, owned by the main window.
class JournalSession : public QObject {
public:
    explicit JournalSession(QObject* owner)
        : QObject(owner), m_log(SystemDb(), ProgramPath("SysReg.db")) {
        m_log.start();
        // The version table and the index every save reads its row by, made
        // now rather than during the first save of the session.
        Database db(SystemDb());
        TranscriptVersions(db).ensureTable();
    }

private:
    WriteAheadLog m_log;
};

} // namespace

CJyxMakeDlg* RestoreJournalEntry(QWidget* parent, const JournalEntry& entry,
                                 CDBConnection& connection) {
    SessionValues& s = Session();
    if (!entry.header.type.isEmpty())
        s.transcriptType = entry.header.type.toStdString();
    s.transcriptKind = entry.record.kind.toStdString();
    auto* editor = new CJyxMakeDlg(parent, {}, DefaultEditorCommands(), connection);
    // A stored transcript deleted since comes back as a new one.
    if (!entry.header.recordId.isEmpty())
        editor->loadRecord(entry.header.recordId, entry.header.mode);
    // setRecord comes after loadRecord, so the journalled content overrides what was read from the
    // stored row.
    editor->setRecord(entry.record);
    editor->applyKind();
    // Adopting the entry's key makes the editor's journal keep writing that same entry rather than
    // creating a second one.
    if (auto* journal = editor->findChild<JournalController*>())
        journal->adopt(entry.key);
    return editor;
}

void OfferJournalRecovery(QWidget* parent, CDBConnection& connection) {
    Database db(connection);
    // The journal is reloaded on every round, so an entry saved or discarded in the editor that
    // just closed is not offered again.
    for (;;) {
        bool failed = false;
        std::vector<JournalEntry> entries = LoadJournal(db, &failed);
        if (failed) {
            Messages().show(parent,
                            QStringLiteral("未保存的笔录内容读取失败：") +
                                QString::fromStdString(db.lastError()),
                            Prompt::Icon::Warning);
            return;
        }
        if (entries.empty())
            return;
        CJournalRecoveryDlg dialog(std::move(entries), db, parent);
        if (dialog.exec() != QDialog::Accepted || !dialog.chosen())
            return;
        // The unique_ptr deletes the editor once its modal run returns.
        std::unique_ptr<CJyxMakeDlg> editor(
            RestoreJournalEntry(parent, *dialog.chosen(), connection));
        editor->exec();
    }
}

void StartCrashJournal(QWidget* mainWindow) {
    new JournalSession(mainWindow);
    // A zero-delay single shot runs the offer only after control returns to the event loop, once
    // the main window has finished starting.
    QTimer::singleShot(0, mainWindow, [mainWindow] { OfferJournalRecovery(mainWindow); });
}
