// Where the transcript editor's commands lead, and what "打印" hands on.
// Tests give the editor commands of their own; DefaultEditorCommands() names
// the dialogs of the program.
#pragma once

#include "app/TranscriptRecord.h"
#include "transcript/TranscriptStore.h"

#include <QString>

#include <functional>

class CJyxMakeDlg;
class QObject;

// What the print dialog receives from "打印" once the interview has ended and
// the transcript was saved.
struct EditorPrintJob {
    QString recordId;
    bool openedForPrinting = false;
    DateTimeParts start, end;
    TranscriptRecord record; // every field and officer detail
    QString kindName;        // the kind list text, or "询问笔录"
    QString text;            // PrintableText() of the transcript text
    QString face;            // print face and size: those of the text area
    double points = 12.0;
};

// An action left empty shows its command disabled.
struct EditorCommands {
    using Action = std::function<void(CJyxMakeDlg& editor)>;
    Action readCard;       // "读卡"
    Action family;         // "家庭", after the silent save of a new transcript
    Action chooseTemplate; // "选择模板"
    Action applyTemplate;  // "套用当前模板"
    Action lawLookup;      // "法规查询"
    Action placeManager;   // "管理" and "笔录地址管理"; the place list is reloaded after
    Action userManager;    // "询问人管理"
    Action printSettings;  // "打印设置"
    // "打印": lays the job out and runs the print dialog.
    std::function<void(CJyxMakeDlg& editor, const EditorPrintJob& job)> print;
    // Asks the record server for the heading template of (type, kind) and
    // calls back on the editor's thread, never after the editor is gone.
    std::function<void(QObject* editor, const QString& type, const QString& kind,
                       std::function<void(const QString&)> onTemplate)>
        fetchHeadingTemplate;
};
EditorCommands DefaultEditorCommands();
