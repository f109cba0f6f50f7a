// "告知书" in the editor's "菜单>": the notification-letter window, one per
// editor, modeless, so the officer can read a letter and go on writing.
// Closing it cuts the speech; the next opening asks the server again.
#pragma once

#include <QObject>
#include <QPointer>

class CGaoBookDlg;
class EditorMenu;
class QWidget;

class LetterController : public QObject {
    Q_OBJECT
public:
    explicit LetterController(QWidget* editor);

    // Makes a controller owned by `editor` and adds its entry to `menu`.
    static void Attach(QWidget* editor, EditorMenu& menu);
    void addTo(EditorMenu& menu);

    // Opens the window (or raises the open one); it is the editor's child.
    CGaoBookDlg* show();

private:
    QWidget* m_editor;
    QPointer<CGaoBookDlg> m_window;
};
