// The records browser's "上传" and "数据云同步": the buttons' actions, the
// progress window and what the list shows afterwards. The exchanges
// themselves are CRecordTransfers.
#pragma once

#include <QObject>
#include <QString>

class CJyxReachDlg;
class CProgressDlg;
class Database;

namespace records {
class CRecordTransfers;
}

class CServerExchange : public QObject {
    Q_OBJECT
public:
    CServerExchange(CJyxReachDlg* browser, Database& db);

    records::CRecordTransfers* transfers() const { return m_transfers; }
    // Created on the first exchange and kept for the later ones.
    CProgressDlg* progressWindow() const { return m_progress; }

public slots:
    // Uploads the record of the chosen list row.
    void upload();
    void synchronise();

private:
    CProgressDlg* progress();
    void markUploaded(const QString& id);

    CJyxReachDlg* m_browser;
    records::CRecordTransfers* m_transfers;
    CProgressDlg* m_progress = nullptr;
};
