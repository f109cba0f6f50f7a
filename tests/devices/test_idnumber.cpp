// The ID-number rules and the two card texts (library JSON and the
// card-reader program's fields).
#include "app/test_officers_fixture.h"
#include "devices/IdCard.h"
#include "devices/IdNumberRules.h"
#include "text/TextCodec.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A fixed "today" keeps every age in the tables stable: 1990-03-07 gives 36 on 2026-06-15, while
// 1990-06-16 gives 35 because that birthday has not come yet.
const QDate kToday(2026, 6, 15);

// One row of the table: the typed number, the expected kind of result and message, and, for
// Derived rows only, the expected sex, birth date and age. Other rows carry zeros that are never
// compared.
struct IdCase {
    const char* label;
    const char* id;
    IdNumberFill::Result result;
    const char* sex;
    int year, month, day, age;
    const char* message;
};

// Rows cover a length other than 18, the parity of the character at index 16 (odd gives 男, even
// including 0 gives 女, and an X at index 17 is allowed), ages around today, and non-digits in the
// first 17 places. Ages -1 and 121 still derive but carry the range message; 0 and 120 carry none.
const IdCase kIdCases[] = {
    {"seventeen characters", "11010119900307123", IdNumberFill::Result::NotChecked, "", 0, 0, 0, 0,
     ""},
    {"nineteen characters", "1101011990030712361", IdNumberFill::Result::NotChecked, "", 0, 0, 0, 0,
     ""},
    {"odd sex digit", "110101199003071236", IdNumberFill::Result::Derived, "男", 1990, 3, 7, 36,
     ""},
    {"X check character, even sex digit", "11010119900307122X", IdNumberFill::Result::Derived, "女",
     1990, 3, 7, 36, ""},
    {"zero is even", "110101199003071202", IdNumberFill::Result::Derived, "女", 1990, 3, 7, 36, ""},
    {"birthday later this year", "110101199012011236", IdNumberFill::Result::Derived, "男", 1990,
     12, 1, 35, ""},
    {"birthday tomorrow", "110101199006161236", IdNumberFill::Result::Derived, "男", 1990, 6, 16,
     35, ""},
    {"birthday today", "110101199006151236", IdNumberFill::Result::Derived, "男", 1990, 6, 15, 36,
     ""},
    {"born today", "110101202606151236", IdNumberFill::Result::Derived, "男", 2026, 6, 15, 0, ""},
    {"future birth date", "110101203001011236", IdNumberFill::Result::Derived, "男", 2030, 1, 1, -4,
     "身份证格式错误，年龄:-4，超出范围!请重新输入!"},
    {"born tomorrow", "110101202606161236", IdNumberFill::Result::Derived, "男", 2026, 6, 16, -1,
     "身份证格式错误，年龄:-1，超出范围!请重新输入!"},
    {"age 120 is in range", "110101190601011236", IdNumberFill::Result::Derived, "男", 1906, 1, 1,
     120, ""},
    {"age 121", "110101190501011236", IdNumberFill::Result::Derived, "男", 1905, 1, 1, 121,
     "身份证格式错误，年龄:121，超出范围!请重新输入!"},
    {"letter in position 5", "11010A199003071236", IdNumberFill::Result::IllegalCharacter, "", 0, 0,
     0, 0, "身份证中还有非法字符，请检查!"},
    {"letter in position 16", "1101011990030712X6", IdNumberFill::Result::IllegalCharacter, "", 0,
     0, 0, 0, "身份证中还有非法字符，请检查!"},
    {"letter in position 0", "x10101199003071236", IdNumberFill::Result::IllegalCharacter, "", 0, 0,
     0, 0, "身份证中还有非法字符，请检查!"},
    {"full-width digit", "１10101199003071236", IdNumberFill::Result::IllegalCharacter, "", 0, 0, 0,
     0, "身份证中还有非法字符，请检查!"},
    {"blank inside", "110101 99003071236", IdNumberFill::Result::IllegalCharacter, "", 0, 0, 0, 0,
     "身份证中还有非法字符，请检查!"},
};

