// Classic cases: saved transcripts marked as models ('1' in jyx_4) whose
// particulars and text are loaded into new transcripts. Plain logic over the
// system database; every value is bound and every write checked.
#pragma once

#include "app/TranscriptRecord.h"

#include <QString>
#include <QStringList>

#include <vector>

class Database;

namespace classic_text {
inline constexpr const char* kSaveFirst = "请先保存或加载案例!";
inline constexpr const char* kMarked = "已设为经典案例！";
inline constexpr const char* kUnmarked = "已取消经典案例！";
inline constexpr const char* kMarkFailed = "设为经典案例失败，笔录的标记没有改变。";
inline constexpr const char* kUnmarkFailed = "取消经典案例失败，该案例仍是经典案例。";
inline constexpr const char* kGone = "该经典案例已不存在。";
inline constexpr const char* kReplaceQuestion =
    "导入经典案例将替换编辑窗口中尚未保存的内容，确定导入吗？";
} // namespace classic_text

// One row of the classic-case list.
struct ClassicCaseRow {
    QString id;            // jyx_id (the hidden first column)
    QString kind;          // 笔录格式 (jyx_format)
    QString name;          // 被询问人
    QString times;         // 次数
    QString startTime;     // 开始时间
    QString endTime;       // 结束时间
    QString sex;           // 性别
    QString age;           // 年龄
    QString telephone;     // 联系方式
    bool uploaded = false; // 已上传: jyx_isupload is "1"
    QString type;          // 笔录类型 (jyx_3)

    // The texts of the list's twelve columns, the running number `number` second.
    QStringList cells(int number) const;
};

// The list's column titles and widths in pixels ("id" is hidden: width 0).
const QStringList& ClassicCaseColumns();
const std::vector<int>& ClassicCaseColumnWidths();

class ClassicCaseStore {
public:
    explicit ClassicCaseStore(Database& db) : m_db(db) {}

    // The marked transcripts, newest start time first.
    std::vector<ClassicCaseRow> list();
    // Sets or clears the mark of the row `id`. False, changing nothing, when
    // the statement fails or no such row exists; `error` then says why.
    bool mark(const QString& id, QString* error = nullptr);
    bool unmark(const QString& id, QString* error = nullptr);
    // The stored row `id` as the editor would read it; false when it is gone.
    bool load(const QString& id, TranscriptRecord& record);

private:
    bool setMark(const QString& id, const char* value, QString* error);

    Database& m_db;
};

// What the editor holds after loading the classic case `loaded`: its
// particulars and text (the columns 1-27, 29-38 and 44-46 of the row), and
// from `current` what belongs to the transcript being written: the
// relationship to the party (position 43) and the classic-case mark. The
// editor keeps its own record id, photo, signature images and upload state,
// which a record does not carry.
TranscriptRecord TakeOverClassicCase(const TranscriptRecord& current,
                                     const TranscriptRecord& loaded);
