/*
 * Builds and runs the blank-transcript dialog: eleven kind buttons, of which only the first is
 * made visible, a page field of up to four digits, and print and exit buttons. Printing reads the
 * checked kind and sets the shared print lines to a single answer marker. It then loads the
 * heading template for that kind and hands a blank-form input to the print dialog through
 * m_runPrint, which the constructor sets to a modal exec.
 */
#include "transcript/CBlankDlg.h"

#include "app/AppContext.h"
#include "app/Database.h"
#include "print/PrintJob.h"
#include "print/PrintLines.h"
#include "transcript/TranscriptKinds.h"
#include "ui/Prompt.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// The captions of the radio buttons (full-width parentheses as shown).
const char* const kCaptions[] = {"询问笔录",
                                 "违规调查笔录（矫正对象）",
                                 "违规询问笔录（旁证）",
                                 "训诫笔录",
                                 "奖励调查笔录（矫正对象）",
                                 "奖励询问笔录（旁证）",
                                 "调查评估笔录",
                                 "解矫宣告笔录",
                                 "入矫宣告笔录",
                                 "合议笔录",
                                 "调查笔录"};
} // namespace

QStringList CBlankDlg::kindNames() {
    // The names match kCaptions index by index but use ASCII parentheses; printBlank passes these
    // names, not the captions, to the print input and the heading template.
    return {"询问笔录",
            "违规调查笔录(矫正对象)",
            "违规询问笔录(旁证)",
            "训诫笔录",
            "奖励调查笔录(矫正对象)",
            "奖励询问笔录(旁证)",
            "调查评估笔录",
            "解矫宣告笔录",
            "入矫宣告笔录",
            "合议笔录",
            "调查笔录"};
}

CBlankDlg::CBlankDlg(QWidget* parent, Database& db) : FramedDialog(parent, AllPieces), m_db(db) {
    setObjectName("CBlankDlg");
    setTitleText(QStringLiteral("空白笔录"));
    m_runPrint = [](CPrintDlg& dialog) { dialog.exec(); };

    auto* group = new QGroupBox(QStringLiteral("笔录格式"), body());
    group->setObjectName("kindGroup");
    auto* groupLayout = new QVBoxLayout(group);
    // The count must match kCaptions and kindNames, because printBlank indexes kindNames by the
    // position of the checked button in m_kinds.
    for (int i = 0; i < 11; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(kCaptions[i]), group);
        radio->setObjectName(QStringLiteral("kind%1").arg(i));
        // Hidden buttons still sit in m_kinds, so they keep the indices 1 to 10 even though the
        // user cannot pick them.
        radio->setVisible(i == 0);
        groupLayout->addWidget(radio);
        m_kinds << radio;
    }

    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(new QLabel(QStringLiteral("空白笔录页数："), body()));
    m_pages = new QLineEdit(QStringLiteral("1"), body());
    m_pages->setObjectName("pageCountEdit");
    m_pages->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_pages));
    m_pages->setFixedWidth(80);
    pagesRow->addWidget(m_pages);
    pagesRow->addWidget(new QLabel(QStringLiteral("页"), body()));
    pagesRow->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* print = new QPushButton(QStringLiteral("打印"), body());
    print->setObjectName("printButton");
    auto* quit = new QPushButton(QStringLiteral("退出"), body());
    quit->setObjectName("exitButton");
    for (QPushButton* b : {print, quit}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(80);
        buttons->addWidget(b);
    }
    connect(print, &QPushButton::clicked, this, &CBlankDlg::printBlank);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    QVBoxLayout* layout = bodyLayout();
    layout->setSpacing(12);
    layout->addWidget(group);
    layout->addLayout(pagesRow);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(380, 300);
}

void CBlankDlg::printBlank() {
    const int pages = m_pages->text().toInt();
    // This is set before the kind check, so even a refused print leaves the shared print lines
    // replaced.
    PrintLines() = QStringList{QStringLiteral("被询问人：")};
    int checked = -1;
    // Buttons in one group box are auto-exclusive, so at most one is checked; none is checked
    // until the user clicks one, which leads to the kChooseKind message.
    for (int i = 0; i < m_kinds.size(); ++i)
        if (m_kinds[i]->isChecked())
            checked = i;
    if (checked < 0) {
        Messages().show(this, QString::fromUtf8(print_text::kChooseKind));
        return;
    }
    const QString kind = kindNames()[checked];
    PrintDlgInput input;
    input.particulars.typeName = kind;
    input.particulars.unitName = QString::fromStdString(Session().unitName);
    input.blankForm = true;
    // No page field value means one form rather than none.
    input.blankPages = std::max(1, pages);
    // The heading template is loaded before the print dialog is built, so the dialog is made after
    // the template for the chosen kind is in place.
    LoadHeadingTemplate(m_db, QStringLiteral("社区矫正笔录"), kind);
    CPrintDlg dialog(this, m_db, std::move(input));
    m_runPrint(dialog);
}

void RunBlankTranscript(QWidget* parent) {
    // The database object lives only for the modal run of the dialog that holds a reference to it.
    Database db(SystemDb());
    CBlankDlg dialog(parent, db);
    dialog.exec();
}
