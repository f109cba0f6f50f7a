// Classic cases from the editor's "菜单>": "设为经典案例" marks the saved
// transcript, "导入经典笔录" loads a classic case's particulars and text into
// the editor (which keeps its own record id, photo and images).
#pragma once

#include <QObject>

class CJyxMakeDlg;
class Database;
class EditorMenu;

class ClassicCaseController : public QObject {
    Q_OBJECT
public:
    ClassicCaseController(CJyxMakeDlg& editor, Database& db);

    // Makes a controller owned by `editor` and adds its two entries to `menu`.
    static void Attach(CJyxMakeDlg& editor, Database& db, EditorMenu& menu);
    void addTo(EditorMenu& menu);

    // "设为经典案例".
    void mark();
    // "导入经典笔录": true when a case was loaded into the editor.
    bool load();

private:
    CJyxMakeDlg& m_editor;
    Database& m_db;
};
