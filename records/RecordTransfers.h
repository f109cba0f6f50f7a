// The records browser's exchange with the record server: "上传" of one record
// and "数据云同步" of the current user's records. Reads and writes the
// database on the GUI thread only; the rendering, the transfers and the
// requests run on a worker whose results come back by queued signals. One
// exchange runs at a time; it reports its progress so a window can show it,
// and it can be cancelled. Messages go through Messages().
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class Database;
class QWidget;

namespace records {

struct SyncEvent;
struct UploadOutcome;

class CRecordTransfers : public QObject {
    Q_OBJECT
public:
    // `window` (the owner, usually also `parent`) is the parent of the
    // messages; the database is the browser's.
    CRecordTransfers(Database& db, QWidget* window, QObject* parent);
    ~CRecordTransfers() override;

    bool busy() const { return m_busy; }
    // Start an exchange; false when none started (a message said why).
    bool upload(const QString& id);
    bool synchronise();
    // Asks the running exchange to stop; it ends with what was completed.
    void cancel();

signals:
    // A progress window opens with this title and range (0: not known yet).
    void started(const QString& title, int maximum);
    void rangeChanged(int maximum);
    void progressed(int position, const QString& text);
    // The exchange is over: the progress window closes (before any message).
    void finished();
    // The record was uploaded and marked as such.
    void uploaded(const QString& id);
    // Downloaded records were added to the table.
    void recordsAdded(int count);

private:
    void uploadDone(const QString& id, const UploadOutcome& outcome);
    void syncEvents(std::vector<SyncEvent>& events);
    void insertRecords(std::vector<SyncEvent*>& records);
    void syncEnded(bool cancelled);
    void end();
    void say(const QString& text, bool warning);

    Database& m_db;
    QWidget* m_window;
    bool m_busy = false;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    // The synchronisation's tally.
    struct Tally {
        QString message; // set when it ends with a message of its own
        int expected = 0, inserted = 0, alreadyHere = 0, left = 0, failedWrites = 0;
        QString lastError;
    } m_tally;
};

} // namespace records
