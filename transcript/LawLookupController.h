// The editor's "法规查询": one law lookup window per editor, created on first
// use and kept; an excerpt it sends goes into the text at the caret.
#pragma once

#include <QObject>
#include <QPointer>

class CLawDlg;
class QWidget;
class TranscriptTextEdit;

class LawLookupController : public QObject {
    Q_OBJECT
public:
    // The window belongs to `editor`, which owns the controller.
    LawLookupController(QWidget* editor, TranscriptTextEdit* text);

    void show();

private:
    void takeExcerpt();

    QWidget* m_editor;
    TranscriptTextEdit* m_text;
    QPointer<CLawDlg> m_law;
};
