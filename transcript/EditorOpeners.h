// How the rest of the program opens the transcript editor.
//   RunNewTranscript(parent)                     the main window's 新建笔录 (modal)
//   OpenStoredTranscript(parent, id, mode)       the records browser's 修改 / 再次询问
//   PrintStoredTranscript(parent, id)            the records browser's 打印
//   new CJyxMakeDlg(parent) + show()             the records browser's 新建
#pragma once

#include "app/AppContext.h"
#include "app/TranscriptRecord.h"

class CJyxMakeDlg;
class QString;
class QWidget;

// The main window's 新建笔录: the type "烟草局笔录", the kind "询问笔录", and
// the editor run modally.
void RunNewTranscript(QWidget* parent);
// The records browser's 修改 and 再次询问: the heading template of
// ("行政笔录", the record's kind), the record's type as the current type, and
// a modeless editor owned by `parent`, filled and shown. nullptr when the row
// does not exist.
CJyxMakeDlg* OpenStoredTranscript(QWidget* parent, const QString& id, EditorMode mode,
                                  CDBConnection& connection = SystemDb());
// The records browser's 打印: a hidden editor filled with the record runs
// its end-and-print and is closed again.
void PrintStoredTranscript(QWidget* parent, const QString& id,
                           CDBConnection& connection = SystemDb());
