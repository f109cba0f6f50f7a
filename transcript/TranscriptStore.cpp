/*
 * Saves transcripts into jyx_content, reads them back, and loads the officer and place lists the
 * editor offers. A save goes through saveBlob. It refuses a record without a name (and, for an
 * explicit save, without a full ID number). Then, inside one Transaction, it updates or inserts
 * the row through write, gives a new row the waiting family rows, and records a version and, for
 * explicit saves, a log row. It commits only when every step succeeded. write takes its column
 * names and bound values from the one list editableColumns builds, and read maps the row's columns
 * back onto a fresh TranscriptRecord.
 */
#include "transcript/TranscriptStore.h"

#include "app/Clock.h"
#include "app/Database.h"
#include "app/TranscriptVersions.h"

#include <QFile>

namespace {

const TableDef& C = schema::jyx_content;

std::string u8(const QString& s) {
    return s.toStdString();
}

QString field(CDBRecordSet& set, int column) {
    return QString::fromStdString(ReadColumn(set, C, column));
}

// atoi over a part of a text: optional sign, then digits; anything else ends it.
int partOf(const QString& text, int from, int length) {
    // mid clips to the text, so a part past the end is empty and yields 0. Example: "-7x" gives
    // sign -1, then 7; 'x' stops the loop, giving -7.
    const QString s = text.mid(from, length);
    int i = 0, sign = 1, value = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        sign = s[i++] == '-' ? -1 : 1;
    // The unicode() < 128 test keeps only ASCII digits; a full-width digit ends the number like
    // any other character.
    for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i)
        value = value * 10 + s[i].digitValue();
    return sign * value;
}

// The start and end columns take the current time when their field is empty;
// the fields themselves stay empty.
QString timeOrNow(const QString& text, const QDateTime& now) {
    return text.isEmpty() ? FormatDateTimeNoSeconds(now) : text;
}

// Every column a save writes from the editor's fields, in the order the
// insert names them. Each text is converted once and moved into place: the
// transcript runs to megabytes, and a brace list of strings would copy it.
std::vector<ColumnValue> editableColumns(const TranscriptRecord& r, const QDateTime& now) {
    // The list has 39 pairs. The birthday is stored as FormatDate text, or as an empty text when
    // the record's date is invalid.
    const std::pair<const char*, QString> fields[] = {
        {"jyx_persontype", r.personType},
        {"jyx_starttime", timeOrNow(r.startTime, now)},
        {"jyx_endtime", timeOrNow(r.endTime, now)},
        {"jyx_content", r.text},
        {"jyx_sex", r.sex},
        {"jyx_birthday", r.birthday.isValid() ? FormatDate(r.birthday) : QString()},
        {"jyx_answername", r.name},
        {"jyx_age", r.age},
        {"jyx_answersfz", r.idNumber},
        {"jyx_questionname", r.askName1},
        {"jyx_questionsfz", r.asker1.certificate},
        {"jyx_recordname", r.recordName},
        {"jyx_recordsfz", r.recorder.certificate},
        {"jyx_telphone", r.telephone},
        {"jyx_times", r.times},
        {"jyx_casename", r.caseNumber},
        {"jyx_station", r.nation},
        {"jyx_education", r.education},
        {"jyx_zzmm", r.political},
        {"jyx_workyear", r.workYears},
        {"jyx_country", r.nationality},
        {"jyx_workunit", r.workUnit},
        {"jyx_job", r.job},
        {"jyx_birthaddress", r.birthAddress},
        {"jyx_nowaddress", r.nowAddress},
        {"jyx_format", r.kind},
        {"jyx_questionjob", r.asker1.post},
        {"jyx_prename", r.formerName},
        {"jyx_chuhao", r.nickname},
        {"jyx_people", r.people},
        {"jyx_askname2", r.askName2},
        {"jyx_asksfz2", r.asker2.certificate},
        {"jyx_askjob2", r.asker2.post},
        {"jyx_jfperson", r.guardian},
        {"jyx_jfaddress", r.guardianAddress},
        {"jyx_jyxaddress", r.place},
        {"jyx_1", r.term},
        {"jyx_2", r.charge},
        {"jyx_relation", r.relation},
    };
    std::vector<ColumnValue> columns;
    // The five extra entries are jyx_id, jyx_image, jyx_3 and jyx_4 on insert, plus jyx_isupload.
    // An insert therefore fills 44 entries without reallocating.
    columns.reserve(std::size(fields) + 5); // room for the insert's extra columns
    for (const auto& [name, value] : fields)
        columns.emplace_back(name, u8(value));
    return columns;
}

