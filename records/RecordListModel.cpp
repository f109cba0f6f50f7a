/*
 * Holds the browser list as raw bytes. readBatch appends each stored cell, followed by a zero
 * byte, to one string and records per-row offsets; text() slices and decodes a cell only when it
 * is asked for. fill resets everything and reads the first batch, and fetchMore reads further
 * batches as the view scrolls. The statement is freed once it is exhausted, on a failed fill or
 * through release(). Uploaded marks and the mark column live beside the stored cells, and fill
 * clears them.
 */
#include "records/RecordListModel.h"

#include "app/Database.h"
#include "text/TextCodec.h"

#include <algorithm>
#include <cstring>

namespace records {

namespace {

// Storage encoding of each selected column, in select order.
const std::array<ColumnEncoding, kColumnCount - 1>& SelectedEncodings() {
    // Built once. Each list column that has a source takes the next select position, so index i
    // matches the i-th selected column; columns without a source are skipped.
    static const auto encodings = [] {
        std::array<ColumnEncoding, kColumnCount - 1> e{};
        int i = 0;
        for (const ListColumn& c : ListColumns())
            if (c.source)
                e[i++] = schema::jyx_content.column(c.source).encoding;
        return e;
    }();
    return encodings;
}

// Position of a list column in a stored row (the running number is not stored).
int StoredIndex(int column) {
    // The running number is not stored, so columns after kNumber shift left by one: column kNumber
    // + 2 reads stored cell kNumber + 1.
    return column < kNumber ? column : column - 1;
}

} // namespace

RecordListModel::RecordListModel(Database& db, QObject* parent)
    : QAbstractTableModel(parent), m_db(db), m_marks(db) {}

bool RecordListModel::fill(const std::string& sql, const std::vector<std::string>& values) {
    beginResetModel();
    // All state from the previous statement is dropped inside the reset, so no view sees offsets
    // into cells that no longer exist.
    m_marks.clear();
    m_set.FreeRecordSet();
    m_rows.clear();
    // Frees the memory of a large previous list rather than only emptying it.
    m_rows.shrink_to_fit();
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_uploaded.clear();
    SqlArgs args;
    for (const std::string& v : values)
        args.text(v);
    m_set = m_db.query(sql, args);
    // Success is read from the connection instead of from the returned set.
    const bool ok = m_db.connection().LastSucceeded();
    m_error = ok ? QString() : QString::fromStdString(m_db.lastError());
    if (ok)
        readBatch(m_rows);
    else
        m_set.FreeRecordSet();
    endResetModel();
    return ok;
}

void RecordListModel::readBatch(std::vector<Row>& out) {
    for (int n = 0; n < kBatch && m_set.IsOpen() && !m_set.IsEof(); ++n) {
        Row row;
        // Reads kColumnCount - 1 cells; the last slot holds the end offset. For example, cells
        // "ab" and "" get offsets 0 and 3, with an end offset of 4.
        for (std::size_t i = 0; i + 1 < row.size(); ++i) {
            row[i] = quint32(m_cells.size());
            int size = 0;
            // The size comes from the set, so a cell containing zero bytes keeps its full length.
            const char* value = m_set.GetStringValue(int(i), size);
            m_cells.append(value, std::size_t(size));
            m_cells += '\0';
        }
        row.back() = quint32(m_cells.size());
        out.push_back(row);
        m_set.MoveNext();
    }
    // The statement is let go as soon as its last row is read, so no read
    // stays open on the connection while the list is only shown.
    if (m_set.IsOpen() && m_set.IsEof())
        m_set.FreeRecordSet();
}

void RecordListModel::fetchAll() {
    while (canFetchMore())
        fetchMore();
}

QString RecordListModel::text(int row, int column) const {
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= kColumnCount)
        return {};
    if (column == kNumber)
        return QString::number(row + 1);
    const std::size_t i = std::size_t(StoredIndex(column));
    const Row& cells = m_rows[std::size_t(row)];
    // The length excludes the terminating zero: the next offset minus this offset, minus one.
    const std::string_view stored(m_cells.data() + cells[i], cells[i + 1] - cells[i] - 1);
    if (column == kUploaded)
        return stored == "1" || m_uploaded.contains(row) ? QStringLiteral("是")
                                                         : QStringLiteral("否");
    return decode(stored, SelectedEncodings()[i]);
}

void RecordListModel::markUploaded(int row) {
    if (row < 0 || row >= int(m_rows.size()))
        return;
    m_uploaded.insert(row);
    emit dataChanged(index(row, kUploaded), index(row, kUploaded));
}

// Pure ASCII skips both the codec and the cache. Non-GBK columns are read as UTF-8, and GBK cells
// go through a cache of up to 4096 entries; once the cache is full, new texts are converted on
// each call without being stored.
QString RecordListModel::decode(std::string_view bytes, ColumnEncoding encoding) const {
    const auto ascii = std::find_if(bytes.begin(), bytes.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (ascii == bytes.end()) // ASCII reads the same in GBK and UTF-8
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    if (encoding != ColumnEncoding::Gbk)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    const QByteArray key(bytes.data(), qsizetype(bytes.size()));
    auto found = m_gbk.constFind(key);
    if (found != m_gbk.constEnd())
        return *found;
    const QString text = QString::fromStdString(AnsiToUtf8(bytes));
    if (m_gbk.size() < 4096)
        m_gbk.insert(key, text);
    return text;
}

int RecordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const {
    // One more column than the list columns: the mark column comes after them.
    return parent.isValid() ? 0 : kColumnCount + 1;
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const bool mark = index.column() == kMarkColumn;
    // The mark column, and the colour and tooltip roles of every cell, come from m_marks, keyed by
    // the row's id.
    if (mark || role == Qt::ForegroundRole || role == Qt::ToolTipRole)
        return m_marks.data(text(index.row(), kId), mark, role);
    if (role != Qt::DisplayRole)
        return {};
    return text(index.row(), index.column());
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == kMarkColumn)
        return QString::fromUtf8(kMarkCaption);
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(ListColumns()[std::size_t(section)].caption);
}

bool RecordListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_set.IsOpen() && !m_set.IsEof();
}

void RecordListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    std::vector<Row> batch;
    readBatch(batch);
    if (batch.empty())
        return;
    const int first = int(m_rows.size());
    // Appending through begin/endInsertRows tells attached views about the new rows without
    // resetting the model.
    beginInsertRows({}, first, first + int(batch.size()) - 1);
    m_rows.insert(m_rows.end(), batch.begin(), batch.end());
    endInsertRows();
}

} // namespace records
