/*
 * Shows the capture controls for one record and sends each request to a SignatureCapture built
 * from the program directory's signature settings. configure rebuilds that capture object, sets
 * which controls are visible from the blank-form flag, the configured pads, the camera and the
 * record server, and fills the pad list. The pad choice is restored from jyx_config. Sign, closing
 * and fingerprint buttons meet in captureWith: hardware pads go straight to the capture object,
 * while the screen pad runs m_screenPad and hands the resulting PNG over. The capture object's
 * notices and image changes are forwarded through this panel.
 */
#include "print/CSignaturePanel.h"

#include "app/AppContext.h"
#include "app/Database.h"
#include "net/ServerConventions.h"
#include "print/CScreenSignDlg.h"
#include "print/ClosingStatement.h"
#include "print/FreshUpload.h"
#include "print/SignatureCapture.h"
#include "ui/Prompt.h"
#include "ui_SignaturePanel.h"

#include <QTimer>

namespace {

QString ProgramDirText() {
    return QString::fromStdString(ProgramDir());
}

const char* kNoScreenFingerprint = "屏幕签名不能录指纹，请选择带指纹仪的手写屏。";

} // namespace

CSignaturePanel::CSignaturePanel(QWidget* parent, Database& db, const PrintParticulars& particulars,
                                 bool blankForm)
    : QWidget(parent), m_ui(std::make_unique<Ui::SignaturePanel>()), m_db(db),
      m_particulars(particulars), m_blankForm(blankForm) {
    m_ui->setupUi(this);
    // m_screenPad can be replaced. By default it opens the full-screen pad over the panel's
    // top-level window.
    m_screenPad = [this](const QString& title, const QString& prompt) {
        return CScreenSignDlg::Sign(window(), title, prompt);
    };
    connect(m_ui->signButton, &QPushButton::clicked, this, &CSignaturePanel::sign);
    connect(m_ui->closingSignButton, &QPushButton::clicked, this, &CSignaturePanel::closingSign);
    connect(m_ui->fingerprintButton, &QPushButton::clicked, this, &CSignaturePanel::fingerprint);
    connect(m_ui->cameraButton, &QPushButton::clicked, this, &CSignaturePanel::documentCamera);
    connect(m_ui->uploadButton, &QPushButton::clicked, this, &CSignaturePanel::prepareUpload);
    connect(m_ui->padKindList, &QComboBox::currentIndexChanged, this,
            &CSignaturePanel::padKindChosen);
    const QString dir = ProgramDirText();
    configure(ReadSignatureSettings(dir), ReadServerSettings(ProgramDir()).configured());
}

CSignaturePanel::~CSignaturePanel() = default;

void CSignaturePanel::configure(SignatureSettings settings, bool recordServer) {
    m_settings = std::move(settings);
    // The previous capture object, if any, is deleted before the new one is made, because
    // configure may run more than once. On the first call the pointer is null and the delete does
    // nothing.
    delete m_capture;
    const PrintParticulars& p = m_particulars;
    m_capture = new SignatureCapture(m_db, m_settings, {p.recordId, p.idNumber, p.name, p.typeName},
                                     ProgramDirText(), this);
    connect(m_capture, &SignatureCapture::notice, this, &CSignaturePanel::showNotice);
    connect(m_capture, &SignatureCapture::imagesChanged, this, &CSignaturePanel::imagesChanged);

    // Pad controls appear only outside blank forms, and only when the settings name at least one
    // pad.
    const bool pads = !m_blankForm && m_settings.hasPads();
    const QList<QWidget*> padControls{m_ui->signButton, m_ui->fingerprintButton, m_ui->padKindList,
                                      m_ui->screenScaleLabel, m_ui->screenScaleList};
    for (QWidget* w : padControls)
        w->setVisible(pads);
    m_ui->closingSignButton->setVisible(!m_blankForm);
    m_ui->closingSignButton->setToolTip(pads ? QStringLiteral("显示结束语，被询问人签写结束语")
                                             : QStringLiteral("显示结束语"));
    m_ui->cameraButton->setVisible(!m_blankForm && m_settings.hasCamera());
    m_ui->uploadButton->setVisible(!m_blankForm && recordServer);

    // Without a pad set up the list keeps the two pads of the delivered layout.
    const std::vector<PadKind> kinds =
        m_settings.hasPads() ? m_settings.pads
                             : std::vector<PadKind>{PadKind::TenInch, PadKind::FiveInch};
    // Signals are blocked while the list is cleared and refilled; readPadKind then calls
    // padKindChosen itself.
    const QSignalBlocker quiet(m_ui->padKindList);
    m_ui->padKindList->clear();
    for (PadKind kind : kinds)
        m_ui->padKindList->addItem(PadKindText(kind), static_cast<int>(kind));
    readPadKind();
    if (!m_settings.problems.isEmpty() && !m_blankForm)
        QTimer::singleShot(0, this, [this, problems = m_settings.problems] {
            showNotice(QStringLiteral("signature.conf 中有无法使用的设置：\n") +
                           problems.join(u'\n'),
                       true);
        });
}