// Runs a group of statements as one transaction when one can be started
// (it cannot inside another), so a failure leaves nothing half written.
class Transaction {
public:
    // begin fails when a transaction is already open, leaving m_open false. commit then reports
    // success and the destructor sends no rollback, so the enclosing transaction alone decides the
    // outcome.
    explicit Transaction(Database& db) : m_db(db), m_open(db.exec("begin")) {}
    // Leaving scope without a commit call, as every early return from saveBlob does, rolls back
    // everything written since begin.
    ~Transaction() {
        if (m_open)
            m_db.exec("rollback");
    }
    bool commit() {
        if (!m_open)
            return true;
        // m_open is cleared before the commit statement, so the destructor never sends a rollback
        // after a commit was attempted, whatever its result.
        m_open = false;
        return m_db.exec("commit");
    }

private:
    Database& m_db;
    bool m_open;
};

} // namespace

QString LoadResult::message() const {
    if (status != Status::Failed)
        return {};
    QString text = QString::fromUtf8(kReadFailed);
    if (!error.isEmpty())
        text += "\n(" + error + ")";
    return text;
}

QString SaveResult::message() const {
    // Failed falls out of the switch to the shared text, with the database error appended in
    // parentheses when there is one.
    switch (status) {
    case Status::Saved:
        return {};
    case Status::BadIdNumber:
        return QString::fromUtf8(save_text::kBadIdNumber);
    case Status::EmptyName:
        return QString::fromUtf8(save_text::kEmptyName);
    case Status::Failed:
        break;
    }
    QString text = QString::fromUtf8(save_text::kFailed);
    if (!error.isEmpty())
        text += "\n(" + error + ")";
    return text;
}

DateTimeParts BreakUpTime(const QString& text) {
    // The fixed positions assume year, month, day, hour, minute and second with one separator
    // character between parts. A text ten characters long gives hour, minute and second 0.
    return {partOf(text, 0, 4),  partOf(text, 5, 2),  partOf(text, 8, 2),
            partOf(text, 11, 2), partOf(text, 14, 2), partOf(text, 17, 2)};
}

QString CheckEndTime(const QString& text) {
    const DateTimeParts p = BreakUpTime(text);
    // Every bound admits 0, so the zero that a missing part yields passes every check but the
    // year. An empty text gives year 0, 0 - 1900 is negative, and the year message is returned.
    // Years 1900 to 2100 pass.
    if (p.year - 1900 < 0 || p.year - 1900 > 200)
        return QStringLiteral("请检查结束日期年份是否正确!");
    if (p.month < 0 || p.month > 12)
        return QStringLiteral("请检查结束日期月份是否正确!");
    if (p.day < 0 || p.day > 31)
        return QStringLiteral("请检查结束日期是否正确!");
    if (p.hour < 0 || p.hour > 60)
        return QStringLiteral("请检查结束日期小时是否正确!");
    if (p.minute < 0 || p.minute > 60)
        return QStringLiteral("请检查结束日期分钟是否正确!");
    return {};
}

bool PeriodicSaveDue(int elapsedSeconds, bool visible, bool templateChooserOpen,
                     const QString& name) {
    return elapsedSeconds >= kPeriodicSaveMinSeconds && visible && !templateChooserOpen &&
           !name.isEmpty();
}

