/*
 * Runs one upload or one synchronisation at a time. The GUI thread checks the preconditions and
 * reads the database, then RunStreamingWorker runs RunUpload or RunSync on a worker, and the
 * events the worker posts arrive as vectors in the second callback on the GUI thread. An exchange
 * sets m_busy and m_cancel when it starts, and end() resets them and emits finished before any
 * closing message. The shared atomic flag lets cancel() and the destructor stop a worker that
 * holds its own copy of the pointer. A synchronisation adds up its results in m_tally across
 * batches and reports them when its End event arrives.
 */
#include "records/RecordTransfers.h"

#include "app/Database.h"
#include "net/ServerConventions.h"
#include "net/Worker.h"
#include "records/CloudSyncJob.h"
#include "records/UploadJob.h"
#include "ui/Prompt.h"

#include <exception>

namespace records {

namespace {

const char* const kBusy = "正在与服务器交换数据，请等待完成或取消后再操作。";

QString StepText(UploadStep step) {
    switch (step) {
    case UploadStep::Render:
        return QStringLiteral("正在生成笔录PDF…");
    case UploadStep::SendPdf:
        return QStringLiteral("正在上传笔录PDF…");
    case UploadStep::SendImages:
        return QStringLiteral("正在上传签名图片…");
    case UploadStep::Post:
        return QStringLiteral("正在提交笔录信息…");
    case UploadStep::Done:
        return QStringLiteral("上传完成");
    }
    return {};
}

// A posted item is either a step (done false) or the final outcome (done true). The outcome is
// held by shared_ptr, so copying the event does not copy the outcome.
struct UploadEvent {
    bool done = false;
    UploadStep step = UploadStep::Render;
    std::shared_ptr<UploadOutcome> outcome;
};

} // namespace

CRecordTransfers::CRecordTransfers(Database& db, QWidget* window, QObject* parent)
    : QObject(parent), m_db(db), m_window(window) {}

CRecordTransfers::~CRecordTransfers() {
    // A worker still running stops at its next step; its results find no one.
    if (m_cancel)
        *m_cancel = true;
}

void CRecordTransfers::say(const QString& text, bool warning) {
    Messages().show(m_window, text, warning ? Prompt::Icon::Warning : Prompt::Icon::Information);
}

void CRecordTransfers::cancel() {
    if (m_cancel)
        *m_cancel = true;
}

// Resetting m_cancel drops only this object's hold on the flag. A later cancel() therefore does
// nothing.
void CRecordTransfers::end() {
    m_busy = false;
    m_cancel.reset();
    emit finished();
}

bool CRecordTransfers::upload(const QString& id) {
    if (m_busy) {
        say(QString::fromUtf8(kBusy), true);
        return false;
    }
    if (!IsUploadable(m_db, id)) {
        say(QString::fromUtf8(kAlreadyUploaded), true);
        return false;
    }
    if (!ServerAnswered() || UploadBaseAddress().empty()) {
        say(QString::fromUtf8(kNeedNetwork), true);
        return false;
    }
    QString error;
    const auto snapshot = ReadUploadSnapshot(m_db, id, &error);
    if (!snapshot) {
        say(QStringLiteral("笔录读取失败：") + error, true);
        return false;
    }
    // Busy stays set from here until uploadDone calls end(), so a second request is refused with
    // kBusy.
    m_busy = true;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    // The range is the number of the Done step, so each step's number is its position on the bar:
    // Render 0, SendPdf 1, SendImages 2, Post 3 and Done 4 of 4.
    emit started(QStringLiteral("笔录上传进度"), int(UploadStep::Done));
    // The worker captures its own copy of the flag pointer, so the flag outlives this object if
    // the worker is still running when the object is destroyed.
    auto cancel = m_cancel;
    RunStreamingWorker<UploadEvent>(
        this,
        [s = *snapshot, cancel](const std::function<void(UploadEvent)>& post) {
            auto outcome = std::make_shared<UploadOutcome>();
            try {
                *outcome = RunUpload(s, cancel.get(), [&](UploadStep step) {
                    post(UploadEvent{false, step, nullptr});
                });
            } catch (const std::exception& e) {
                outcome->message = QStringLiteral("上传失败！") + QString::fromUtf8(e.what());
            }
            post(UploadEvent{true, UploadStep::Done, outcome});
        },
        [this, id](std::vector<UploadEvent>& events) {
            // Events are handled in the order they were posted, so step progress comes before the
            // outcome.
            for (UploadEvent& e : events) {
                if (!e.done)
                    emit progressed(int(e.step), StepText(e.step));
                else
                    uploadDone(id, *e.outcome);
            }
        });
    return true;
}

void CRecordTransfers::uploadDone(const QString& id, const UploadOutcome& outcome) {
    end();
    if (!outcome.uploaded) {
        // A cancelled upload is reported as information, and any other failure as a warning.
        say(outcome.message, !outcome.cancelled);
        return;
    }
    // When the server has the record but the local mark fails, uploaded is not emitted, so the
    // list keeps showing the row as not uploaded.
    if (!MarkUploaded(m_db, id)) {
        say(QStringLiteral("笔录已送达服务器，但本机的“已上传”标记未能写入：") +
                QString::fromStdString(m_db.lastError()) +
                QStringLiteral("\n再次上传不会在服务器上产生重复的笔录。"),
            true);
        return;
    }
    emit uploaded(id);
    say(QString::fromUtf8(kUploaded), false);
}

bool CRecordTransfers::synchronise() {
    if (m_busy) {
        say(QString::fromUtf8(kBusy), true);
        return false;
    }
    if (!ServerAnswered() || UploadBaseAddress().empty()) {
        say(QString::fromUtf8(kNeedNetwork), true);
        return false;
    }
    SyncRequest q;
    q.session = Session();
    q.localIds = LocalRecordIds(m_db);
    q.programDir = ProgramDir();
    q.baseAddress = UploadBaseAddress();
    q.server = ReadServerSettings(q.programDir);
    m_busy = true;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    // The tally is reset for each synchronisation, and its counts carry across every batch until
    // the End event.
    m_tally = Tally{};
    // The range stays 0 until an answer reports a count and rangeChanged sets it.
    emit started(QStringLiteral("信息库导入进度"), 0);
    auto cancel = m_cancel;
    RunStreamingWorker<SyncEvent>(
        this,
        [q, cancel](const std::function<void(SyncEvent)>& post) {
            try {
                RunSync(q, cancel.get(), post);
            } catch (const std::exception& e) {
                // A thrown error is turned into a failed Answer event, and a default-constructed
                // event is posted after it as the closing one.
                SyncEvent failed;
                failed.kind = SyncEvent::Answer;
                failed.failed = true;
                failed.message = QStringLiteral("同步失败！") + QString::fromUtf8(e.what());
                post(failed);
                post(SyncEvent{});
            }
        },
        [this](std::vector<SyncEvent>& events) { syncEvents(events); });
    return true;
}

// The records that arrived together go into the table in one transaction.
void CRecordTransfers::syncEvents(std::vector<SyncEvent>& events) {
    Tally& t = m_tally;
    std::vector<SyncEvent*> records;
    // Record events are gathered. Any other event first flushes the gathered ones, so they are
    // inserted before that event is acted on.
    for (SyncEvent& e : events) {
        if (e.kind == SyncEvent::Record) {
            records.push_back(&e);
            continue;
        }
        insertRecords(records);
        // On End the flush has already run, and any events after it in the batch are not looked
        // at.
        if (e.kind == SyncEvent::End)
            return syncEnded(e.cancelled);
        // For any other event, a failure, a code other than "0" or a count of zero each end the
        // synchronisation with a message. Otherwise the count becomes the expected total and the
        // progress range.
        if (e.failed)
            t.message = e.message;
        else if (e.code != "0")
            t.message = QString::fromUtf8(kSyncFailed);
        else if (e.count == 0)
            t.message = QString::fromUtf8(kUpToDate);
        else
            emit rangeChanged(t.expected = e.count);
    }
    // This flushes the records that came after the batch's last non-record event.
    insertRecords(records);
}

void CRecordTransfers::insertRecords(std::vector<SyncEvent*>& records) {
    if (records.empty())
        return;
    Tally& t = m_tally;
    std::vector<const FetchedRecord*> fetched;
    for (SyncEvent* e : records)
        fetched.push_back(&e->fetched);
    std::string error;
    // The results match fetched by index. A Failed result takes the single error text that the
    // call returned for the batch.
    const std::vector<InsertResult> results = InsertDownloaded(m_db, fetched, &error);
    for (std::size_t i = 0; i < results.size(); ++i) {
        switch (results[i]) {
        case InsertResult::Inserted:
            ++t.inserted;
            break;
        case InsertResult::AlreadyHere:
            ++t.alreadyHere;
            break;
        case InsertResult::Refused:
            ++t.left;
            // Refused and failed records share lastError, so the closing message shows the last
            // error of either kind.
            t.lastError = fetched[i]->error;
            break;
        case InsertResult::Failed:
            ++t.failedWrites;
            t.lastError = QString::fromStdString(error);
            break;
        }
    }
    // The position is the last record's index plus one: index 9 with 40 expected shows "10 / 40".
    const int position = records.back()->fetched.index + 1;
    emit progressed(position, QStringLiteral("%1 / %2").arg(position).arg(t.expected));
    // Clearing the vector lets the caller keep gathering into it after a flush.
    records.clear();
}

void CRecordTransfers::syncEnded(bool cancelled) {
    const Tally& t = m_tally;
    // end() does not touch the tally, so it can still be read afterwards. The finished signal is
    // emitted first, so the progress window closes before any message.
    end();
    if (t.inserted > 0)
        emit recordsAdded(t.inserted);
    if (!t.message.isEmpty()) {
        // The up-to-date message is shown as information, and any other message of its own as a
        // warning.
        say(t.message, t.message != QString::fromUtf8(kUpToDate));
        return;
    }
    QString text =
        cancelled
            ? QStringLiteral("同步已取消，已导入 %1 条笔录，其余的下次同步时导入。").arg(t.inserted)
            : QString::fromUtf8(kSyncDone);
    if (t.left > 0)
        text +=
            QStringLiteral("\n%1 条笔录的签名图片未能取回（%2），这些笔录未导入，下次同步时再取。")
                .arg(t.left)
                .arg(t.lastError);
    if (t.failedWrites > 0)
        text +=
            QStringLiteral("\n%1 条笔录写入数据库失败：%2").arg(t.failedWrites).arg(t.lastError);
    // The closing message is a warning when any record was refused or failed to be written.
    say(text, t.left > 0 || t.failedWrites > 0);
}

} // namespace records
