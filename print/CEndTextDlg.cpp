/*
 * Shows the closing statement with the name and date, reading the statement through
 * ClosingStatementStore and drawing all of it in paintEvent. customise stores a newly typed
 * statement; refresh then reads the store again and repaints, so the shown statement follows what
 * was stored.
 */
#include "print/CEndTextDlg.h"

#include "print/ClosingStatement.h"
#include "ui/CInputDlg.h"
#include "ui/FramedDialog.h"
#include "ui/Prompt.h"
#include "ui_CEndTextDlg.h"

#include <QLineEdit>
#include <QPainter>

namespace {
constexpr int kEdgeInset = 30;
constexpr int kExtraHeight = 30;
} // namespace

CEndTextDlg::CEndTextDlg(QWidget* parent, Database& db, const QString& name, const QString& date)
    : QWidget(parent), m_db(db), m_ui(std::make_unique<Ui::CEndTextDlg>()), m_name(name),
      m_date(date) {
    m_ui->setupUi(this);
    // paintEvent fills the whole rectangle white, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_ui->customButton, &QPushButton::clicked, this, &CEndTextDlg::customise);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QWidget::hide);
    refresh();
    hide();
}

CEndTextDlg::~CEndTextDlg() = default;

QString CEndTextDlg::shownText() const {
    return ComposeClosingText(m_statement, m_name, m_date);
}

void CEndTextDlg::placeOver(const QRect& preview) {
    // For example, a preview at (10, 20) sized 800×1000 gives x 40, y 20, width 740 and height
    // 1000 / 4 + 30 = 280.
    setGeometry(preview.x() + kEdgeInset, preview.y(), preview.width() - 2 * kEdgeInset,
                preview.height() / 4 + kExtraHeight);
}

void CEndTextDlg::refresh() {
    if (const std::optional<QString> stored = ClosingStatementStore(m_db).read())
        m_statement = *stored;
    update();
}

void CEndTextDlg::customise() {
    CInputDlg input(this, QStringLiteral("自定义结束语"), QStringLiteral("结束语："));
    // An empty statement stands for the default, so the user starts editing from the default text.
    input.setText(m_statement.isEmpty() ? QString::fromUtf8(kDefaultClosingStatement)
                                        : m_statement);
    input.edit()->selectAll();
    input.resize(560, input.height());
    if (input.exec() != QDialog::Accepted)
        return;
    const QString entered = input.text();
    QString error;
    switch (ClosingStatementStore(m_db).write(entered, &error)) {
    case ClosingStatementStore::WriteResult::Stored:
        m_statement = entered;
        break;
    case ClosingStatementStore::WriteResult::NoRow:
        // Nowhere to keep it: this window shows it, later transcripts do not.
        m_statement = entered;
        Messages().show(this,
                        QStringLiteral("结束语未能保存（没有结束语的配置），只在本窗口中显示。"),
                        Prompt::Icon::Warning);
        break;
    // m_statement is left as it was, and the refresh below reloads whatever the store still holds.
    case ClosingStatementStore::WriteResult::Failed:
        Messages().show(this,
                        QStringLiteral("结束语保存失败，仍使用原来的结束语。\n(") + error + ')',
                        Prompt::Icon::Error);
        break;
    }
    refresh();
}

void CEndTextDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(kFrameBlue); // the window's edge over the white page
    // The rectangle is shrunk by one pixel at the right and bottom so the outline falls inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    QFont font(QStringLiteral("仿宋"));
    font.setPixelSize(56);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The text keeps clear of the button row below it.
    QRect area = rect().adjusted(12, 8, -12, 0);
    area.setBottom(m_ui->customButton->geometry().top() - 4);
    painter.drawText(area, Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, shownText());
}