QString ExplicitRecordId(const QString& idNumber, const QDateTime& now) {
    // The id is the ID number, an underscore and the FormatStamp text of the time. freeRecordId
    // advances the time by whole seconds when that id is taken.
    return idNumber + "_" + FormatStamp(now);
}

QString PeriodicRecordId(const QString& loginName, const QDateTime& now) {
    // The login name and the epoch seconds are joined without a separator, so each later second
    // gives a different id.
    return loginName + QString::number(now.toSecsSinceEpoch());
}

TranscriptStore::TranscriptStore(Database& db, SaveContext context)
    : m_db(db), m_context(std::move(context)) {}

SaveResult TranscriptStore::save(const TranscriptRecord& record, const QString& recordId,
                                 SaveKind kind, const QString& photoPath) {
    if (!QFile::exists(photoPath))
        return saveBlob(record, recordId, kind, nullptr);
    const std::string blob = BlobFromFile(u8(photoPath));
    return saveBlob(record, recordId, kind, &blob);
}

SaveResult TranscriptStore::save(const TranscriptRecord& record, const QString& recordId,
                                 SaveKind kind, const std::optional<std::string>& photo) {
    if (!photo)
        return saveBlob(record, recordId, kind, nullptr);
    // One zero byte is appended, the same trailing byte WritePhotoFile strips when the photo is
    // written back to a file.
    const std::string blob = *photo + '\0';
    return saveBlob(record, recordId, kind, &blob);
}

SaveResult TranscriptStore::saveBlob(const TranscriptRecord& record, const QString& recordId,
                                     SaveKind kind, const std::string* blob) {
    SaveResult result;
    // The periodic save needs no ID number for its id; refusing it would
    // leave a long interview unsaved until the number is typed.
    if (kind == SaveKind::Explicit && !HasFullIdNumber(record)) {
        result.status = SaveResult::Status::BadIdNumber;
        return result;
    }
    // Both refusals return before the clock is read or the transaction begins, so nothing is
    // written.
    if (record.name.isEmpty()) {
        result.status = SaveResult::Status::EmptyName;
        return result;
    }
    const QDateTime now = CurrentClock().now();
    const bool hasPhoto = blob != nullptr;
    // none gives photo something to refer to when there is no blob. hasPhoto, not the photo's
    // content, decides between binding a blob and NULL.
    const std::string none;
    const std::string& photo = hasPhoto ? *blob : none;

    result.recordId = recordId;
    Transaction transaction(m_db);
    TranscriptVersions versions(m_db);
    // The version state is taken before any write of this save, inside the same transaction.
    const TranscriptVersions::Before before = versions.before(recordId);
    bool ok = true;
    if (!recordId.isEmpty()) {
        ok = write(record, recordId, false, kind, photo, hasPhoto);
        // The row may have been deleted meanwhile (records browser): create
        // it again rather than report a save that stored nothing.
        result.inserted = ok && m_db.changes() == 0;
    } else {
        // A new row needs an id that no row has yet. An empty result means the lookup failed, and
        // the save then fails with the database error.
        result.recordId = freeRecordId(record, kind, now);
        ok = !result.recordId.isEmpty();
        result.inserted = true;
    }
    // This is reached both for a new id and for an update that matched no row; in the second case
    // the insert reuses the caller's id. Family rows are adopted only when a row is created.
    if (ok && result.inserted)
        ok = write(record, result.recordId, true, kind, photo, hasPhoto) &&
             adoptFamilyRows(result.recordId);
    if (ok)
        ok = versions.recordSave(before, result.recordId, savedBy(), now);
    if (ok && kind == SaveKind::Explicit)
        ok = writeLog(record, result.inserted);
    if (ok)
        ok = transaction.commit();
    // No commit has happened at this point, so the Transaction destructor rolls back. The result
    // carries the caller's id and inserted false.
    if (!ok) {
        result.error = QString::fromStdString(m_db.lastError());
        result.status = SaveResult::Status::Failed;
        result.recordId = recordId;
        result.inserted = false;
        return result;
    }
    result.status = SaveResult::Status::Saved;
    return result;
}

