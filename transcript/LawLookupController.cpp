/*
 * Keeps one law lookup window per editor and, whenever that window reports an insert request,
 * pastes the clipboard text at the transcript's caret. The window is created and connected on
 * first use.
 */
#include "transcript/LawLookupController.h"

#include "app/AppContext.h"
#include "transcript/CLawDlg.h"
#include "transcript/TranscriptTextEdit.h"

#include <QClipboard>
#include <QGuiApplication>

LawLookupController::LawLookupController(QWidget* editor, TranscriptTextEdit* text)
    : QObject(editor), m_editor(editor), m_text(text) {}

void LawLookupController::show() {
    // m_law is a QPointer, so it reads null again once the window is destroyed, and a new window
    // is then built and connected here.
    if (!m_law) {
        m_law = new CLawDlg(m_editor, QString::fromStdString(ProgramPath("法律")));
        connect(m_law, &CLawDlg::insertRequested, this, &LawLookupController::takeExcerpt);
    }
    // Runs before showing, so a request already pending on a reused window is taken now.
    takeExcerpt();
    m_law->show();
    m_law->raise();
}

void LawLookupController::takeExcerpt() {
    // The excerpt goes in as soon as it is asked for, at the caret.
    if (m_law && m_law->takeInsertRequest())
        m_text->insertAtCaret(QGuiApplication::clipboard()->text());
}
