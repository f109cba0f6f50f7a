// The progress window of the exchanges with the record server ("信息库导入进度"):
// one progress bar, what is being done, and "取消". Modeless; it stays open
// until the exchange is over, and closing it (Esc) asks the exchange to stop.
#pragma once

#include "ui/FramedDialog.h"

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class CProgressDlg;
}

class CProgressDlg : public FramedDialog {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* parent);
    ~CProgressDlg() override;

    // A new run: the caption's base text and the range (0: not known yet).
    void begin(const QString& title, int maximum);
    // The range n; positions are shown as p / n.
    void setRange(int maximum);
    // Moves the bar; the caption reads "<title>：%.1f%%" of p / n.
    void setPosition(int position, const QString& status = QString());
    void end();

    QProgressBar* bar() const;
    QLabel* status() const;
    QPushButton* cancelButton() const;

signals:
    void cancelRequested();

public slots:
    // Esc and "取消" ask the exchange to stop; the window closes when it has.
    void reject() override;

private:
    std::unique_ptr<Ui::CProgressDlg> m_ui;
    QString m_title;
    int m_maximum = 0;
};