QString TranscriptStore::freeRecordId(const TranscriptRecord& r, SaveKind kind,
                                      const QDateTime& now) {
    // A day of seconds: more saves than that in one second cannot happen.
    constexpr int kTries = 86400;
    // Example: when the id for now is taken and the one for now + 1 second is free, the second try
    // returns it. A failed lookup ends the search with an empty id, so an error is never taken for
    // a free id.
    for (int i = 0; i < kTries; ++i) {
        const QDateTime t = now.addSecs(i);
        const QString id = kind == SaveKind::Periodic ? PeriodicRecordId(m_context.loginName, t)
                                                      : ExplicitRecordId(r.idNumber, t);
        CDBRecordSet set = m_db.query("select jyx_id from jyx_content where jyx_id=?",
                                      SqlArgs().col(C, "jyx_id", u8(id)));
        if (!m_db.connection().LastSucceeded())
            return {};
        if (set.IsEof())
            return id;
    }
    return {};
}

bool TranscriptStore::write(const TranscriptRecord& r, const QString& id, bool insert,
                            SaveKind kind, const std::string& photo, bool hasPhoto) {
    const QDateTime now = CurrentClock().now();
    std::vector<ColumnValue> columns = editableColumns(r, now);
    // On insert, jyx_id goes first, and jyx_image, jyx_3 (the session's transcript type) and jyx_4
    // = "0" go last. An update never names these four columns, so their stored values stay.
    if (insert) {
        columns.insert(columns.begin(), {"jyx_id", u8(id)});
        columns.push_back({"jyx_image", ""});
        columns.push_back({"jyx_3", u8(m_context.transcriptType)});
        columns.push_back({"jyx_4", "0"});
    }
    // An explicit update leaves jyx_isupload as stored; a created row or a periodic save sets it
    // to "0".
    if (insert || kind == SaveKind::Periodic)
        columns.push_back({"jyx_isupload", "0"});

    std::string sql, marks;
    SqlArgs args;
    // Names and bound values are built in one pass, so placeholders and arguments stay in the same
    // order. Example: an explicit update binds 39 values, then the photo, then the id, 41 in all.
    // An insert names 44 columns plus jyx_headpic, giving 45 placeholders.
    for (const ColumnValue& c : columns) {
        const bool first = sql.empty();
        sql += insert ? (first ? "" : ",") + c.first : (first ? "" : ",") + c.first + "=?";
        marks += first ? "?" : ",?";
        args.col(C, c.first, c.second);
    }
    // Updates write jyx_headpic too, so a save without a photo stores NULL in that column.
    sql += insert ? ",jyx_headpic" : ",jyx_headpic=?";
    if (hasPhoto)
        args.blob(photo);
    else
        args.null();
    if (insert) {
        sql = "insert into jyx_content(" + sql + ")values(" + marks + ",?)";
    } else {
        sql = "update jyx_content set " + sql + " where jyx_id=?";
        args.col(C, "jyx_id", u8(id));
    }
    return m_db.exec(sql, args);
}

QString TranscriptStore::savedBy() const {
    return m_context.officerName.isEmpty() ? m_context.loginName : m_context.officerName;
}

bool TranscriptStore::writeLog(const TranscriptRecord& r, bool inserted) {
    const QString when = FormatDateTimeNoSeconds(CurrentClock().now());
    // The log row holds the session's login and officer names, the interviewee's name and the
    // transcript kind, with a time that has no seconds.
    return m_db.insert(schema::jyx_log, {{"login_id", u8(m_context.loginName)},
                                         {"login_name", u8(m_context.officerName)},
                                         {"opra_type", inserted ? "创建" : "修改"},
                                         {"opra_time", u8(when)},
                                         {"opra_person", u8(r.name)},
                                         {"opra_jyxformat", u8(r.kind)}});
}

