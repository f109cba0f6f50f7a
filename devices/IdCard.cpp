/*
 * Turns the two card sources into IdCardFields. ParseCardJson reads the library's JSON members,
 * and ParseCardProgramText splits the program's ";"-separated text; both use the same handling for
 * sex, nation and birthday. Byte text goes through CardText, the nation goes through NationOnList,
 * and SetBirthday derives the age with AgeOn. Unreadable date parts are still given an age,
 * computed from zeros.
 */
#include "devices/IdCard.h"

#include "devices/IdNumberRules.h"
#include "text/JsonParse.h"
#include "text/TextCodec.h"

#include <QStringConverter>
#include <QStringList>

namespace {

QString Member(const Json::Value& root, const char* name) {
    const Json::Value& v = root[name];
    // A missing or non-string member reads as an empty string.
    return v.isString() ? CardText(v.asString()) : QString();
}

int SexIndexOf(const QString& sex) {
    // Only the exact text "男" gives 0; an empty or any other text gives 1.
    return sex == QStringLiteral("男") ? 0 : 1;
}

// A date part as the card writes it: one to `maxDigits` ASCII digits (blanks
// around them allowed). Anything else (a sign, more digits, letters) is no
// plausible date part and reads as 0, as a missing part does.
int DatePart(QStringView text, int maxDigits) {
    const QStringView t = text.trimmed();
    // Example: " 07 " trims to "07" and gives 7, while "+7", "7a" or a five-digit year give 0.
    if (t.isEmpty() || t.size() > maxDigits)
        return 0;
    int value = 0;
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

void SetBirthday(IdCardFields& card, QStringView year, QStringView month, QStringView day,
                 const QDate& today) {
    card.birthYear = DatePart(year, 4);
    card.birthMonth = DatePart(month, 2);
    card.birthDay = DatePart(day, 2);
    card.age = AgeOn(card.birthYear, card.birthMonth, card.birthDay, today);
}

} // namespace

QString IdCardFields::sex() const {
    return sexIndex == 0 ? QStringLiteral("男") : QStringLiteral("女");
}

QString CardText(std::string_view bytes) {
    if (const auto zero = bytes.find('\0'); zero != std::string_view::npos)
        bytes = bytes.substr(0, zero);
    // Stateless decoding looks only at these bytes; any invalid sequence sets hasError, and the
    // whole text then goes to AnsiToUtf8 instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!utf8.hasError())
        return text;
    return QString::fromStdString(AnsiToUtf8(bytes));
}

namespace {
// The 56 ethnic groups in the order of their codes 01 to 56 (GB 3304).
const char* const kGroups[] = {"汉",       "蒙古",   "回",     "藏",   "维吾尔", "苗",     "彝",
                               "壮",       "布依",   "朝鲜",   "满",   "侗",     "瑶",     "白",
                               "土家",     "哈尼",   "哈萨克", "傣",   "黎",     "傈僳",   "佤",
                               "畲",       "高山",   "拉祜",   "水",   "东乡",   "纳西",   "景颇",
                               "柯尔克孜", "土",     "达斡尔", "仫佬", "羌",     "布朗",   "撒拉",
                               "毛南",     "仡佬",   "锡伯",   "阿昌", "普米",   "塔吉克", "怒",
                               "乌孜别克", "俄罗斯", "鄂温克", "德昂", "保安",   "裕固",   "京",
                               "塔塔尔",   "独龙",   "鄂伦春", "赫哲", "门巴",   "珞巴",   "基诺"};
} // namespace

QString NationOnList(const QString& cardText) {
    const QString text = cardText.trimmed();
    bool isCode = false;
    const int code = text.toInt(&isCode);
    // Only a trimmed text of exactly two characters counts as a code. "03" gives "回族", "97" and
    // "98" give fixed texts, and other codes come back untouched. "3" falls through to the name
    // search and, matching nothing, is returned as given.
    if (isCode && text.size() == 2) {
        if (code >= 1 && code <= 56)
            return QString::fromUtf8(kGroups[code - 1]) + QStringLiteral("族");
        if (code == 97)
            return QStringLiteral("其他");
        if (code == 98)
            return QStringLiteral("外国血统中国籍人士");
        return cardText;
    }
    // A name that already ends in "族" matches no entry and is kept unchanged.
    for (const char* group : kGroups)
        if (text == QString::fromUtf8(group))
            return text + QStringLiteral("族");
    return cardText;
}

std::optional<IdCardFields> ParseCardJson(std::string_view text, const QDate& today) {
    if (const auto zero = text.find('\0'); zero != std::string_view::npos)
        text = text.substr(0, zero);
    const std::optional<Json::Value> parsed = ParseJsonObject(text);
    if (!parsed)
        return std::nullopt;
    const Json::Value& root = *parsed;
    IdCardFields card;
    card.name = Member(root, "name");
    card.sexIndex = SexIndexOf(Member(root, "sexDesc"));
    card.nation = NationOnList(Member(root, "nationDesc"));
    card.idNumber = Member(root, "cardNo");
    const QString born = Member(root, "born");
    // A "born" value shorter than eight characters gives empty slices, which DatePart reads as 0.
    SetBirthday(card, QStringView(born).mid(0, 4), QStringView(born).mid(4, 2),
                QStringView(born).mid(6, 2), today);
    card.address = Member(root, "address");
    return card;
}

std::optional<IdCardFields> ParseCardProgramText(const QString& text, const QDate& today) {
    const QStringList f = text.split(QLatin1Char(';'));
    // Six fields are needed for the birth date; with exactly six, field 6 is absent and value()
    // gives an empty address.
    if (f.size() <= 5)
        return std::nullopt;
    IdCardFields card;
    card.name = f[0];
    card.sexIndex = SexIndexOf(f[1]);
    card.nation = NationOnList(f[2]);
    if (f.size() > 8)
        card.idNumber = f[8];
    SetBirthday(card, f[3], f[4], f[5], today);
    card.address = f.value(6);
    return card;
}
