/*
 * Keeps a recovery journal for each open editor in the jyx_journal table. Each entry has a base
 * row (seq 0) holding the particulars as compact JSON and the whole text, then change rows that
 * each replace one UTF-16 span of the text. JournalWriter decides on each write whether to lay
 * down a new base or to append a change that DiffText computes against the text it last wrote, and
 * it wraps every write in a JournalTransaction. LoadJournal reads the rows ordered by key and
 * sequence and replays the changes onto each base. The writer's cached text, data, sequence and
 * changed-unit count are updated only after a commit succeeds, so they match the table.
 */
#include "transcript/CrashJournal.h"

#include "app/Clock.h"
#include "app/Database.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <map>

namespace {

// The primary key (jyx_key, jyx_seq) makes a second row with the same sequence number for an entry
// fail its insert rather than sit beside the first.
constexpr const char* kCreateTable =
    "create table if not exists jyx_journal (jyx_key text not null,jyx_seq integer not null,"
    "jyx_time text,jyx_pos integer,jyx_removed integer,jyx_data text,jyx_text text,"
    "primary key (jyx_key,jyx_seq))";

// Parameters are bound as UTF-8, which is what the QString::fromUtf8 calls in LoadJournal expect
// when reading back.
std::string u8(const QString& s) {
    return s.toStdString();
}

// One write of the journal. In write-ahead mode (app/WriteAheadLog.h) its
// commit waits for no disk flush: the pages reach the log file, which a
// killed process cannot lose, and the checkpoint thread flushes them within
// seconds. The saves keep the connection's own setting.
class JournalTransaction {
public:
    explicit JournalTransaction(Database& db) : m_db(db) {
        CDBRecordSet mode = m_db.query("pragma journal_mode");
        if (!mode.IsEof() && QString::fromUtf8(mode.GetStringValue(0)).toLower() == "wal") {
            CDBRecordSet sync = m_db.query("pragma synchronous");
            m_sync = sync.IsEof() ? -1 : sync.GetIntValue(0);
        }
        mode.FreeRecordSet();
        if (m_sync > 1)
            m_db.exec("pragma synchronous=1");
        // Inside a transaction of someone else's the journal waits for its
        // next turn rather than ride on (and roll back with) theirs.
        m_open = m_db.exec("begin immediate");
    }
    // Rolls back only when the transaction opened and commit() was never reached, as when a
    // statement fails and the caller returns early. The synchronous setting is restored after the
    // transaction has ended.
    ~JournalTransaction() {
        if (m_open)
            m_db.exec("rollback");
        if (m_sync > 1)
            m_db.exec("pragma synchronous=" + std::to_string(m_sync));
    }
    bool open() const { return m_open; }
    // m_open is cleared first so that the destructor issues no second rollback; a commit that
    // fails is rolled back here instead.
    bool commit() {
        m_open = false;
        if (m_db.exec("commit"))
            return true;
        m_db.exec("rollback");
        return false;
    }

private:
    Database& m_db;
    int m_sync = -1;
    bool m_open = false;
};

QJsonObject OfficerJson(const OfficerDetails& o) {
    return {{"certificate", o.certificate},
            {"unit", o.unit},
            {"post", o.post},
            {"idNumber", o.idNumber}};
}

// A missing or non-object value yields an officer with every field empty, which is how records
// from older or partial data read back.
OfficerDetails OfficerFrom(const QJsonValue& v) {
    const QJsonObject o = v.toObject();
    return {o["certificate"].toString(), o["unit"].toString(), o["post"].toString(),
            o["idNumber"].toString()};
}

// The record's text fields by their names in the journal.
template <class Record> auto TextFields(Record& r) {
    // Each pointer's type is taken from &r.name, so for a const record the pointers are const.
    // That lets JournalData read and ReadJournalData write through the same list, and every listed
    // field must be a QString like name. The birthday, the three officers and the text are not in
    // this list; they are handled separately.
    return std::to_array<std::pair<const char*, decltype(&r.name)>>({
        {"personType", &r.personType},
        {"kind", &r.kind},
        {"caseNumber", &r.caseNumber},
        {"times", &r.times},
        {"startTime", &r.startTime},
        {"endTime", &r.endTime},
        {"place", &r.place},
        {"askName1", &r.askName1},
        {"askName2", &r.askName2},
        {"recordName", &r.recordName},
        {"people", &r.people},
        {"idNumber", &r.idNumber},
        {"name", &r.name},
        {"sex", &r.sex},
        {"age", &r.age},
        {"nation", &r.nation},
        {"education", &r.education},
        {"political", &r.political},
        {"nationality", &r.nationality},
        {"telephone", &r.telephone},
        {"formerName", &r.formerName},
        {"nickname", &r.nickname},
        {"birthAddress", &r.birthAddress},
        {"nowAddress", &r.nowAddress},
        {"workUnit", &r.workUnit},
        {"job", &r.job},
        {"workYears", &r.workYears},
        {"guardian", &r.guardian},
        {"guardianAddress", &r.guardianAddress},
        {"term", &r.term},
        {"charge", &r.charge},
        {"relation", &r.relation},
        {"type", &r.type},
        {"classicMark", &r.classicMark},
    });
}

bool IsHigh(QChar c) {
    return c.isHighSurrogate();
}

} // namespace