bool TranscriptStore::adoptFamilyRows(const QString& id) {
    // Family rows entered before the transcript had an id carry an empty jyx_id; this gives them
    // the new id. DeleteOrphanFamilyRows removes the rows that stay empty.
    return m_db.update(schema::jyx_family, {{"jyx_id", u8(id)}}, {{"jyx_id", ""}});
}

LoadResult TranscriptStore::read(const QString& recordId, TranscriptRecord& r, std::string* photo) {
    LoadResult result;
    CDBRecordSet set = m_db.query("select * from jyx_content where jyx_id=?",
                                  SqlArgs().col(C, "jyx_id", u8(recordId)));
    // A damaged page makes the step fail: that is an error to report, not
    // a transcript that does not exist.
    if (!m_db.connection().LastSucceeded()) {
        result.status = LoadResult::Status::Failed;
        result.error = QString::fromStdString(m_db.lastError());
        return result;
    }
    if (set.IsEof())
        return result;
    namespace c = schema::content;
    // The record is reset first, so any field not read below returns to its default instead of
    // keeping a value from an earlier load.
    r = TranscriptRecord{};
    r.personType = field(set, c::persontype);
    r.startTime = field(set, c::starttime);
    r.endTime = field(set, c::endtime);
    r.text = field(set, c::text);
    r.name = field(set, c::answername);
    const QString birthday = field(set, c::birthday);
    // A shorter text leaves the birthday invalid. A longer one is split by position, and parts
    // that form no valid date still give an invalid QDate.
    if (birthday.size() >= 10)
        r.birthday = QDate(partOf(birthday, 0, 4), partOf(birthday, 5, 2), partOf(birthday, 8, 2));
    r.sex = field(set, c::sex);
    r.age = field(set, c::age);
    r.idNumber = field(set, c::answersfz);
    r.askName1 = field(set, c::questionname);
    r.asker1.certificate = field(set, c::questionsfz);
    r.recordName = field(set, c::recordname);
    r.recorder.certificate = field(set, c::recordsfz);
    r.telephone = field(set, c::telphone);
    r.times = field(set, c::times);
    r.caseNumber = field(set, c::casename);
    r.nation = field(set, c::station);
    r.education = field(set, c::education);
    r.political = field(set, c::zzmm);
    r.workYears = field(set, c::workyear);
    r.nationality = field(set, c::country);
    r.workUnit = field(set, c::workunit);
    r.job = field(set, c::job);
    r.birthAddress = field(set, c::birthaddress);
    r.nowAddress = field(set, c::nowaddress);
    r.kind = field(set, c::format);
    r.asker1.post = field(set, c::questionjob);
    r.formerName = field(set, c::prename);
    r.nickname = field(set, c::chuhao);
    r.people = field(set, c::people);
    r.askName2 = field(set, c::askname2);
    r.asker2.certificate = field(set, c::asksfz2);
    r.asker2.post = field(set, c::askjob2);
    r.guardian = field(set, c::jfperson);
    r.guardianAddress = field(set, c::jfaddress);
    r.place = field(set, c::jyxaddress);
    r.term = field(set, c::x1);
    r.charge = field(set, c::x2);
    r.type = field(set, c::x3);
    // classicMark keeps the raw jyx_4 value even when the fallback below also copies it into
    // relation.
    r.classicMark = field(set, c::x4);
    r.relation = field(set, c::relation);
    // Rows written before the relationship had a column of its own keep it
    // in jyx_4, where only "0" and "1" are marks.
    if (r.relation.isEmpty() && !r.classicMark.isEmpty() && r.classicMark != "0" &&
        r.classicMark != "1")
        r.relation = r.classicMark;
    if (photo)
        *photo = ReadColumn(set, C, c::headpic);
    result.status = LoadResult::Status::Loaded;
    return result;
}