// The result and message are checked for every row. The derived fields are checked only when the
// number was interpreted, and sexIndex must be 0 for 男 and 1 otherwise.
TEST(IdNumberRules, InterpretsTheNumber) {
    for (const IdCase& c : kIdCases) {
        SCOPED_TRACE(c.label);
        const IdNumberFill fill = InterpretIdNumber(QString::fromUtf8(c.id), kToday);
        EXPECT_EQ(fill.result, c.result);
        EXPECT_EQ(fill.message, QString::fromUtf8(c.message));
        if (c.result != IdNumberFill::Result::Derived)
            continue;
        EXPECT_EQ(fill.sex, QString::fromUtf8(c.sex));
        EXPECT_EQ(fill.sexIndex, fill.sex == QStringLiteral("男") ? 0 : 1);
        EXPECT_EQ(fill.birthYear, c.year);
        EXPECT_EQ(fill.birthMonth, c.month);
        EXPECT_EQ(fill.birthDay, c.day);
        EXPECT_EQ(fill.age, c.age);
    }
}

// The age drops by one until the month and day are reached. A 29 February birthday counts as
// reached on 1 March, not 28 February, and the birthday itself already counts. Month 13 is never
// reached, so on 2026-12-31 the age is 2026 - 1990 - 1 = 35.
TEST(IdNumberRules, AgeRuleOnLeapDayAndAtYearEnds) {
    EXPECT_EQ(AgeOn(2000, 2, 29, QDate(2026, 2, 28)), 25);
    EXPECT_EQ(AgeOn(2000, 2, 29, QDate(2026, 3, 1)), 26);
    EXPECT_EQ(AgeOn(1990, 12, 31, QDate(2026, 12, 31)), 36);
    EXPECT_EQ(AgeOn(1990, 1, 1, QDate(2026, 1, 1)), 36);
    // Digits that are no calendar date still give an age.
    EXPECT_EQ(AgeOn(1990, 13, 40, QDate(2026, 12, 31)), 35);
}

// Digits 1990-13-40 still count as derived, but they form no valid date. applyTo then keeps the
// record's existing birthday and writes only the age, as text: month 13 is past June, so the age
// is 35.
TEST(IdNumberRules, NonDateDigitsLeaveTheBirthdayAlone) {
    const IdNumberFill fill = InterpretIdNumber("110101199013401236", kToday);
    ASSERT_TRUE(fill.derived());
    EXPECT_FALSE(fill.birthday().isValid());
    TranscriptRecord r;
    r.birthday = QDate(1980, 1, 1);
    fill.applyTo(r);
    EXPECT_EQ(r.birthday, QDate(1980, 1, 1));
    EXPECT_EQ(r.age, "35");
}

// Pins the one document type and the two length limits, so changing any of them fails here first.
TEST(IdNumberRules, DocumentTypeListHoldsTheResidentCard) {
    EXPECT_EQ(DocumentTypes(), QStringList{QStringLiteral("居民身份证")});
    EXPECT_EQ(kIdNumberLength, 18);
    EXPECT_EQ(kDocumentNumberLength, 30);
}

// Seeds three divisions. jyx_code takes the first six bytes of each string, which are the ASCII
// digits, while jyx_place keeps the whole string. The tests expect the address without the code in
// front.
class IdNumberLookup : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        for (const char* place :
             {"110101 北京市东城区", "110102 北京市西城区", "330106 浙江省杭州市西湖区"})
            ASSERT_TRUE(db.insert(schema::jyx_location,
                                  {{"jyx_place", place}, {"jyx_code", std::string(place, 6)}}));
    }
};

