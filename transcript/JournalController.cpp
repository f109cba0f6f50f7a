#include "transcript/JournalController.h"

#include "app/AppContext.h"
#include "app/Clock.h"
#include "transcript/CJyxMakeDlg.h"

#include <QUuid>

JournalController::JournalController(CJyxMakeDlg& editor, Database& db)
    : QObject(&editor), m_editor(editor),
      m_writer(db, QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_type(QString::fromStdString(Session().transcriptType)) {
    setObjectName(QStringLiteral("journal"));
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &JournalController::tick);
    // A save empties the entry at once rather than a second later.
    connect(&editor, &CJyxMakeDlg::recordSaved, this, &JournalController::tick);
    connect(&editor, &QDialog::finished, this, &JournalController::editorClosed);
    m_timer.start();
}

void JournalController::adopt(const QString& key) {
    m_writer.adopt(key);
    m_upToDate = false;
}

JournalHeader JournalController::header() const {
    const SessionValues& s = Session();
    return {m_editor.session().recordId(), m_editor.session().mode(), m_type,
            QString::fromStdString(s.officerName.empty() ? s.loginName : s.officerName)};
}

void JournalController::tick() {
    if (m_closed)
        return;
    const TranscriptRecord r = m_editor.record();
    if (!m_editor.session().hasChanges(r)) {
        if (m_writer.clear())
            m_upToDate = false;
        return;
    }
    const JournalHeader h = header();
    if (m_upToDate && r == m_written && h == m_writtenHeader)
        return;
    // A failed write is tried again whole on the next tick.
    m_upToDate = m_writer.write(h, r, CurrentClock().now());
    if (m_upToDate) {
        m_written = r;
        m_writtenHeader = h;
    }
}

void JournalController::editorClosed() {
    // Closing saved what was to be kept, or the officer chose to discard it.
    m_closed = true;
    m_timer.stop();
    m_writer.clear();
}
