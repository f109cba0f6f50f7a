/*
 * Builds and runs SQL statements with bound values, converting each value to the storage encoding
 * of its column (GBK text converted, blobs as raw bytes), and reads columns back to UTF-8. SqlArgs
 * collects the values in placeholder order; Database turns them into driver parameters just before
 * running. Free helpers move image blobs between files and the stored form, which ends with one
 * zero byte.
 */
#include "app/Database.h"

#include "text/TextCodec.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

// GBK text is converted from UTF-8; Blob and UTF-8 keep the bytes as given.
SqlArgs& SqlArgs::text(std::string_view utf8, ColumnEncoding encoding) {
    if (encoding == ColumnEncoding::Gbk)
        m_values.push_back({CDBParam::Text, Utf8ToAnsi(utf8)});
    else if (encoding == ColumnEncoding::Blob)
        m_values.push_back({CDBParam::Blob, std::string(utf8)});
    else
        m_values.push_back({CDBParam::Text, std::string(utf8)});
    return *this;
}

// Looks the column's encoding up in the table definition, so callers never choose it.
SqlArgs& SqlArgs::col(const TableDef& table, std::string_view column, std::string_view value) {
    return text(value, table.column(column).encoding);
}

SqlArgs& SqlArgs::blob(std::string_view bytes) {
    m_values.push_back({CDBParam::Blob, std::string(bytes)});
    return *this;
}

SqlArgs& SqlArgs::null() {
    m_values.push_back({CDBParam::Null, {}});
    return *this;
}

// Each parameter points into a string held by this SqlArgs, so it lives only as long as these
// arguments stay alive and unchanged.
std::vector<CDBParam> SqlArgs::params() const {
    std::vector<CDBParam> out;
    out.reserve(m_values.size());
    for (const Value& v : m_values) {
        CDBParam p;
        p.kind = v.kind;
        p.data = v.bytes.data();
        p.size = int(v.bytes.size());
        out.push_back(p);
    }
    return out;
}

bool Database::exec(const std::string& sql, const SqlArgs& args) {
    std::vector<CDBParam> p = args.params();
    return m_db.ExcuteBolbInfo(sql.c_str(), p.data(), int(p.size()));
}

CDBRecordSet Database::query(const std::string& sql, const SqlArgs& args) {
    std::vector<CDBParam> p = args.params();
    return m_db.ExecuteQuery(sql.c_str(), p.data(), int(p.size()));
}

bool Database::insert(const TableDef& table, const std::vector<ColumnValue>& values) {
    // Example: values {name,"x"},{job,"y"} give "insert into T(name,job)values(?,?)" with x and y
    // bound in order.
    std::string sql = std::string("insert into ") + table.name + "(";
    std::string marks;
    SqlArgs args;
    for (std::size_t i = 0; i < values.size(); ++i) {
        sql += (i ? "," : "") + values[i].first;
        marks += i ? ",?" : "?";
        args.col(table, values[i].first, values[i].second);
    }
    sql += ")values(" + marks + ")";
    return exec(sql, args);
}

// Example: values {name,"x"}, where {id,"7"} give "update T set name=? where id=?", binding x then
// 7; each further where pair adds " and c=?".
bool Database::update(const TableDef& table, const std::vector<ColumnValue>& values,
                      const std::vector<ColumnValue>& where) {
    std::string sql = std::string("update ") + table.name + " set ";
    SqlArgs args;
    for (std::size_t i = 0; i < values.size(); ++i) {
        sql += (i ? "," : "") + values[i].first + "=?";
        args.col(table, values[i].first, values[i].second);
    }
    for (std::size_t i = 0; i < where.size(); ++i) {
        sql += (i ? " and " : " where ") + where[i].first + "=?";
        args.col(table, where[i].first, where[i].second);
    }
    return exec(sql, args);
}

std::string Database::lastError() const {
    return m_db.LastSucceeded() ? std::string() : m_db.LastErrorMessage();
}

std::string Database::damage() {
    // quick_check(1) reports at most one row: "ok" when sound, else the first problem.
    CDBRecordSet set = query("pragma quick_check(1)");
    if (!m_db.LastSucceeded())
        return m_db.LastErrorMessage().empty() ? std::string("quick_check failed")
                                               : m_db.LastErrorMessage();
    const std::string first = set.IsEof() ? std::string() : ReadText(set, 0, ColumnEncoding::Utf8);
    return first == "ok" ? std::string() : first;
}

std::string ReadText(CDBRecordSet& set, int i, ColumnEncoding encoding) {
    if (encoding == ColumnEncoding::Blob) {
        int size = 0;
        const unsigned char* p = set.GetBlobValue(i, size);
        return p ? std::string(reinterpret_cast<const char*>(p), std::size_t(size)) : std::string();
    }
    int size = 0;
    const char* s = set.GetStringValue(i, size);
    const std::string_view text(s, std::size_t(size));
    return encoding == ColumnEncoding::Gbk ? AnsiToUtf8(text) : std::string(text);
}

std::string ReadColumn(CDBRecordSet& set, const TableDef& table, int i) {
    // An index outside the table's columns, such as -1 from an unknown name, yields an empty
    // string.
    if (i < 0 || i >= int(table.columns.size()))
        return {};
    return ReadText(set, i, table.columns[i].encoding);
}

std::string ReadColumn(CDBRecordSet& set, const TableDef& table, std::string_view column) {
    return ReadColumn(set, table, table.indexOf(column));
}

std::string BlobFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string bytes;
    char chunk[1 << 16];
    // Keeps the last short read: read fails at end of file but gcount still holds the bytes it
    // got.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        bytes.append(chunk, std::size_t(in.gcount()));
    if (in.bad())
        return {};
    // The trailing zero byte is part of the stored form that readers expect.
    bytes.push_back('\0');
    return bytes;
}

bool WriteBlobToFile(const std::string& path, std::string_view blob) {
    // Bytes go to path plus ".part" first, so path only ever holds a complete file.
    std::string tmp = path + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(blob.data(), std::streamsize(blob.size()));
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    // The scope above has closed the stream before the rename.
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    // On a failed rename the temporary file is removed and path is left as it was.
    if (ec)
        std::remove(tmp.c_str());
    return !ec;
}
