/*
 * Lays out the transcript text with the stored print format and runs the print dialog over the
 * editor. Also opens the print format dialog on the system database.
 */
#include "print/PrintTranscript.h"

#include "app/AppContext.h"
#include "app/Database.h"
#include "print/CPrintDlg.h"
#include "print/PrintJob.h"
#include "print/PrintLines.h"

void RunTranscriptPrint(QWidget* editor, Database& db, const TranscriptPrintJob& job,
                        EditorLink toEditor, const std::function<void(CPrintDlg&)>& run) {
    const PrintFormat format = LoadPrintFormat(db);
    BuildPrintLines(job.text, format.font, format.isBlank, format.indent, format.fontSize);
    PrintDlgInput input;
    input.particulars = ParticularsOf(job.record, job.recordId,
                                      QString::fromStdString(Session().unitName), job.kindName);
    input.text = job.text;
    input.toEditor = std::move(toEditor);
    CPrintDlg dialog(editor, db, std::move(input));
    // With a `run` hook, tests drive the dialog instead of entering its modal loop.
    if (run)
        run(dialog);
    else
        dialog.exec();
}

void RunPrintSettings(QWidget* parent) {
    // The database lives only until the format dialog closes.
    Database db(SystemDb());
    CPrintFormat dialog(parent, db);
    dialog.exec();
}