// A known code fills the address. An unknown one still derives sex, birthday and age but leaves
// birthAddress empty, and applyTo then keeps the hand-typed address. The age is 38 because 5 May
// comes before 15 June.
TEST_F(IdNumberLookup, RegisteredAddressFromTheDivisionCode) {
    const IdNumberFill known = IdNumberRules("330106198805051234", kToday, db);
    ASSERT_TRUE(known.birthAddress.has_value());
    EXPECT_EQ(*known.birthAddress, QStringLiteral("浙江省杭州市西湖区"));

    const IdNumberFill unknown = IdNumberRules("999999198805051234", kToday, db);
    EXPECT_TRUE(unknown.derived());
    EXPECT_FALSE(unknown.birthAddress.has_value());

    TranscriptRecord r;
    r.birthAddress = QStringLiteral("typed by hand");
    unknown.applyTo(r);
    EXPECT_EQ(r.birthAddress, QStringLiteral("typed by hand"));
    EXPECT_EQ(r.sex, QStringLiteral("男"));
    EXPECT_EQ(r.birthday, QDate(1988, 5, 5));
    EXPECT_EQ(r.age, "38");
}

// Neither a non-digit number nor a 17-character number reaches the person lookup, so the counter
// must stay at zero.
TEST_F(IdNumberLookup, IllegalNumbersAskNothing) {
    int asked = 0;
    const PersonLookup lookup = [&](const QString&) -> std::optional<QStringList> {
        ++asked;
        return std::nullopt;
    };
    EXPECT_FALSE(IdNumberRules("11010A199003071236", kToday, db, lookup).birthAddress);
    EXPECT_FALSE(IdNumberRules("11010119900307123", kToday, db, lookup).birthAddress);
    EXPECT_EQ(asked, 0);
}

// The record holds "f0".."f20", so each expected value shows which index feeds each field. The
// birth address still comes from division code 110101 and not from the record.
TEST_F(IdNumberLookup, PersonLibraryFillsTheNamedFields) {
    QStringList record;
    for (int i = 0; i < 21; ++i)
        record << QStringLiteral("f%1").arg(i);
    QString askedFor;
    const PersonLookup lookup = [&](const QString& id) -> std::optional<QStringList> {
        askedFor = id;
        return record;
    };
    const IdNumberFill fill = IdNumberRules("110101199003071236", kToday, db, lookup);
    EXPECT_EQ(askedFor, "110101199003071236");
    ASSERT_TRUE(fill.person.has_value());
    TranscriptRecord r;
    fill.applyTo(r);
    EXPECT_EQ(r.name, "f1");
    EXPECT_EQ(r.nation, "f5");
    EXPECT_EQ(r.education, "f8");
    EXPECT_EQ(r.political, "f9");
    EXPECT_EQ(r.nationality, "f10");
    EXPECT_EQ(r.telephone, "f11");
    EXPECT_EQ(r.nowAddress, "f13");
    EXPECT_EQ(r.workUnit, "f14");
    EXPECT_EQ(r.job, "f15");
    EXPECT_EQ(r.caseNumber, "f18");
    EXPECT_EQ(r.birthAddress, QStringLiteral("北京市东城区"));

    // A short record leaves the missing fields empty instead of failing.
    const PersonFill shortRecord = PersonFill::FromRecord({"a", "b"});
    EXPECT_EQ(shortRecord.name, "b");
    EXPECT_TRUE(shortRecord.caseNumber.isEmpty());
}

// The explicit length of 14 keeps the zero byte and "junk" in the string: 3 characters of 3 UTF-8
// bytes each, then the zero and 4 bytes. CardText must stop at the zero. GBK bytes decode too, and
// an empty input gives a null QString.
TEST(CardText, Utf8OrGbkUpToTheFirstZero) {
    EXPECT_EQ(CardText(std::string("李晓明\0junk", 14)), QStringLiteral("李晓明"));
    EXPECT_EQ(CardText(Utf8ToAnsi("北京市东城区")), QStringLiteral("北京市东城区"));
    EXPECT_EQ(CardText(""), QString());
}

