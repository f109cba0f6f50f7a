/*
 * Builds the exchange progress window from the Designer form inside the framed dialog's body, and
 * keeps its caption, bar and status line in step. begin starts a run, setRange sets the bar's
 * maximum, and setPosition moves the bar, the percent caption and the status. reject turns "取消"
 * and Esc into cancelRequested without closing the window; end hides it.
 */
#include "records/CProgressDlg.h"

#include "ui_CProgressDlg.h"

#include <QVBoxLayout>

CProgressDlg::CProgressDlg(QWidget* parent)
    : FramedDialog(parent, RoundCorners | DragBand | TitleText | BandPaint | FramePaint),
      m_ui(std::make_unique<Ui::CProgressDlg>()) {
    setObjectName("CProgressDlg");
    setModal(false);
    auto* content = new QWidget(body());
    m_ui->setupUi(content);
    bodyLayout()->addWidget(content);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CProgressDlg::reject);
    // The constructor starts a run of its own with range 0, so a window shown before any begin
    // call shows a busy bar.
    begin(QStringLiteral("信息库导入进度"), 0);
    resize(460, 170);
}

CProgressDlg::~CProgressDlg() = default;

QProgressBar* CProgressDlg::bar() const {
    return m_ui->progressBar;
}
QLabel* CProgressDlg::status() const {
    return m_ui->statusLabel;
}
QPushButton* CProgressDlg::cancelButton() const {
    return m_ui->cancelButton;
}

void CProgressDlg::begin(const QString& title, int maximum) {
    m_title = title;
    m_ui->cancelButton->setEnabled(true);
    m_ui->cancelButton->setText(QStringLiteral("取消"));
    m_ui->statusLabel->setText(QStringLiteral("正在连接服务器…"));
    setRange(maximum);
}

void CProgressDlg::setRange(int maximum) {
    // A negative maximum becomes 0, which shows the busy bar.
    m_maximum = std::max(0, maximum);
    // A range of 0..0 shows a busy bar while the count is not known.
    m_ui->progressBar->setRange(0, m_maximum);
    m_ui->progressBar->setValue(0);
    setPosition(0);
}

void CProgressDlg::setPosition(int position, const QString& status) {
    if (m_maximum > 0)
        m_ui->progressBar->setValue(std::clamp(position, 0, m_maximum));
    // The percent uses the position as given, not the clamped one: 50 of 200 sets the bar to 50
    // and the caption to "<title>：25.0%". With range 0 the caption reads 0.0% and the bar value is
    // left alone.
    const double percent = m_maximum > 0 ? 100.0 * position / m_maximum : 0.0;
    const QString caption = m_title + QStringLiteral("：%1%").arg(percent, 0, 'f', 1);
    setTitleText(caption);
    setWindowTitle(caption);
    if (!status.isEmpty())
        m_ui->statusLabel->setText(status);
}

void CProgressDlg::end() {
    hide();
}

// The base reject is not called, so the window stays open. The button stays disabled until the
// next begin enables it again.
void CProgressDlg::reject() {
    m_ui->cancelButton->setEnabled(false);
    m_ui->cancelButton->setText(QStringLiteral("正在取消…"));
    emit cancelRequested();
}
