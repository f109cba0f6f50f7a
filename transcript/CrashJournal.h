// The crash journal: what an open editor holds that is not saved yet, kept
// in the encrypted system database so that typing survives a killed
// program or a power cut, and offered back at the next start.
//
// Table jyx_journal (created when missing; UTF-8), one entry per open editor:
//   jyx_key     the entry (a random id per editor window)
//   jyx_seq     0 for the entry's base, then 1, 2, ... for text changes
//   jyx_time    when the row was written, "%4d/%02d/%02d %02d:%02d:%02d"
//   jyx_pos, jyx_removed   a change: at position jyx_pos (UTF-16 units)
//               jyx_removed units of the text are replaced by jyx_text
//   jyx_data    the base's particulars, record id, mode, type and officer
//               (JSON)
//   jyx_text    the base's whole text, or a change's inserted text
// Only what changed since the last write is written: a few bytes per
// second of typing. After many changes the next write replaces them with a
// new base. Each write is one transaction, so a kill at any moment leaves the
// last complete write.
#pragma once

#include "app/TranscriptRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

class Database;

// Who had the transcript open, and how.
struct JournalHeader {
    QString recordId; // empty until the first save
    EditorMode mode = EditorMode::New;
    QString type;    // the transcript type the editor was opened with
    QString officer; // the officer who was typing
    bool operator==(const JournalHeader&) const = default;
};

struct JournalEntry {
    QString key;
    QString time; // of its last write
    JournalHeader header;
    TranscriptRecord record; // with the text rebuilt from the base and its changes
    // False when a change could not be applied: the text is then as far as
    // the changes before it rebuilt it.
    bool complete = true;
};

// How the recovery offer names an entry: a line for the list ("张三  2026/03/14
// 10:22:05"), and the details beside its text.
QString JournalEntryTitle(const JournalEntry& e);
QString JournalEntryDetails(const JournalEntry& e);

bool EnsureJournalTable(Database& db);
// Every entry, the most recently written first.
std::vector<JournalEntry> LoadJournal(Database& db, bool* failed = nullptr);
bool DiscardJournalEntry(Database& db, const QString& key);

// The particulars of a record as the journal stores them, and back (the
// text is kept apart).
QByteArray JournalData(const JournalHeader& header, const TranscriptRecord& record);
bool ReadJournalData(const QByteArray& data, JournalHeader& header, TranscriptRecord& record);

// A text change: the common start and end of `before` and `after` kept,
// what lies between replaced (never splitting a surrogate pair).
struct TextChange {
    qsizetype pos = 0;
    qsizetype removed = 0;
    QString inserted;
};
TextChange DiffText(const QString& before, const QString& after);

// The entry of one editor. Not thread-safe: the GUI thread writes it.
class JournalWriter {
public:
    // A new base replaces the changes after this many, or once the changed
    // text outweighs the base.
    static constexpr int kMaxChanges = 200;

    JournalWriter(Database& db, QString key);

    const QString& key() const { return m_key; }
    bool hasEntry() const { return m_written; }
    // Continues the entry `key` left by an earlier run: the next write
    // replaces it whole, and until then it stays as it was.
    void adopt(const QString& key);

    // Writes what differs from the last write. False when nothing could be
    // written (it is tried again whole next time).
    bool write(const JournalHeader& header, const TranscriptRecord& record, const QDateTime& now);
    // Removes the entry.
    bool clear();

private:
    bool writeBase(const QByteArray& data, const QString& text, const QString& time);
    bool writeChange(const QByteArray& data, const QString& text, const QString& time);

    Database& m_db;
    QString m_key;
    bool m_written = false; // an entry of this key exists
    bool m_needBase = true;
    QString m_text;
    QByteArray m_data;
    int m_seq = 0;
    qsizetype m_changedUnits = 0;
};
