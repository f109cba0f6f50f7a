/*
 * Fills EditorCommands with the program's own dialogs. Each action opens a modal dialog parented
 * to the editor or calls into the editor. Print runs the transcript print dialog with a callback
 * that reaches back into the editor.
 */
#include "transcript/EditorCommands.h"

#include "app/AppContext.h"
#include "app/CJyxAddressManager.h"
#include "app/CUserManagerDlg.h"
#include "app/Database.h"
#include "devices/CFamilyDlg.h"
#include "net/HeadingTemplateFetch.h"
#include "print/PrintFormat.h"
#include "print/PrintLines.h"
#include "print/PrintTranscript.h"
#include "transcript/CJyxMakeDlg.h"
#include "transcript/EditorSession.h"
#include "transcript/TemplateCommands.h"
#include "transcript/TranscriptTextEdit.h"

#include <QCursor>
#include <QPointer>

namespace {

void PrintFromEditor(CJyxMakeDlg& editor, const EditorPrintJob& job) {
    Database db(SystemDb());
    // The callback can run while the print dialog is open; the QPointer makes it do nothing once
    // the editor has been destroyed.
    QPointer<CJyxMakeDlg> e(&editor);
    // Hiding a modal editor would end its run, so it stays behind the print
    // dialog; 1 hands it back, 2 lays its text out again.
    auto link = [e](int code, int value) {
        if (!e)
            return;
        if (code == 1)
            e->returnFromPrint(e->textEdit()->face(), e->textEdit()->pointSize());
        if (code == 2) {
            // The callback opens its own database handle rather than borrowing the one of
            // PrintFromEditor.
            Database linkDb(SystemDb());
            const PrintFormat f = LoadPrintFormat(linkDb);
            BuildPrintLines(PrintableText(e->textEdit()->transcriptText()), f.font, f.isBlank,
                            f.indent, value);
        }
    };
    RunTranscriptPrint(&editor, db, {job.recordId, job.record, job.kindName, job.text}, link);
}

} // namespace

EditorCommands DefaultEditorCommands() {
    EditorCommands c;
    c.fetchHeadingTemplate = [](QObject* editor, const QString& type, const QString& kind,
                                std::function<void(const QString&)> onTemplate) {
        // Type and kind go to the fetch as std::string, and the template text comes back converted
        // to QString for the editor's callback.
        FetchHeadingTemplate(
            editor, type.toStdString(), kind.toStdString(),
            [onTemplate](const std::string& text) { onTemplate(QString::fromStdString(text)); });
    };
    c.placeManager = [](CJyxMakeDlg& editor) {
        CJyxAddressManager manager(&editor);
        manager.exec();
    };
    c.userManager = [](CJyxMakeDlg& editor) {
        CUserManagerDlg manager(&editor);
        manager.exec();
    };
    c.lawLookup = [](CJyxMakeDlg& editor) { editor.showLawLookup(); };
    c.readCard = [](CJyxMakeDlg& editor) { editor.readCard(); };
    c.chooseTemplate = ChooseTemplateForEditor;
    c.applyTemplate = ApplyTemplateForEditor;
    c.family = [](CJyxMakeDlg& editor) {
        // The family dialog opens at the mouse position and works on the session's current record
        // id.
        CFamilyDlg family(editor.session().recordId(), QCursor::pos(), &editor);
        family.exec();
    };
    c.printSettings = [](CJyxMakeDlg& editor) { RunPrintSettings(&editor); };
    c.print = PrintFromEditor;
    return c;
}