// An entry without a name still gets a readable line through a placeholder, followed by the time
// of its last write.
QString JournalEntryTitle(const JournalEntry& e) {
    const QString name = e.record.name.isEmpty() ? QStringLiteral("（未填写姓名）") : e.record.name;
    return name + QStringLiteral("  ") + e.time;
}

QString JournalEntryDetails(const JournalEntry& e) {
    QStringList lines;
    lines << QStringLiteral("被询问人：") +
                 (e.record.name.isEmpty() ? QStringLiteral("（未填写）") : e.record.name);
    if (!e.record.idNumber.isEmpty())
        lines << QStringLiteral("证件号码：") + e.record.idNumber;
    lines << QStringLiteral("笔录：") + (e.header.recordId.isEmpty()
                                             ? QStringLiteral("新笔录，尚未保存过")
                                             : QStringLiteral("已保存的笔录 ") + e.header.recordId);
    lines << QStringLiteral("最后编辑：") + e.time;
    if (!e.header.officer.isEmpty())
        lines << QStringLiteral("编辑人：") + e.header.officer;
    // The count is in UTF-16 units (QString::size), so a character outside the BMP counts as two.
    lines << QStringLiteral("正文：%1 字").arg(e.record.text.size());
    // Shown when LoadJournal stopped replaying changes, so the user knows the text may be older
    // than the last edit.
    if (!e.complete)
        lines << QStringLiteral("部分修改无法恢复，正文恢复到最后一处完整的修改。");
    return lines.join(u'\n');
}

// Runs the create-if-missing statement, so it can run before every write.
bool EnsureJournalTable(Database& db) {
    return db.exec(kCreateTable);
}

