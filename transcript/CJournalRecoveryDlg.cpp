/*
 * Lists the unsaved journal entries and shows the selected one's details and text. Restoring
 * closes the dialog accepted with the chosen index. Discarding removes the entry from the
 * database, then from m_entries and from the list widget at the same row, so vector index and list
 * row stay equal. The dialog rejects itself once no entry is left.
 */
#include "transcript/CJournalRecoveryDlg.h"

#include "app/Database.h"
#include "ui/Prompt.h"
#include "ui_JournalRecovery.h"

CJournalRecoveryDlg::CJournalRecoveryDlg(std::vector<JournalEntry> entries, Database& db,
                                         QWidget* parent)
    : FramedDialog(parent, AllPieces), m_ui(std::make_unique<Ui::JournalRecovery>()),
      m_entries(std::move(entries)), m_db(db) {
    setObjectName("CJournalRecoveryDlg");
    setTitleText(QStringLiteral("恢复未保存的笔录"));
    auto* form = new QWidget(body());
    m_ui->setupUi(form);
    bodyLayout()->addWidget(form);
    setClosingButton(m_ui->laterButton);
    // Rows are added in vector order, so row i of the list is m_entries[i]; every lookup below
    // relies on this.
    for (const JournalEntry& e : m_entries)
        m_ui->entryList->addItem(JournalEntryTitle(e));
    connect(m_ui->entryList, &QListWidget::currentRowChanged, this,
            &CJournalRecoveryDlg::showEntry);
    connect(m_ui->entryList, &QListWidget::itemDoubleClicked, this, &CJournalRecoveryDlg::restore);
    connect(m_ui->restoreButton, &QPushButton::clicked, this, &CJournalRecoveryDlg::restore);
    connect(m_ui->discardButton, &QPushButton::clicked, this, &CJournalRecoveryDlg::discard);
    connect(m_ui->laterButton, &QPushButton::clicked, this, &QDialog::reject);
    // Selecting the first entry shows its details without a click.
    m_ui->entryList->setCurrentRow(0);
    resize(900, 560);
}

CJournalRecoveryDlg::~CJournalRecoveryDlg() = default;

const JournalEntry* CJournalRecoveryDlg::chosen() const {
    // An index is returned only after an accepted close; restore sets m_chosen to a valid row just
    // before accept.
    return result() == Accepted && m_chosen >= 0 ? &m_entries[std::size_t(m_chosen)] : nullptr;
}

int CJournalRecoveryDlg::current() const {
    const int row = m_ui->entryList->currentRow();
    // Maps "no selection" (-1) and any row outside the vector to -1.
    return row >= 0 && row < entryCount() ? row : -1;
}

void CJournalRecoveryDlg::showEntry(int row) {
    const bool valid = row >= 0 && row < entryCount();
    m_ui->details->setText(valid ? JournalEntryDetails(m_entries[std::size_t(row)]) : QString());
    m_ui->preview->setPlainText(valid ? m_entries[std::size_t(row)].record.text : QString());
    // The last lines typed are the ones to recognise.
    m_ui->preview->moveCursor(QTextCursor::End);
    m_ui->restoreButton->setEnabled(valid);
    m_ui->discardButton->setEnabled(valid);
}

void CJournalRecoveryDlg::restore() {
    m_chosen = current();
    if (m_chosen >= 0)
        accept();
}

void CJournalRecoveryDlg::discard() {
    const int row = current();
    if (row < 0 || !Messages().okCancel(this, QString::fromUtf8(kDiscardQuestion)))
        return;
    // The database delete comes first; if it fails, the entry stays in both the vector and the
    // list.
    if (!DiscardJournalEntry(m_db, m_entries[std::size_t(row)].key)) {
        Messages().show(this,
                        QStringLiteral("丢弃失败：") + QString::fromStdString(m_db.lastError()),
                        Prompt::Icon::Warning);
        return;
    }
    // The vector shrinks before the row is taken, so a row change signalled by the removal reads
    // the shortened vector.
    m_entries.erase(m_entries.begin() + row);
    delete m_ui->entryList->takeItem(row);
    if (m_entries.empty())
        reject();
}
