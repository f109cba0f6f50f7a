// "导入经典笔录": the classic cases, newest first. "导入" (or a double click)
// loads the chosen one for the editor, "取消经典案例" removes its mark,
// "退出" closes. The layout is resources/ui/CLoadJDDlg.ui.
#pragma once

#include "app/TranscriptRecord.h"
#include "ui/FramedDialog.h"

#include <memory>
#include <optional>

class Database;
class QTableWidget;
namespace Ui {
class CLoadJDDlg;
}

class CLoadJDDlg : public FramedDialog {
    Q_OBJECT
public:
    CLoadJDDlg(QWidget* parent, Database& db);
    ~CLoadJDDlg() override;

    QTableWidget* list() const;
    // The row chosen last, -1 when none.
    int selectedRow() const;
    // The transcript "导入" read, once the dialog ended with it.
    const std::optional<TranscriptRecord>& loaded() const { return m_loaded; }

public slots:
    void fillList();
    // "导入": reads the chosen row and ends the dialog; nothing without a row.
    void loadSelected();
    // "取消经典案例": clears the chosen row's mark and fills the list again.
    void unmarkSelected();

private:
    QString selectedId() const;

    Database& m_db;
    std::unique_ptr<Ui::CLoadJDDlg> m_ui;
    std::optional<TranscriptRecord> m_loaded;
};
