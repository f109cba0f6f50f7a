/*
 * Connects the browser's upload and synchronise actions to a CRecordTransfers owned by this
 * object, and turns its signals into one progress window and list updates. The progress window is
 * created on first use, is parented to the browser, and passes its cancel request to the
 * transfers' cancel(). A successful upload updates the matching list row in place, while added
 * records refill the whole list.
 */
#include "records/ServerExchange.h"

#include "records/CJyxReachDlg.h"
#include "records/CProgressDlg.h"
#include "records/RecordActions.h"
#include "records/RecordListModel.h"
#include "records/RecordTransfers.h"
#include "ui/Prompt.h"

using records::CRecordTransfers;

CServerExchange::CServerExchange(CJyxReachDlg* browser, Database& db)
    : QObject(browser), m_browser(browser), m_transfers(new CRecordTransfers(db, browser, this)) {
    connect(m_transfers, &CRecordTransfers::started, this, [this](const QString& title, int max) {
        CProgressDlg* p = progress();
        p->begin(title, max);
        p->show();
        p->raise();
    });
    connect(m_transfers, &CRecordTransfers::rangeChanged, this,
            [this](int max) { progress()->setRange(max); });
    connect(m_transfers, &CRecordTransfers::progressed, this,
            [this](int position, const QString& text) { progress()->setPosition(position, text); });
    connect(m_transfers, &CRecordTransfers::finished, this, [this] { progress()->end(); });
    connect(m_transfers, &CRecordTransfers::uploaded, this, &CServerExchange::markUploaded);
    connect(m_transfers, &CRecordTransfers::recordsAdded, m_browser, &CJyxReachDlg::refreshList);
}

CProgressDlg* CServerExchange::progress() {
    if (!m_progress) {
        m_progress = new CProgressDlg(m_browser);
        connect(m_progress, &CProgressDlg::cancelRequested, m_transfers, &CRecordTransfers::cancel);
    }
    return m_progress;
}

void CServerExchange::upload() {
    const int row = m_browser->selectedRow();
    if (row < 0) {
        Messages().show(m_browser, QString::fromUtf8(records::kChooseRecord),
                        Prompt::Icon::Warning);
        return;
    }
    // Only the selected row's id is read here. The transfers check whether the record may be
    // uploaded and report any refusal themselves.
    m_transfers->upload(m_browser->model()->text(row, records::kId));
}

void CServerExchange::synchronise() {
    m_transfers->synchronise();
}

// The row of the record, if the list still shows it, reads "是".
void CServerExchange::markUploaded(const QString& id) {
    records::RecordListModel* model = m_browser->model();
    // Only the first row carrying the id is updated. If the list no longer shows the record,
    // nothing changes.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->text(row, records::kId) == id) {
            model->markUploaded(row);
            return;
        }
    }
}
