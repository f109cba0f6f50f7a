// The records browser's marks of integrity: a column "核验" after the twelve
// list columns, and the colour and tooltip of a row whose transcript was
// changed outside the program or after it was signed (app/TranscriptVersions.h).
// A row's state is worked out when the list first shows it and kept until
// the list is filled again, so only the rows on screen cost a check.
#pragma once

#include "app/TranscriptVersions.h"
#include "records/RecordSearch.h"

#include <QHash>
#include <QString>
#include <QVariant>

class Database;

namespace records {

inline constexpr int kMarkColumn = kColumnCount;
inline constexpr const char* kMarkCaption = "核验";

// "已被篡改", "签名后修改", "已封存" or "未封存" (no versions, or never signed).
QString MarkText(const IntegrityReport& report);

class RecordMarks {
public:
    explicit RecordMarks(Database& db) : m_db(db) {}

    void clear() { m_reports.clear(); }
    const IntegrityReport& report(const QString& id);
    // The mark column's text (Qt::DisplayRole), and for every column of a
    // failing transcript its colour (Qt::ForegroundRole) and the reason
    // (Qt::ToolTipRole); an empty value otherwise.
    QVariant data(const QString& id, bool markColumn, int role);

private:
    Database& m_db;
    QHash<QString, IntegrityReport> m_reports;
};

} // namespace records
