// Text through the database's GBK columns: every character an officer can
// type is stored (GBK where GBK has it, GB18030 otherwise), found again by
// a bound condition and read back whole.
#include "app/AddressStore.h"
#include "test_officers_fixture.h"

#include <QProcess>
#include <QStandardPaths>

#include <set>
#include <string>
#include <vector>

namespace {

struct Sample {
    const char* name;
    std::string text;
};

const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples{
        {"GBK", "第一询问室"},
        {"GBK-only punctuation", "·—～€"},
        {"outside GBK", "第一询问室•A座〜𠮷"},
        {"emoji", "会议室😀"},
        {"another emoji", "会议室🍎"},
        {"zero byte inside", std::string("甲\0乙", 7)},
    };
    return samples;
}

class GbkColumns : public StoreFixture {};

TEST_F(GbkColumns, EveryCharacterRoundTripsThroughEveryGbkColumn) {
    for (const TableDef* table : schema::all()) {
        for (const ColumnDef& column : table->columns) {
            if (column.encoding != ColumnEncoding::Gbk)
                continue;
            const std::string where = std::string(" where ") + column.name + "=?";
            for (const Sample& s : Samples())
                ASSERT_TRUE(db.insert(*table, {{column.name, s.text}})) << db.lastError();
            for (const Sample& s : Samples()) {
                const std::string context =
                    std::string(table->name) + "." + column.name + ": " + s.name;
                CDBRecordSet set = db.query(std::string("select * from ") + table->name + where,
                                            SqlArgs().col(*table, column.name, s.text));
                ASSERT_FALSE(set.IsEof()) << context;
                EXPECT_EQ(ReadColumn(set, *table, column.name), s.text) << context;
                set.MoveNext();
                EXPECT_TRUE(set.IsEof()) << context << " matched another sample's row";
            }
            ASSERT_TRUE(db.exec(std::string("delete from ") + table->name));
        }
    }
}

// The stored bytes, read by the sqlcipher tool rather than by our own reader:
// GBK's own bytes stay as they were ("€" the one byte 0x80), the rest is
// GB18030.
TEST_F(GbkColumns, StoredBytesAreGbkElseGb18030) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (tool.isEmpty())
        GTEST_SKIP() << "the sqlcipher tool is not installed";
    ASSERT_TRUE(db.insert(schema::jyx_address, {{"jyx_name", "询€•𠮷😀"}}));
    QProcess sqlcipher;
    sqlcipher.start(tool, {dir.filePath("SysReg.db")});
    sqlcipher.write("PRAGMA key='pem@tob';\nselect hex(jyx_name) from jyx_address;\n");
    sqlcipher.closeWriteChannel();
    ASSERT_TRUE(sqlcipher.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(sqlcipher.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last().trimmed(), QStringLiteral("D1AF"        // 询, GBK
                                                     "80"          // €, code page 936's byte
                                                     "8136A631"    // •
                                                     "9534B235"    // 𠮷
                                                     "9439FC36")); // 😀
}

// Two places that differ only in a character outside GBK are two places:
// each reads back as typed and deleting one leaves the other.
TEST_F(GbkColumns, PlacesDifferingOutsideGbkStayApart) {
    AddressStore places(db);
    ASSERT_TRUE(places.add("会议室😀", kDefaultUnitName).changed);
    ASSERT_TRUE(places.add("会议室🍎", kDefaultUnitName).changed);
    EXPECT_EQ(places.names(), (std::vector<std::string>{"会议室😀", "会议室🍎"}));
    places.remove("会议室😀");
    EXPECT_EQ(places.names(), std::vector<std::string>{"会议室🍎"});
}

} // namespace
