/*
 * Turns a transcript's integrity report into the browser's mark-column text and, for failing
 * reports only, a row colour and tooltip. Each id's report is worked out once through
 * TranscriptVersions and then kept until clear() is called.
 */
#include "records/RecordMarks.h"

#include <QColor>

namespace records {

QString MarkText(const IntegrityReport& report) {
    switch (report.state) {
    case Integrity::Tampered:
        return QStringLiteral("已被篡改");
    case Integrity::ChangedAfterSeal:
        return QStringLiteral("签名后修改");
    case Integrity::Sealed:
        return QStringLiteral("已封存");
    case Integrity::Unsealed:
    case Integrity::Intact:
    case Integrity::Deleted:
        break;
    }
    // Unsealed, Intact and Deleted reach the same text as any state the switch does not name.
    return QStringLiteral("未封存");
}

const IntegrityReport& RecordMarks::report(const QString& id) {
    auto found = m_reports.find(id);
    // A miss runs the check once and stores its report, so later lookups of the same id cost no
    // query.
    if (found == m_reports.end())
        found = m_reports.insert(id, TranscriptVersions(m_db).check(id));
    return *found;
}

QVariant RecordMarks::data(const QString& id, bool markColumn, int role) {
    if (id.isEmpty())
        return {};
    const IntegrityReport& r = report(id);
    if (role == Qt::DisplayRole)
        return markColumn ? QVariant(MarkText(r)) : QVariant();
    if (!r.failed())
        return {};
    // Only failing reports get a colour: Tampered is red, and every other failing state is orange.
    if (role == Qt::ForegroundRole)
        return r.state == Integrity::Tampered ? QColor(200, 0, 0) : QColor(190, 100, 0);
    if (role == Qt::ToolTipRole)
        return r.text();
    return {};
}

} // namespace records