// sexDesc 男 gives index 0, the bare "汉" becomes the list entry "汉族", and born is read as YYYYMMDD.
// The unknown member "extra" is ignored.
TEST(CardJson, MembersOfTheDecodedText) {
    const auto card = ParseCardJson(
        R"({"name":"李晓明","sexDesc":"男","nationDesc":"汉","cardNo":"110101199003071236",)"
        R"("born":"19900307","address":"北京市东城区景山前街4号","extra":1})",
        kToday);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->name, QStringLiteral("李晓明"));
    EXPECT_EQ(card->sexIndex, 0);
    EXPECT_EQ(card->nation, QStringLiteral("汉族"));
    EXPECT_EQ(card->idNumber, QStringLiteral("110101199003071236"));
    EXPECT_EQ(card->birthday(), QDate(1990, 3, 7));
    EXPECT_EQ(card->address, QStringLiteral("北京市东城区景山前街4号"));
    EXPECT_EQ(card->age, 36);
}

// GBK-encoded member values decode like UTF-8 ones. A missing cardNo gives an empty idNumber and a
// missing address gives an empty one. 2000-12-31 is not yet reached on 15 June, so the age is 25.
TEST(CardJson, GbkMembersAndMissingOnes) {
    const std::string text = "{\"name\":\"" + Utf8ToAnsi("王芳") + "\",\"sexDesc\":\"" +
                             Utf8ToAnsi("女") + "\",\"born\":\"20001231\"}";
    const auto card = ParseCardJson(text, kToday);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->name, QStringLiteral("王芳"));
    EXPECT_EQ(card->sexIndex, 1);
    EXPECT_EQ(card->idNumber, QString());
    EXPECT_EQ(card->age, 25);
    EXPECT_TRUE(card->address.isEmpty());
}

// Only a JSON object parses: empty text, plain words, an array, a bare string and a truncated
// object all give nothing. Both 1000-deep nestings must come back as an empty result.
TEST(CardJson, TextsThatDoNotParseGiveNothing) {
    for (const char* text : {"", "not json", "[1,2]", "\"name\"", "{\"name\":"})
        EXPECT_FALSE(ParseCardJson(text, kToday)) << text;
    // Nesting the reader refuses by throwing must not end the program.
    EXPECT_FALSE(ParseCardJson(std::string(1000, '['), kToday));
    EXPECT_FALSE(ParseCardJson("{\"name\":" + std::string(1000, '['), kToday));
}

// Only plain digits make a date part: a sign, letters or too many digits
// read as 0, and no year overflows the age.
TEST(CardTexts, DatePartsOfPlausibleDigitsOnly) {
    // Each row gives the three date texts put into the card program's fields and the parts
    // expected back. The 10-digit "2147483647" fits an int yet reads as 0, as does a 3-digit
    // month, so the limit is on the digit count and not only on overflow. Surrounding blanks are
    // trimmed.
    struct Case {
        const char* year;
        const char* month;
        const char* day;
        int y, m, d;
    } cases[] = {
        {"1990", "03", "07", 1990, 3, 7},
        {" 1990 ", "3", "7", 1990, 3, 7},
        {"-2147483648", "1", "1", 0, 1, 1},
        {"2147483647", "1", "1", 0, 1, 1},
        {"+1990", "-3", "07", 0, 0, 7},
        {"19a0", "003", "1x", 0, 0, 0},
        {"", "", "", 0, 0, 0},
    };
    // The date goes into fields 3 to 5 of a seven-field text. The age must match AgeOn on whatever
    // parts were read, zeros included.
    for (const Case& c : cases) {
        const QString fields = QStringLiteral("王芳;女;回;%1;%2;%3;西安")
                                   .arg(QString::fromUtf8(c.year), QString::fromUtf8(c.month),
                                        QString::fromUtf8(c.day));
        const auto card = ParseCardProgramText(fields, kToday);
        ASSERT_TRUE(card) << c.year;
        EXPECT_EQ(card->birthYear, c.y) << c.year;
        EXPECT_EQ(card->birthMonth, c.m) << c.month;
        EXPECT_EQ(card->birthDay, c.d) << c.day;
        EXPECT_EQ(card->age, AgeOn(c.y, c.m, c.d, kToday)) << c.year;
    }
    // born is cut into four year characters and two each for month and day. "-999" has a sign and
    // reads 0, while "03" still gives month 3.
    const auto json = ParseCardJson(R"({"born":"-9990307"})", kToday);
    ASSERT_TRUE(json);
    EXPECT_EQ(json->birthYear, 0);
    EXPECT_EQ(json->birthMonth, 3);
    // Even the extreme years give an age, held to the range of int.
    EXPECT_EQ(AgeOn(std::numeric_limits<int>::min(), 1, 1, kToday),
              std::numeric_limits<int>::max());
    EXPECT_EQ(AgeOn(std::numeric_limits<int>::max(), 12, 31, kToday),
              kToday.year() - std::numeric_limits<int>::max() - 1);
}