bool WritePhotoFile(const QString& path, const std::string& blob) {
    // A stored photo is its bytes plus one zero byte, so a blob of fewer than two bytes holds no
    // picture byte. A lone zero byte, for example, returns false.
    if (blob.size() < 2)
        return false;
    std::string_view bytes(blob);
    // Only one trailing zero byte is removed; a blob that does not end in zero is written whole.
    if (bytes.back() == '\0')
        bytes.remove_suffix(1);
    return WriteBlobToFile(u8(path), bytes);
}

OfficerLists BuildOfficerLists(const std::vector<std::pair<QString, QString>>& rows,
                               const QString& currentOfficer) {
    OfficerLists lists;
    for (const auto& [name, type] : rows) {
        if (type == QStringLiteral("询问人"))
            lists.askers << name;
        else if (type == QStringLiteral("记录人"))
            lists.recorders << name;
    }
    const bool haveAskers = !lists.askers.isEmpty();
    // Example: with askers A and B and current officer B, asker1Index is 1 and the text is B. With
    // current officer C, who is not in the list, the index is 0 and the text is A.
    lists.asker1Index = lists.askers.indexOf(currentOfficer);
    if (lists.asker1Index < 0 && haveAskers)
        lists.asker1Index = 0;
    // Selecting an entry puts its text into the field; with no entry the
    // field keeps the current officer's name.
    lists.asker1Text = haveAskers ? lists.askers.at(lists.asker1Index) : currentOfficer;
    // The second asker is the first entry that is not the current officer. Example: with askers A
    // and B and current officer A, the index is 1. When every entry is the current officer, it
    // stays 0.
    lists.asker2Index = haveAskers ? 0 : -1;
    for (int i = 0; i < lists.askers.size(); ++i)
        if (lists.askers.at(i) != currentOfficer) {
            lists.asker2Index = i;
            break;
        }
    lists.recorderIndex = lists.recorders.isEmpty() ? -1 : 0;
    return lists;
}

OfficerLists LoadOfficerLists(Database& db, const QString& currentOfficer) {
    std::vector<std::pair<QString, QString>> rows;
    const TableDef& t = schema::jyx_login;
    for (CDBRecordSet set = db.query("select * from jyx_login"); !set.IsEof(); set.MoveNext())
        rows.emplace_back(QString::fromStdString(ReadColumn(set, t, "login_name")),
                          QString::fromStdString(ReadColumn(set, t, "person_type")));
    return BuildOfficerLists(rows, currentOfficer);
}

bool LookupOfficer(Database& db, const QString& name, OfficerDetails& details) {
    const TableDef& t = schema::jyx_login;
    bool found = false;
    for (CDBRecordSet set = db.query("select * from jyx_login where login_name=?",
                                     SqlArgs().col(t, "login_name", u8(name)));
         !set.IsEof(); set.MoveNext()) {
        auto text = [&](const char* column) {
            return QString::fromStdString(ReadColumn(set, t, column));
        };
        details = {text("person_zfzh"), text("person_unit"), text("person_job"),
                   text("person_sfz")};
        found = true;
    }
    return found;
}

QStringList LoadPlaces(Database& db) {
    QStringList places;
    // Each place text is read by column position 2, not by name, in the order of jyx_createtime.
    for (CDBRecordSet set = db.query("select * from jyx_address order by jyx_createtime");
         !set.IsEof(); set.MoveNext())
        places << QString::fromStdString(ReadColumn(set, schema::jyx_address, 2));
    return places;
}

bool DeleteOrphanFamilyRows(Database& db) {
    // Removes the family rows whose jyx_id is still empty, the same rows adoptFamilyRows would
    // give to the next new transcript.
    return db.exec("delete from jyx_family where jyx_id=''");
}
