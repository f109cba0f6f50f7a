/*
 * Adds a "告知书" entry to the editor's menu that opens one modeless letter window per editor. The
 * window deletes itself when closed, so the QPointer turns null, and the next show builds a new
 * window and loads the server letter again.
 */
#include "transcript/LetterController.h"

#include "print/CGaoBookDlg.h"
#include "transcript/EditorMenu.h"

LetterController::LetterController(QWidget* editor) : QObject(editor), m_editor(editor) {}

void LetterController::Attach(QWidget* editor, EditorMenu& menu) {
    (new LetterController(editor))->addTo(menu);
}

void LetterController::addTo(EditorMenu& menu) {
    menu.addItem(QStringLiteral("告知书"), [this] { show(); });
}

CGaoBookDlg* LetterController::show() {
    if (!m_window) {
        m_window = new CGaoBookDlg(m_editor, DefaultLetterSetup());
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->loadServerLetter();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return m_window;
}
