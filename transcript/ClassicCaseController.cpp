/*
 * Adds the classic-case entries to the editor's menu. Attach parents the controller to the editor,
 * so the menu lambdas that capture it stay valid as long as the editor does. mark needs a saved
 * record id. load asks before discarding unsaved changes, runs the classic-case dialog, and merges
 * the chosen case into the current record.
 */
#include "transcript/ClassicCaseController.h"

#include "transcript/CJyxMakeDlg.h"
#include "transcript/CLoadJDDlg.h"
#include "transcript/ClassicCases.h"
#include "transcript/EditorMenu.h"
#include "ui/Prompt.h"

namespace {
QString U(const char* s) {
    return QString::fromUtf8(s);
}
} // namespace

ClassicCaseController::ClassicCaseController(CJyxMakeDlg& editor, Database& db)
    : QObject(&editor), m_editor(editor), m_db(db) {}

void ClassicCaseController::Attach(CJyxMakeDlg& editor, Database& db, EditorMenu& menu) {
    (new ClassicCaseController(editor, db))->addTo(menu);
}

void ClassicCaseController::addTo(EditorMenu& menu) {
    menu.addSeparator();
    menu.addItem(U("设为经典案例"), [this] { mark(); });
    menu.addItem(U("导入经典笔录"), [this] { load(); });
}

void ClassicCaseController::mark() {
    // An empty record id means the transcript has not been saved or loaded yet.
    const QString id = m_editor.session().recordId();
    if (id.isEmpty()) {
        Messages().show(&m_editor, U(classic_text::kSaveFirst), Prompt::Icon::Warning);
        return;
    }
    QString error;
    // The store's reason is shown in parentheses under the failure message.
    if (!ClassicCaseStore(m_db).mark(id, &error)) {
        Messages().show(&m_editor, U(classic_text::kMarkFailed) + "\n(" + error + ')',
                        Prompt::Icon::Error);
        return;
    }
    Messages().show(&m_editor, U(classic_text::kMarked));
}

bool ClassicCaseController::load() {
    // What is typed and not saved would be replaced without a trace.
    const TranscriptRecord current = m_editor.record();
    // The question is only asked when the session sees changes against the current record;
    // answering no leaves the editor untouched.
    if (m_editor.session().hasChanges(current) &&
        !Messages().yesNo(&m_editor, U(classic_text::kReplaceQuestion)))
        return false;
    CLoadJDDlg dialog(&m_editor, m_db);
    dialog.exec();
    // If the dialog is closed without picking a case, nothing changes.
    if (!dialog.loaded())
        return false;
    m_editor.setRecord(TakeOverClassicCase(current, *dialog.loaded()));
    // Runs after setRecord, so it acts on the loaded values.
    m_editor.applyKind();
    return true;
}
