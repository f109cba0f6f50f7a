#include "devices/IdCard.h"

#include "devices/IdNumberRules.h"
#include "text/JsonParse.h"
#include "text/TextCodec.h"

#include <QStringConverter>
#include <QStringList>

namespace {

QString Member(const Json::Value& root, const char* name) {
    const Json::Value& v = root[name];
    return v.isString() ? CardText(v.asString()) : QString();
}

int SexIndexOf(const QString& sex) {
    return sex == QStringLiteral("男") ? 0 : 1;
}

// A date part as the card writes it: one to `maxDigits` ASCII digits (blanks
// around them allowed). Anything else (a sign, more digits, letters) is no
// plausible date part and reads as 0, as a missing part does.
int DatePart(QStringView text, int maxDigits) {
    const QStringView t = text.trimmed();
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
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!utf8.hasError())
        return text;
    return QString::fromStdString(AnsiToUtf8(bytes));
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
    card.nation = Member(root, "nationDesc");
    card.idNumber = Member(root, "cardNo");
    const QString born = Member(root, "born");
    SetBirthday(card, QStringView(born).mid(0, 4), QStringView(born).mid(4, 2),
                QStringView(born).mid(6, 2), today);
    card.address = Member(root, "address");
    return card;
}

std::optional<IdCardFields> ParseCardProgramText(const QString& text, const QDate& today) {
    const QStringList f = text.split(QLatin1Char(';'));
    if (f.size() <= 5)
        return std::nullopt;
    IdCardFields card;
    card.name = f[0];
    card.sexIndex = SexIndexOf(f[1]);
    card.nation = f[2];
    if (f.size() > 8)
        card.idNumber = f[8];
    SetBirthday(card, f[3], f[4], f[5], today);
    card.address = f.value(6);
    return card;
}
