/*
 * Lists the classic cases read from ClassicCaseStore in the table of the generated form, and acts
 * on the selected row. A hidden first column holds each row's id, which selectedId() reads. "导入"
 * loads that record into m_loaded and accepts; "取消经典案例" clears the case's mark. Each action
 * refills the list whenever the store's state may differ from what is shown.
 */
#include "transcript/CLoadJDDlg.h"

#include "transcript/ClassicCases.h"
#include "ui/Prompt.h"
#include "ui_CLoadJDDlg.h"

#include <QHeaderView>

CLoadJDDlg::CLoadJDDlg(QWidget* parent, Database& db)
    : FramedDialog(parent, AllPieces), m_db(db), m_ui(std::make_unique<Ui::CLoadJDDlg>()) {
    setObjectName("CLoadJDDlg");
    setTitleText(QStringLiteral("导入经典笔录"));
    auto* content = new QWidget(body());
    m_ui->setupUi(content);
    bodyLayout()->setContentsMargins(10, 8, 10, 10);
    bodyLayout()->addWidget(content);

    QTableWidget* table = m_ui->caseList;
    table->setColumnCount(int(ClassicCaseColumns().size()));
    table->setHorizontalHeaderLabels(ClassicCaseColumns());
    const std::vector<int>& widths = ClassicCaseColumnWidths();
    // Widths are set for as many columns as the width list has entries.
    for (int i = 0; i < int(widths.size()); ++i)
        table->setColumnWidth(i, widths[std::size_t(i)]);
    // Column 0 holds the id that selectedId() reads; it is kept in the table but not shown.
    table->setColumnHidden(0, true);

    connect(m_ui->loadButton, &QPushButton::clicked, this, &CLoadJDDlg::loadSelected);
    connect(m_ui->unmarkButton, &QPushButton::clicked, this, &CLoadJDDlg::unmarkSelected);
    connect(m_ui->exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        // Selects the row first, since loadSelected() works from the selection and not from the
        // cell that was clicked.
        m_ui->caseList->selectRow(row);
        loadSelected();
    });
    setClosingButton(m_ui->exitButton);
    resize(1240, 560);
    fillList();
}

CLoadJDDlg::~CLoadJDDlg() = default;

QTableWidget* CLoadJDDlg::list() const {
    return m_ui->caseList;
}

int CLoadJDDlg::selectedRow() const {
    const QList<QTableWidgetItem*> chosen = m_ui->caseList->selectedItems();
    // When several items are selected, the first of them decides the row.
    return chosen.isEmpty() ? -1 : chosen.front()->row();
}

QString CLoadJDDlg::selectedId() const {
    const int row = selectedRow();
    const QTableWidgetItem* item = row < 0 ? nullptr : m_ui->caseList->item(row, 0);
    return item ? item->text() : QString();
}

void CLoadJDDlg::fillList() {
    QTableWidget* table = m_ui->caseList;
    table->clearContents();
    const std::vector<ClassicCaseRow> rows = ClassicCaseStore(m_db).list();
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        // cells() receives the 1-based position, so the first row passes 1.
        const QStringList cells = rows[std::size_t(r)].cells(r + 1);
        for (int c = 0; c < cells.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Nothing is chosen after a fill, so "导入" and "取消经典案例" do nothing until a row is picked.
    table->clearSelection();
    table->setCurrentItem(nullptr);
}

void CLoadJDDlg::loadSelected() {
    const QString id = selectedId();
    if (id.isEmpty())
        return;
    TranscriptRecord record;
    if (!ClassicCaseStore(m_db).load(id, record)) {
        // Deleted meanwhile (records browser): the list shows what is left.
        Messages().show(this, QString::fromUtf8(classic_text::kGone), Prompt::Icon::Warning);
        fillList();
        return;
    }
    // Kept for the caller to read through loaded() after exec() returns accepted.
    m_loaded = record;
    accept();
}

void CLoadJDDlg::unmarkSelected() {
    const QString id = selectedId();
    if (id.isEmpty())
        return;
    QString error;
    if (!ClassicCaseStore(m_db).unmark(id, &error)) {
        // The store's error text follows on its own line, in parentheses.
        Messages().show(this, QString::fromUtf8(classic_text::kUnmarkFailed) + "\n(" + error + ')',
                        Prompt::Icon::Error);
        fillList();
        return;
    }
    Messages().show(this, QString::fromUtf8(classic_text::kUnmarked));
    // Refilled after a success as well, so the table shows the store's state after the change.
    fillList();
}