void CSignaturePanel::readPadKind() {
    CDBRecordSet set = m_db.query("select * from jyx_config where jyx_id=?",
                                  SqlArgs().col(schema::jyx_config, "jyx_id", "1"));
    // Column 2 of the jyx_config row with id 1 holds the stored pad kind; with no row, an empty
    // string goes to PadKindOfValue.
    const std::string value = set.IsEof() ? std::string() : ReadColumn(set, schema::jyx_config, 2);
    const int index = m_ui->padKindList->findData(static_cast<int>(PadKindOfValue(value)));
    // When the stored kind is not in the list, findData gives -1 and the first entry is chosen.
    m_ui->padKindList->setCurrentIndex(std::max(0, index));
    padKindChosen();
}

PadKind CSignaturePanel::padKind() const {
    return static_cast<PadKind>(m_ui->padKindList->currentData().toInt());
}

void CSignaturePanel::padKindChosen() {
    // The scale only tells the service how the screen is scaled.
    m_ui->screenScaleList->setEnabled(padKind() == PadKind::TenInch);
    // A screen pad cannot take fingerprints; captureWith refuses it as well.
    m_ui->fingerprintButton->setEnabled(padKind() != PadKind::Screen);
}

void CSignaturePanel::sign() {
    captureWith(CaptureKind::Signature);
}

void CSignaturePanel::closingSign() {
    // The closing-statement window is always requested; a closing signature is captured only when
    // pads are configured.
    emit closingStatementWanted();
    if (m_settings.hasPads())
        captureWith(CaptureKind::Closing);
}

void CSignaturePanel::fingerprint() {
    captureWith(CaptureKind::Fingerprint);
}

void CSignaturePanel::captureWith(CaptureKind kind) {
    const PadKind pad = padKind();
    // Hardware pads go straight to the capture object, along with the chosen screen-scale text.
    if (pad != PadKind::Screen) {
        m_capture->capture(kind, pad, m_ui->screenScaleList->currentText());
        return;
    }
    if (kind == CaptureKind::Fingerprint) {
        showNotice(QString::fromUtf8(kNoScreenFingerprint), false);
        return;
    }
    if (m_capture->busy()) {
        showNotice(QString::fromUtf8(signature_text::kBusy), false);
        return;
    }
    // No notice is shown here when canCapture says no.
    if (!m_capture->canCapture())
        return;
    const PrintParticulars& p = m_particulars;
    QString title = QStringLiteral("屏幕签名");
    QString prompt = QStringLiteral("请%1在下方签名").arg(p.name);
    if (kind == CaptureKind::Closing) {
        title = QStringLiteral("结束语");
        // The prompt adds the stored closing text (empty when none) composed with the
        // interviewee's name and a date taken from p.start.
        prompt = QStringLiteral("请在下方写下结束语并签名：\n") +
                 ComposeClosingText(ClosingStatementStore(m_db).read().value_or(QString()), p.name,
                                    ClosingDate(p.start));
    }
    const QByteArray png = m_screenPad(title, prompt);
    // An empty PNG means the interviewee cancelled, so nothing is stored.
    if (png.isEmpty())
        return;
    // The screen is recorded as the pad kind only after a real signature has been taken.
    m_capture->rememberPadKind(PadKind::Screen);
    m_capture->acceptImage(kind, png);
}

void CSignaturePanel::documentCamera() {
    m_capture->startDocumentCamera();
}

void CSignaturePanel::prepareUpload() {
    const UploadMark mark = ReadUploadMark(m_db, m_particulars.recordId, ProgramDirText());
    // Without an upload mark for this record there is nothing to prepare. A record already
    // uploaded needs the user's confirmation before going again.
    if (!mark.found) {
        showNotice(QString::fromUtf8(kUploadNotSaved), true);
        return;
    }
    if (mark.uploaded && !Messages().okCancel(window(), QString::fromUtf8(kAskUploadAgain)))
        return;
    QString error;
    if (!PrepareFreshUpload(m_db, m_particulars.recordId, mark, &error)) {
        showNotice(QString::fromUtf8(kUploadPrepareFailed) + error, true);
        return;
    }
    // imagesChanged is emitted so the lists redraw after the upload is prepared.
    emit imagesChanged();
    showNotice(QString::fromUtf8(kUploadPrepared), false);
}

void CSignaturePanel::showNotice(const QString& text, bool warning) {
    // warning picks the warning icon; otherwise the information icon is used.
    Messages().show(window(), text, warning ? Prompt::Icon::Warning : Prompt::Icon::Information);
}
