// The closing statement the interviewee confirms the transcript with: one
// setting of the whole system (jyx_endtext of the jyx_config row '1'), shown
// in large type with the interviewee's name and the date while the closing
// signature is taken.
#pragma once

#include <QString>

#include <optional>

class Database;

inline constexpr const char* kDefaultClosingStatement = "以上笔录我已看过，与我所说的相符。";

// What the closing-statement window shows: the statement (the default when
// it is empty), a line break, the name, five blanks and a line break, the date.
QString ComposeClosingText(const QString& statement, const QString& name, const QString& date);
// "%d年%d月%d日" of a "%4d/%02d/%02d ..." start time; empty when the text
// holds no date.
QString ClosingDate(const QString& startTime);

class ClosingStatementStore {
public:
    explicit ClosingStatementStore(Database& db) : m_db(db) {}

    // The stored statement of the last row '1'; nullopt when there is no such row.
    std::optional<QString> read();
    enum class WriteResult { Stored, NoRow, Failed };
    // Stores `statement` in the row '1'. Without that row nothing is stored;
    // a failed statement changes nothing and `error` receives the database's
    // message.
    WriteResult write(const QString& statement, QString* error = nullptr);

private:
    Database& m_db;
};
