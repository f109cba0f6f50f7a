// The print dialog's capture controls: 签名, 录指纹, 结束语, 高拍仪, 上传, the
// pad-kind list and the screen-scale list (resources/ui/SignaturePanel.ui).
// They show as the installation sets them up: the pads and the document
// camera by signature.conf, 上传 by a record server in server.conf; 结束语
// always shows the closing statement. The captures themselves run in a
// SignatureCapture; this panel only reads the controls and shows notices.
#pragma once

#include "net/SignatureService.h"
#include "print/PageModel.h"
#include "print/SignatureSettings.h"

#include <QWidget>

#include <functional>
#include <memory>

class Database;
class SignatureCapture;
namespace Ui {
class SignaturePanel;
}

class CSignaturePanel : public QWidget {
    Q_OBJECT
public:
    CSignaturePanel(QWidget* parent, Database& db, const PrintParticulars& particulars,
                    bool blankForm);
    ~CSignaturePanel() override;

    // Which controls show and what the captures use. Made from the program
    // directory's settings when the panel is made; tests set their own.
    void configure(SignatureSettings settings, bool recordServer);
    SignatureCapture* capture() const { return m_capture; }
    PadKind padKind() const;

    // Runs the screen pad's window: the PNG, or empty when cancelled.
    using ScreenPad = std::function<QByteArray(const QString& title, const QString& prompt)>;
    void setScreenPad(ScreenPad run) { m_screenPad = std::move(run); }

public slots:
    void sign();
    void closingSign();
    void fingerprint();
    void documentCamera();
    void prepareUpload();

signals:
    // 结束语 was pressed: the closing-statement window shows over the preview.
    void closingStatementWanted();
    // The image files changed: the preview is drawn again.
    void imagesChanged();

private:
    void readPadKind();
    void padKindChosen();
    void captureWith(CaptureKind kind);
    void showNotice(const QString& text, bool warning);

    std::unique_ptr<Ui::SignaturePanel> m_ui;
    Database& m_db;
    PrintParticulars m_particulars;
    bool m_blankForm = false;
    SignatureSettings m_settings;
    SignatureCapture* m_capture = nullptr;
    ScreenPad m_screenPad;
};
