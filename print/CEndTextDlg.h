// The closing-statement window: the statement, the interviewee's name and
// the date in large type, right-aligned over the print preview while the
// interviewee signs. "自定义" changes the statement for every later
// transcript; "关闭" hides the window. The layout is resources/ui/CEndTextDlg.ui.
#pragma once

#include <QWidget>

#include <memory>

class Database;
namespace Ui {
class CEndTextDlg;
}

class CEndTextDlg : public QWidget {
    Q_OBJECT
public:
    // A child window of `parent` (the print dialog), hidden until shown.
    CEndTextDlg(QWidget* parent, Database& db, const QString& name, const QString& date);
    ~CEndTextDlg() override;

    // The statement as shown (empty stands for the default) and the whole text.
    const QString& statement() const { return m_statement; }
    QString shownText() const;
    // Over `preview` (in the parent's coordinates): 30 pixels inside its left
    // and right edges, a quarter of its height plus 30 pixels high.
    void placeOver(const QRect& preview);

public slots:
    // "自定义": the statement typed into the input dialog is stored and
    // shown; a cancelled input changes nothing.
    void customise();
    // Reads the stored statement again (kept as it is when there is no row).
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Database& m_db;
    std::unique_ptr<Ui::CEndTextDlg> m_ui;
    QString m_name;
    QString m_date;
    QString m_statement;
};
