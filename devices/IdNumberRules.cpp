/*
 * Derives what an ID number implies for a transcript record. InterpretIdNumber checks the digits
 * and reads the sex, birth date and age. IdNumberRules adds the birth place from the location
 * table and an earlier person's record, and IdNumberFill::applyTo copies whatever was found into a
 * TranscriptRecord. Nothing is filled unless the number passes the digit check.
 */
#include "devices/IdNumberRules.h"

#include "app/Database.h"
#include "app/Schema.h"

#include <algorithm>
#include <limits>

namespace {

bool IsAsciiDigit(QChar c) {
    // Only ASCII digits pass, whereas QChar::isDigit would also accept digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The digits at [pos, pos + n) as a number; the caller checked they are digits.
int DigitsAt(const QString& text, int pos, int n) {
    return text.mid(pos, n).toInt();
}

// The stored place is "<six-digit code> <name>": code and blank are seven
// ASCII bytes.
constexpr std::size_t kPlacePrefixBytes = 7;

} // namespace

const QStringList& DocumentTypes() {
    static const QStringList types{QStringLiteral("居民身份证")};
    return types;
}

int AgeOn(int birthYear, int birthMonth, int birthDay, const QDate& today) {
    // In 64 bits: any int year gives an age without overflow, then held to
    // the range of int.
    long long age = static_cast<long long>(today.year()) - birthYear;
    // The age drops by one until the birthday is reached: a year difference of 30 with today's
    // month before the birth month gives 29, and a month and day of 0 never cause the drop.
    if (today.month() < birthMonth || (today.month() == birthMonth && today.day() < birthDay))
        --age;
    return static_cast<int>(std::clamp<long long>(age, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

PersonFill PersonFill::FromRecord(const QStringList& fields) {
    // value() gives an empty string for indexes past the end, so a short record leaves the later
    // fields empty.
    auto f = [&](int i) { return fields.value(i); };
    PersonFill p;
    p.name = f(1);
    p.nation = f(5);
    p.education = f(8);
    p.political = f(9);
    p.nationality = f(10);
    p.telephone = f(11);
    p.nowAddress = f(13);
    p.workUnit = f(14);
    p.job = f(15);
    p.caseNumber = f(18);
    return p;
}

void IdNumberFill::applyTo(TranscriptRecord& r) const {
    if (!derived())
        return;
    r.sex = sex;
    r.age = QString::number(age);
    // When birthday() is not valid, r.birthday keeps its earlier value.
    if (birthday().isValid())
        r.birthday = birthday();
    if (birthAddress)
        r.birthAddress = *birthAddress;
    if (person) {
        r.name = person->name;
        r.nation = person->nation;
        r.education = person->education;
        r.political = person->political;
        r.telephone = person->telephone;
        r.nationality = person->nationality;
        r.nowAddress = person->nowAddress;
        r.workUnit = person->workUnit;
        r.job = person->job;
        r.caseNumber = person->caseNumber;
    }
}

IdNumberFill InterpretIdNumber(const QString& id, const QDate& today) {
    IdNumberFill fill;
    if (id.size() != kIdNumberLength)
        return fill;
    // The last character is a check character (a digit or X) and is not examined.
    for (int i = 0; i < kIdNumberLength - 1; ++i) {
        if (!IsAsciiDigit(id[i])) {
            fill.result = IdNumberFill::Result::IllegalCharacter;
            fill.message = QStringLiteral("身份证中还有非法字符，请检查!");
            return fill;
        }
    }
    fill.result = IdNumberFill::Result::Derived;
    // The character at index 16 decides the sex: odd gives "男" and index 0, even gives "女" and
    // index 1.
    const bool odd = (id[16].unicode() - '0') % 2 == 1;
    fill.sexIndex = odd ? 0 : 1;
    fill.sex = odd ? QStringLiteral("男") : QStringLiteral("女");
    fill.birthYear = DigitsAt(id, 6, 4);
    fill.birthMonth = DigitsAt(id, 10, 2);
    fill.birthDay = DigitsAt(id, 12, 2);
    fill.age = AgeOn(fill.birthYear, fill.birthMonth, fill.birthDay, today);
    // An age outside AgeInRange only adds a message; the result stays Derived, so applyTo still
    // fills the record.
    if (!AgeInRange(fill.age))
        fill.message =
            QStringLiteral("身份证格式错误，年龄:%1，超出范围!请重新输入!").arg(fill.age);
    return fill;
}

std::optional<QString> DivisionPlace(Database& db, const QString& code) {
    // The code is matched anywhere in jyx_code, and only the first row is used.
    std::string pattern = "%";
    pattern += code.toStdString();
    pattern += '%';
    CDBRecordSet set = db.query("select * from jyx_location where jyx_code like ?",
                                SqlArgs().text(pattern, ColumnEncoding::Utf8));
    if (set.IsEof())
        return std::nullopt;
    const std::string place = ReadColumn(set, schema::jyx_location, 0);
    // No row gives nullopt, which leaves the birth place alone; a row too short to hold a name
    // gives an empty place.
    if (place.size() <= kPlacePrefixBytes)
        return QString();
    return QString::fromStdString(place.substr(kPlacePrefixBytes));
}

IdNumberFill IdNumberRules(const QString& idNumber, const QDate& today, Database& db,
                           const PersonLookup& findPerson) {
    IdNumberFill fill = InterpretIdNumber(idNumber, today);
    if (!fill.derived())
        return fill;
    fill.birthAddress = DivisionPlace(db, idNumber.left(6));
    if (findPerson) {
        if (std::optional<QStringList> record = findPerson(idNumber))
            fill.person = PersonFill::FromRecord(*record);
    }
    return fill;
}