// The text is left out because it goes into jyx_text, either whole in the base or as changes.
QByteArray JournalData(const JournalHeader& header, const TranscriptRecord& record) {
    QJsonObject fields;
    for (const auto& [name, member] : TextFields(record))
        fields[name] = *member;
    // An invalid birthday is stored as an empty string; QDate::fromString turns that back into an
    // invalid date on reading.
    fields["birthday"] = record.birthday.isValid() ? record.birthday.toString(Qt::ISODate) : "";
    fields["asker1"] = OfficerJson(record.asker1);
    fields["asker2"] = OfficerJson(record.asker2);
    fields["recorder"] = OfficerJson(record.recorder);
    const QJsonObject o{{"recordId", header.recordId},
                        {"mode", int(header.mode)},
                        {"type", header.type},
                        {"officer", header.officer},
                        {"record", fields}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Fails only when the data is not a JSON object. Missing keys read as empty strings, so an entry
// with fewer fields still loads.
bool ReadJournalData(const QByteArray& data, JournalHeader& header, TranscriptRecord& record) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    header.recordId = o["recordId"].toString();
    const int mode = o["mode"].toInt();
    // 1 and 2 pick the two other modes; anything else, including a missing key (toInt gives 0),
    // reads as New.
    header.mode = mode == 1   ? EditorMode::Modify
                  : mode == 2 ? EditorMode::AskAgain
                              : EditorMode::New;
    header.type = o["type"].toString();
    header.officer = o["officer"].toString();
    const QJsonObject fields = o["record"].toObject();
    for (const auto& [name, member] : TextFields(record))
        *member = fields[name].toString();
    record.birthday = QDate::fromString(fields["birthday"].toString(), Qt::ISODate);
    record.asker1 = OfficerFrom(fields["asker1"]);
    record.asker2 = OfficerFrom(fields["asker2"]);
    record.recorder = OfficerFrom(fields["recorder"]);
    return true;
}

// Trims the common prefix and suffix and returns the middle as one replacement. Example: "abcd" to
// "abXd" gives prefix 2 and suffix 1, so pos 2, removed 1 and inserted "X". Equal strings give
// removed 0 and an empty insertion.
TextChange DiffText(const QString& before, const QString& after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    // When the prefix ends just after a high surrogate whose low half differs, it steps back one
    // so the pair is replaced whole.
    if (prefix > 0 && IsHigh(before[prefix - 1]))
        --prefix;
    qsizetype suffix = 0;
    // The suffix is limited to what the prefix left of the shorter string, so the two never
    // overlap. Example: "aa" to "aaa" has prefix 2 and limit 0, giving pos 2, removed 0, inserted
    // "a".
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // A suffix that starts on a low surrogate gives that unit back, so its high half and it stay
    // together in the replaced span.
    if (suffix > 0 && after[after.size() - suffix].isLowSurrogate())
        --suffix;
    return {prefix, before.size() - prefix - suffix,
            after.mid(prefix, after.size() - prefix - suffix)};
}

// With no table it returns an empty list and leaves *failed untouched. *failed is only ever set to
// true, so the caller must initialise it.
std::vector<JournalEntry> LoadJournal(Database& db, bool* failed) {
    std::vector<JournalEntry> entries;
    if (!db.connection().TableExists("jyx_journal"))
        return entries;
    CDBRecordSet set =
        db.query("select jyx_key,jyx_seq,jyx_time,jyx_pos,jyx_removed,jyx_data,jyx_text from "
                 "jyx_journal order by jyx_key,jyx_seq");
    if (!db.connection().LastSucceeded()) {
        if (failed)
            *failed = true;
        return entries;
    }
    JournalEntry* entry = nullptr;
    long long expected = 0;
    for (; !set.IsEof(); set.MoveNext()) {
        const QString key = QString::fromUtf8(set.GetStringValue(0));
        const long long seq = set.GetInt64Value(1);
        const QString time = QString::fromUtf8(set.GetStringValue(2));
        // A new key starts a new entry. If its first row is not seq 0 or its JSON does not parse,
        // entry stays null, and every later row of that key comes back here and is skipped too.
        if (!entry || entry->key != key) {
            entry = nullptr;
            // An entry starts with its base; anything else cannot be rebuilt.
            JournalEntry e;
            if (seq != 0 || !ReadJournalData(set.GetStringValue(5), e.header, e.record))
                continue;
            e.key = key;
            e.time = time;
            e.record.text = QString::fromUtf8(set.GetStringValue(6));
            entries.push_back(std::move(e));
            entry = &entries.back();
            // The next row must be change 1, the first sequence number writeChange uses after a
            // base.
            expected = 1;
            continue;
        }
        const qsizetype pos = set.GetInt64Value(3), removed = set.GetInt64Value(4);
        QString& text = entry->record.text;
        // The first gap in the sequence (rows 0, 1, 3: 3 is not 2) or a span outside the current
        // text stops the replay. Every later change of the entry is then skipped, leaving the text
        // as the earlier changes built it.
        if (!entry->complete || seq != expected || pos < 0 || removed < 0 ||
            pos + removed > text.size()) {
            entry->complete = false;
            continue;
        }
        text.replace(pos, removed, QString::fromUtf8(set.GetStringValue(6)));
        // The string maximum equals the latest time because the time format is fixed-width, with
        // the year first.
        entry->time = std::max(entry->time, time);
        ++expected;
    }
    // Newest first. The sort is stable, so entries with equal times keep the key order of the
    // query.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const JournalEntry& a, const JournalEntry& b) { return a.time > b.time; });
    return entries;
}

// A missing table means there is nothing to remove, which counts as success.
bool DiscardJournalEntry(Database& db, const QString& key) {
    if (!db.connection().TableExists("jyx_journal"))
        return true;
    return db.exec("delete from jyx_journal where jyx_key=?", SqlArgs().text(u8(key)));
}

// ---------------------------------------------------------------- writer

JournalWriter::JournalWriter(Database& db, QString key) : m_db(db), m_key(std::move(key)) {}

// m_written lets clear() delete the adopted rows. m_needBase makes the next write delete them and
// lay down a fresh base, so the cached text never has to match the old entry.
void JournalWriter::adopt(const QString& key) {
    m_key = key;
    m_written = true;
    m_needBase = true;
}

bool JournalWriter::write(const JournalHeader& header, const TranscriptRecord& record,
                          const QDateTime& now) {
    if (!EnsureJournalTable(m_db))
        return false;
    const QByteArray data = JournalData(header, record);
    const QString time = FormatDateTime(now);
    // Example: with a 1000-unit text the threshold is max(4096, 1000) = 4096 changed units. The
    // 201st write after a base also rebases, since m_seq has reached 200.
    const bool rebase = m_needBase || m_seq >= kMaxChanges ||
                        m_changedUnits > std::max<qsizetype>(4096, m_text.size());
    return rebase ? writeBase(data, record.text, time) : writeChange(data, record.text, time);
}

// The delete and the insert share one transaction, so a kill leaves either the old rows of the key
// or the new base, never neither.
bool JournalWriter::writeBase(const QByteArray& data, const QString& text, const QString& time) {
    JournalTransaction t(m_db);
    if (!t.open())
        return false;
    const std::string key = u8(m_key);
    const bool ok =
        m_db.exec("delete from jyx_journal where jyx_key=?", SqlArgs().text(key)) &&
        m_db.exec("insert into jyx_journal(jyx_key,jyx_seq,jyx_time,jyx_data,jyx_text)"
                  "values(?,0,?,?,?)",
                  SqlArgs().text(key).text(u8(time)).text(data.toStdString()).text(u8(text)));
    // On failure no member changes, so the conditions that chose a base still hold and the next
    // write tries a base again.
    if (!ok || !t.commit())
        return false;
    m_written = true;
    m_needBase = false;
    m_seq = 0;
    m_changedUnits = 0;
    m_text = text;
    m_data = data;
    return true;
}

bool JournalWriter::writeChange(const QByteArray& data, const QString& text, const QString& time) {
    JournalTransaction t(m_db);
    if (!t.open())
        return false;
    const std::string key = u8(m_key);
    bool ok = true;
    // Particulars are rewritten only when they differ; the same statement moves the base row's
    // time forward.
    if (data != m_data)
        ok = m_db.exec("update jyx_journal set jyx_data=?,jyx_time=? where jyx_key=? and "
                       "jyx_seq=0",
                       SqlArgs().text(data.toStdString()).text(u8(time)).text(key));
    TextChange change;
    const bool textChanged = text != m_text;
    if (ok && textChanged) {
        change = DiffText(m_text, text);
        // The row gets m_seq + 1, so the first change after a base is 1, the number LoadJournal
        // expects next.
        ok = m_db.exec("insert into jyx_journal(jyx_key,jyx_seq,jyx_time,jyx_pos,jyx_removed,"
                       "jyx_text)values(?,?,?,?,?,?)",
                       SqlArgs()
                           .text(key)
                           .text(std::to_string(m_seq + 1))
                           .text(u8(time))
                           .text(std::to_string(change.pos))
                           .text(std::to_string(change.removed))
                           .text(u8(change.inserted)));
    }
    // A failed write leaves m_seq and m_text as they were, so the next write diffs against the
    // last committed text and fills the same sequence slot.
    if (!ok || !t.commit())
        return false;
    if (textChanged) {
        ++m_seq;
        // Both removed and inserted units count towards the rebase threshold in write().
        m_changedUnits += change.inserted.size() + change.removed;
        m_text = text;
    }
    m_data = data;
    return true;
}

// With nothing written it returns true without touching the database. On a failed delete the state
// is kept, so a later clear() tries again.
bool JournalWriter::clear() {
    if (!m_written)
        return true;
    if (!DiscardJournalEntry(m_db, m_key))
        return false;
    m_written = false;
    // The next write after clearing starts a new base under the same key.
    m_needBase = true;
    m_text.clear();
    m_data.clear();
    m_seq = 0;
    m_changedUnits = 0;
    return true;
}
