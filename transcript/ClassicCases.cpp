/*
 * Stores the classic-case mark in column jyx_4 of jyx_content. list selects the marked rows and
 * copies their columns into ClassicCaseRow. cells, ClassicCaseColumns and ClassicCaseColumnWidths
 * describe the same twelve columns in the same order, so all three must change together. mark and
 * unmark share setMark, load reuses TranscriptStore, and TakeOverClassicCase merges a loaded case
 * into the editor's record.
 */
#include "transcript/ClassicCases.h"

#include "app/Database.h"
#include "transcript/TranscriptStore.h"

namespace {

const TableDef& C = schema::jyx_content;

// Reads a column through the jyx_content table definition C and converts it to QString.
QString field(CDBRecordSet& set, int column) {
    return QString::fromStdString(ReadColumn(set, C, column));
}

} // namespace

// The order matches ClassicCaseColumns. For example, number 3 on an uploaded row gives "3" as the
// second cell and "是" as the eleventh.
QStringList ClassicCaseRow::cells(int number) const {
    return {id,
            QString::number(number),
            kind,
            name,
            times,
            startTime,
            endTime,
            sex,
            age,
            telephone,
            uploaded ? QStringLiteral("是") : QStringLiteral("否"),
            type};
}

const QStringList& ClassicCaseColumns() {
    static const QStringList titles = {
        QStringLiteral("id"),       QStringLiteral("序号"),   QStringLiteral("笔录格式"),
        QStringLiteral("被询问人"), QStringLiteral("次数"),   QStringLiteral("开始时间"),
        QStringLiteral("结束时间"), QStringLiteral("性别"),   QStringLiteral("年龄"),
        QStringLiteral("联系方式"), QStringLiteral("已上传"), QStringLiteral("笔录类型")};
    return titles;
}

const std::vector<int>& ClassicCaseColumnWidths() {
    // Twelve widths, one per title; the 0 hides the id column.
    static const std::vector<int> widths = {0, 50, 100, 100, 80, 180, 180, 100, 100, 100, 80, 120};
    return widths;
}

std::vector<ClassicCaseRow> ClassicCaseStore::list() {
    namespace c = schema::content;
    std::vector<ClassicCaseRow> rows;
    // Only rows whose jyx_4 is exactly '1' are listed; any other value counts as unmarked.
    for (CDBRecordSet set =
             m_db.query("select *  from jyx_content  where jyx_4='1' order by jyx_starttime desc");
         !set.IsEof(); set.MoveNext()) {
        ClassicCaseRow r;
        r.id = field(set, c::id);
        r.kind = field(set, c::format);
        r.name = field(set, c::answername);
        r.times = field(set, c::times);
        r.startTime = field(set, c::starttime);
        r.endTime = field(set, c::endtime);
        r.sex = field(set, c::sex);
        r.age = field(set, c::age);
        r.telephone = field(set, c::telphone);
        // Only the text "1" counts as uploaded, so an empty or "0" value gives false.
        r.uploaded = field(set, c::isupload) == QStringLiteral("1");
        r.type = field(set, c::x3);
        rows.push_back(std::move(r));
    }
    return rows;
}

bool ClassicCaseStore::mark(const QString& id, QString* error) {
    return setMark(id, "1", error);
}

bool ClassicCaseStore::unmark(const QString& id, QString* error) {
    return setMark(id, "0", error);
}

bool ClassicCaseStore::setMark(const QString& id, const char* value, QString* error) {
    // A failing statement is reported with the database's last error, and nothing is written.
    if (!m_db.update(C, {{"jyx_4", value}}, {{"jyx_id", id.toStdString()}})) {
        if (error)
            *error = QString::fromStdString(m_db.lastError());
        return false;
    }
    // A statement that succeeds but changes no row means no row has this id, and that is reported
    // as a failure.
    if (m_db.changes() > 0)
        return true;
    if (error)
        *error = QStringLiteral("没有这份笔录");
    return false;
}

bool ClassicCaseStore::load(const QString& id, TranscriptRecord& record) {
    return TranscriptStore(m_db, {}).load(id, record);
}

TranscriptRecord TakeOverClassicCase(const TranscriptRecord& current,
                                     const TranscriptRecord& loaded) {
    // Everything comes from the loaded case except the two fields copied from the current record
    // below.
    TranscriptRecord r = loaded;
    r.relation = current.relation;
    r.classicMark = current.classicMark;
    return r;
}