// The card's ethnic group as the transcript's list writes it.
TEST(CardNation, MapsOntoTheListsEntries) {
    // Bare names gain 族 and surrounding blanks are trimmed. Names already ending in 族 stay as they
    // are. Two-digit codes 01 to 56 and 97 and 98 map to entries. Unknown names, the empty text,
    // 99 and a one-digit "1" pass through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"汉", "汉族"},
        {"蒙古", "蒙古族"},
        {"维吾尔", "维吾尔族"},
        {"柯尔克孜", "柯尔克孜族"},
        {"基诺", "基诺族"},
        {" 回 ", "回族"},
        {"汉族", "汉族"},
        {"01", "汉族"},
        {"56", "基诺族"},
        {"97", "其他"},
        {"98", "外国血统中国籍人士"},
        {"穿青人", "穿青人"},
        {"", ""},
        {"99", "99"},
        {"1", "1"},
    };
    for (const auto& [card, listed] : cases)
        EXPECT_EQ(NationOnList(QString::fromUtf8(card)), QString::fromUtf8(listed)) << card;
}

// With nine fields the order is name, sex, nation, year, month, day, address, an unused field and
// the ID number. The seven-field case gives age 24, because 1 July is still ahead of 15 June. Six
// fields leave the address empty, and five fields or an empty text give nothing.
TEST(CardProgramText, FieldRule) {
    const auto nine = ParseCardProgramText(
        QStringLiteral("李晓明;男;汉;1990;03;07;北京市东城区景山前街4号;;110101199003071236"),
        kToday);
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->name, QStringLiteral("李晓明"));
    EXPECT_EQ(nine->sex(), QStringLiteral("男"));
    EXPECT_EQ(nine->nation, QStringLiteral("汉族"));
    EXPECT_EQ(nine->idNumber, QStringLiteral("110101199003071236"));
    EXPECT_EQ(nine->birthday(), QDate(1990, 3, 7));
    EXPECT_EQ(nine->address, QStringLiteral("北京市东城区景山前街4号"));
    EXPECT_EQ(nine->age, 36);

    // Six to eight fields: everything but the ID number, which stays as it is.
    const auto seven = ParseCardProgramText(QStringLiteral("王芳;女;回;2001;7;1;西安"), kToday);
    ASSERT_TRUE(seven);
    EXPECT_FALSE(seven->idNumber.has_value());
    EXPECT_EQ(seven->sexIndex, 1);
    EXPECT_EQ(seven->birthday(), QDate(2001, 7, 1));
    EXPECT_EQ(seven->age, 24);
    EXPECT_EQ(seven->address, QStringLiteral("西安"));
    EXPECT_EQ(seven->nation, QStringLiteral("回族"));

    const auto six = ParseCardProgramText(QStringLiteral("王芳;女;回;2001;7;1"), kToday);
    ASSERT_TRUE(six);
    EXPECT_TRUE(six->address.isEmpty());

    EXPECT_FALSE(ParseCardProgramText(QStringLiteral("王芳;女;回;2001;7"), kToday));
    EXPECT_FALSE(ParseCardProgramText(QString(), kToday));
}

} // namespace
