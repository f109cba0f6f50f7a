#include "transcript/EditorOpeners.h"

#include "app/Database.h"
#include "transcript/CJyxMakeDlg.h"
#include "transcript/TranscriptKinds.h"
#include "transcript/TranscriptStore.h"
#include "ui/Prompt.h"

void RunNewTranscript(QWidget* parent) {
    Session().transcriptType = "烟草局笔录";
    Session().transcriptKind = "询问笔录";
    CJyxMakeDlg editor(parent);
    editor.exec();
}

namespace {

// Reads what the openers need before the editor exists: the text, the kind
// and the type of the row. A row that cannot be read is said so.
bool PeekRecord(QWidget* parent, CDBConnection& connection, const QString& id,
                TranscriptRecord& r) {
    Database db(connection);
    const LoadResult loaded = TranscriptStore(db, {}).read(id, r);
    if (!loaded.message().isEmpty())
        Messages().show(parent, loaded.message(), Prompt::Icon::Warning);
    return loaded.ok();
}

CJyxMakeDlg* CreateForRecord(QWidget* parent, const QString& id, EditorMode mode,
                             CDBConnection& connection) {
    TranscriptRecord r;
    if (!PeekRecord(parent, connection, id, r))
        return nullptr;
    Database db(connection);
    LoadHeadingTemplate(db, QStringLiteral("行政笔录"), r.kind);
    // The kinds offered and the title follow the type the record was made with.
    if (!r.type.isEmpty())
        Session().transcriptType = r.type.toStdString();
    auto* editor = new CJyxMakeDlg(parent, r.text, DefaultEditorCommands(), connection);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    if (!editor->loadRecord(id, mode)) {
        delete editor;
        return nullptr;
    }
    return editor;
}

} // namespace

CJyxMakeDlg* OpenStoredTranscript(QWidget* parent, const QString& id, EditorMode mode,
                                  CDBConnection& connection) {
    CJyxMakeDlg* editor = CreateForRecord(parent, id, mode, connection);
    if (editor)
        editor->show();
    return editor;
}

void PrintStoredTranscript(QWidget* parent, const QString& id, CDBConnection& connection) {
    CJyxMakeDlg* editor = CreateForRecord(parent, id, EditorMode::Modify, connection);
    if (!editor)
        return;
    editor->session().openedForPrinting = true;
    editor->endAndPrint();
    editor->closeEditor();
}
