// The editor's crash journal (transcript/CrashJournal.h): about once a
// second, when the editor holds something its last save does not, what
// changed is written to the journal; a save, or closing the editor (which
// saves or discards), removes the entry. An editor destroyed any other way
// leaves its entry for the next start to offer back.
//
// The write runs on the GUI thread between keystrokes and is kept small:
// reading the controls, finding the changed stretch of text and appending
// it to the log of the database costs well under a millisecond, and the
// disk flush happens on the checkpoint thread (app/WriteAheadLog.h).
#pragma once

#include "transcript/CrashJournal.h"

#include <QObject>
#include <QTimer>

class CJyxMakeDlg;
class Database;

class JournalController : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 1000;

    // Created by the editor, which owns it.
    JournalController(CJyxMakeDlg& editor, Database& db);

    const QString& key() const { return m_writer.key(); }
    bool hasEntry() const { return m_writer.hasEntry(); }
    // Continues a restored entry instead of starting a new one.
    void adopt(const QString& key);
    void setInterval(int ms) { m_timer.setInterval(ms); }
    // No more journalling (benchmarks compare typing with and without).
    void stop() { m_timer.stop(); }

public slots:
    // Writes what changed, or removes the entry when nothing is unsaved.
    void tick();

private:
    void editorClosed();
    JournalHeader header() const;

    CJyxMakeDlg& m_editor;
    JournalWriter m_writer;
    QTimer m_timer;
    QString m_type;
    TranscriptRecord m_written;
    JournalHeader m_writtenHeader;
    bool m_upToDate = false;
    bool m_closed = false;
};
