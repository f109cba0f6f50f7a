/*
 * Implements the records browser commands: the delete question, the delete itself, and the
 * preparation for reopening a stored transcript. DeleteRecord captures the version chain state
 * before removing the row. It then writes the log row and ends the chain in the same transaction,
 * so a failure at any step leaves nothing changed. PrepareOpen reads the whole stored record
 * before building the request, and it updates the session's transcript type from that record.
 */
#include "records/RecordActions.h"

#include "app/AppContext.h"
#include "app/Clock.h"
#include "app/Database.h"
#include "app/TranscriptVersions.h"
#include "transcript/TranscriptKinds.h"
#include "transcript/TranscriptStore.h"

#include <algorithm>

namespace records {

namespace {

const TableDef& C = schema::jyx_content;

std::string u8(const QString& s) {
    return s.toStdString();
}

} // namespace

QString DeleteQuestion(const ListedRecord& r) {
    QString q = QStringLiteral("确定要删除被询问人：") + r.name + QStringLiteral("相关笔录数据?");
    // Only the exact text "是" counts as uploaded; any other value adds the warning.
    if (r.uploaded != QStringLiteral("是"))
        q += QStringLiteral("该笔录未上传，删除后不可恢复，确定删除？");
    return q;
}

DeleteOutcome DeleteRecord(Database& db, const ListedRecord& r, const QString& loginName,
                           const QString& officerName, const QDateTime& now) {
    DeleteOutcome out;
    out.message = r.name + QStringLiteral("相关数据删除失败！");
    if (!db.exec("begin"))
        return out;
    TranscriptVersions versions(db);
    const TranscriptVersions::Before before = versions.before(r.id);
    // changes() > 0 makes a row that is already gone count as a failure, so no log row or chain
    // end is written for it.
    const bool removed =
        db.exec("delete from jyx_content where jyx_id=?", SqlArgs().col(C, "jyx_id", u8(r.id))) &&
        db.changes() > 0;
    const bool logged =
        removed &&
        db.insert(schema::jyx_log, {{"login_id", u8(loginName)},
                                    {"login_name", u8(officerName)},
                                    {"opra_type", "删除"},
                                    {"opra_time", u8(FormatDateTime(now))},
                                    {"opra_person", u8(r.name)},
                                    {"opra_jyxformat", u8(r.format)}}) &&
        versions.recordDelete(before, r.id, officerName.isEmpty() ? loginName : officerName, now);
    if (!logged) {
        // The error is read before the rollback so the message reports the step that failed.
        const std::string error = db.lastError();
        db.exec("rollback");
        if (!error.empty())
            out.message += QStringLiteral("\n") + QString::fromStdString(error);
        return out;
    }
    if (!db.exec("commit")) {
        out.message += QStringLiteral("\n") + QString::fromStdString(db.lastError());
        db.exec("rollback");
        return out;
    }
    out.deleted = true;
    out.message = r.name + QStringLiteral("相关数据已删除！");
    return out;
}

QString AskAgainTimes(const QString& storedTimes) {
    // Read like atoi: the leading digits count, anything else is 0.
    int n = 0;
    // Examples: "3" gives 4; "" or "x" gives 2 (0 + 1, raised to 2); "12ab" gives 13. Parsing
    // stops once n passes 100000, which keeps n * 10 within int.
    for (const QChar c : storedTimes.trimmed()) {
        if (c < u'0' || c > u'9' || n > 100000)
            break;
        n = n * 10 + (c.unicode() - u'0');
    }
    return QString::number(std::max(n + 1, 2));
}

std::optional<OpenRequest> PrepareOpen(Database& db, SessionValues& session, const QString& id,
                                       EditorMode mode, QString* error) {
    // The whole row is read, as the editor will read it: a row on damaged
    // pages is reported here instead of opening as if it did not exist.
    TranscriptRecord stored;
    const LoadResult loaded = TranscriptStore(db, {}).read(id, stored);
    if (!loaded.ok()) {
        if (error)
            *error = loaded.message();
        return std::nullopt;
    }
    OpenRequest req;
    req.id = id;
    req.mode = mode;
    req.kind = stored.kind;
    req.times = stored.times;
    req.type = stored.type;
    // Only AskAgain changes the count; other modes keep the stored one.
    if (mode == EditorMode::AskAgain)
        req.times = AskAgainTimes(req.times);
    LoadHeadingTemplate(db, QString::fromUtf8(kHeadingType), req.kind);
    // An empty type leaves the session's current type unchanged.
    if (!req.type.isEmpty())
        session.transcriptType = u8(req.type);
    return req;
}

} // namespace records
