/*
 * Builds the text of the closing-statement window and reads and stores the statement in the
 * jyx_config row '1'.
 */
#include "print/ClosingStatement.h"

#include "app/Database.h"

namespace {
const TableDef& C = schema::jyx_config;
} // namespace

QString ComposeClosingText(const QString& statement, const QString& name, const QString& date) {
    const QString shown =
        statement.isEmpty() ? QString::fromUtf8(kDefaultClosingStatement) : statement;
    // With an empty statement, name N and date D this gives the default statement, a line break, N
    // and five blanks, a line break, D.
    return shown + u'\n' + name + QStringLiteral("     \n") + date;
}

QString ClosingDate(const QString& startTime) {
    bool yearOk = false, monthOk = false, dayOk = false;
    // Only fixed positions are read (0–3, 5–6, 8–9), so any separators work; toInt drops leading
    // zeros, turning "04" into 4.
    const int year = startTime.mid(0, 4).toInt(&yearOk);
    const int month = startTime.mid(5, 2).toInt(&monthOk);
    const int day = startTime.mid(8, 2).toInt(&dayOk);
    if (!yearOk || !monthOk || !dayOk)
        return {};
    return QStringLiteral("%1年%2月%3日").arg(year).arg(month).arg(day);
}

std::optional<QString> ClosingStatementStore::read() {
    std::optional<QString> statement;
    for (CDBRecordSet set =
             m_db.query("select * from jyx_config where jyx_id=?", SqlArgs().col(C, "jyx_id", "1"));
         !set.IsEof(); set.MoveNext())
        statement = QString::fromStdString(ReadColumn(set, C, 0));
    return statement;
}

ClosingStatementStore::WriteResult ClosingStatementStore::write(const QString& statement,
                                                                QString* error) {
    if (!m_db.update(C, {{"jyx_endtext", statement.toStdString()}}, {{"jyx_id", "1"}})) {
        if (error)
            *error = QString::fromStdString(m_db.lastError());
        return WriteResult::Failed;
    }
    // A successful update that touched no row means row '1' is missing.
    return m_db.changes() > 0 ? WriteResult::Stored : WriteResult::NoRow;
}
