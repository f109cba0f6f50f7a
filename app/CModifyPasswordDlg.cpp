/*
 * Builds the password-change form and hands the three typed passwords to the account store for the
 * logged-in user. The store's outcome decides everything: its messages are shown in turn, and the
 * dialog closes only when the change was made.
 */
#include "app/CModifyPasswordDlg.h"

#include "ui/Prompt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// m_db is declared before m_account, so the database exists before the account store is built on
// it.
CModifyPasswordDlg::CModifyPasswordDlg(QWidget* parent, CDBConnection& connection)
    : FramedDialog(parent, RoundCorners | DragBand | TitleText | CloseButton), m_db(connection),
      m_account(m_db) {
    setObjectName("CModifyPasswordDlg");
    setTitleText(QStringLiteral("修改密码"));

    m_fields = new QWidget(body());
    auto* grid = new QFormLayout(m_fields);
    grid->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    m_old = addField("oldPasswordEdit", "旧密码：");
    m_new = addField("newPasswordEdit", "密码：");
    m_repeat = addField("repeatPasswordEdit", "重复密码：");
    auto* note = new QLabel(QStringLiteral("密码长度：6-64字符"), m_fields);
    note->setObjectName("lengthNote");
    note->setStyleSheet("color: rgb(100,100,100);");
    // An empty label puts the length note under the field column rather than the label column.
    grid->addRow(QString(), note);

    QWidget* buttons = okCancelRow([this] { onOk(); });

    QVBoxLayout* layout = bodyLayout();
    layout->setContentsMargins(30, 20, 30, 16);
    layout->setSpacing(16);
    layout->addWidget(m_fields);
    layout->addStretch();
    layout->addWidget(buttons);
    m_old->setFocus();
    resize(400, 270);
}

// Relies on m_fields already owning its QFormLayout, so it may only run after the grid is made in
// the constructor.
QLineEdit* CModifyPasswordDlg::addField(const char* objectName, const char* label) {
    auto* edit = new QLineEdit(m_fields);
    edit->setObjectName(objectName);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(220);
    static_cast<QFormLayout*>(m_fields->layout())->addRow(QString::fromUtf8(label), edit);
    return edit;
}

// Checks and wording belong to the account store; each message gets a warning icon when the
// outcome failed, otherwise an information icon.
void CModifyPasswordDlg::onOk() {
    Outcome out = m_account.changePassword(Session().loginName, m_old->text(), m_new->text(),
                                           m_repeat->text());
    for (const QString& text : out.messages)
        Messages().show(this, text, out.failed ? Prompt::Icon::Warning : Prompt::Icon::Information);
    // A failed or refused change leaves the dialog open with the typed text kept for another try.
    if (out.changed)
        accept();
}
