// The screen pad: a full-screen window in which the interviewee signs with a
// pen tablet, a touch screen or the mouse. "确定" gives the strokes as a PNG
// like the pads deliver; "重写" starts again; "取消" takes nothing. The
// layout is resources/ui/CScreenSignDlg.ui.
#pragma once

#include <QByteArray>
#include <QDialog>

#include <memory>

class SignatureCanvas;
namespace Ui {
class CScreenSignDlg;
}

class CScreenSignDlg : public QDialog {
    Q_OBJECT
public:
    // `prompt`: what to write ("请在下方签名", or the closing statement).
    CScreenSignDlg(QWidget* parent, const QString& title, const QString& prompt);
    ~CScreenSignDlg() override;

    SignatureCanvas* canvas() const;
    // The signed picture once the window was accepted; empty otherwise.
    const QByteArray& png() const { return m_png; }

    // Shows the window full screen and waits for it: the PNG, or empty when
    // the interviewee cancelled.
    static QByteArray Sign(QWidget* parent, const QString& title, const QString& prompt);

public slots:
    void accept() override;

private:
    void updateButtons();

    std::unique_ptr<Ui::CScreenSignDlg> m_ui;
    QByteArray m_png;
};
