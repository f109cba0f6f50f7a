/*
 * Runs a full-screen signing window built from a generated UI form around a SignatureCanvas. Every
 * canvas change re-evaluates the OK and clear buttons, which stay enabled only while strokes
 * exist. Accepting stores the strokes as PNG bytes before closing. The static Sign creates the
 * window, covers the screen, runs it modally and returns the PNG, or an empty array on cancel.
 */
#include "print/CScreenSignDlg.h"

#include "print/SignatureCanvas.h"
#include "ui_CScreenSignDlg.h"

#include <QGuiApplication>
#include <QScreen>

CScreenSignDlg::CScreenSignDlg(QWidget* parent, const QString& title, const QString& prompt)
    : QDialog(parent), m_ui(std::make_unique<Ui::CScreenSignDlg>()) {
    m_ui->setupUi(this);
    setObjectName("CScreenSignDlg");
    setWindowTitle(title);
    m_ui->promptLabel->setText(prompt);
    connect(m_ui->clearButton, &QPushButton::clicked, m_ui->signatureCanvas,
            &SignatureCanvas::clear);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CScreenSignDlg::accept);
    connect(m_ui->signatureCanvas, &SignatureCanvas::changed, this, &CScreenSignDlg::updateButtons);
    // This first call disables both buttons, since the canvas starts with no strokes.
    updateButtons();
}

CScreenSignDlg::~CScreenSignDlg() = default;

SignatureCanvas* CScreenSignDlg::canvas() const {
    return m_ui->signatureCanvas;
}

void CScreenSignDlg::updateButtons() {
    const bool written = !m_ui->signatureCanvas->strokes().isEmpty();
    m_ui->okButton->setEnabled(written);
    m_ui->clearButton->setEnabled(written);
}

void CScreenSignDlg::accept() {
    // An empty sheet is no signature.
    if (m_ui->signatureCanvas->strokes().isEmpty())
        return;
    // The PNG is stored before QDialog::accept so that png() is already filled when exec() returns
    // Accepted.
    m_png = m_ui->signatureCanvas->strokes().png();
    QDialog::accept();
}

QByteArray CScreenSignDlg::Sign(QWidget* parent, const QString& title, const QString& prompt) {
    CScreenSignDlg dialog(parent, title, prompt);
    // The whole screen, also where no window manager honours the state.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dialog.setGeometry(screen->geometry());
    dialog.setWindowState(dialog.windowState() | Qt::WindowFullScreen);
    // The dialog is a local, so the PNG is copied out before it is destroyed.
    return dialog.exec() == QDialog::Accepted ? dialog.png() : QByteArray();
}
