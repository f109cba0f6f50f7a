/*
 * Finds law passages for a search. ListLawFiles gives the law files, and BuildSearchText turns the
 * typed input into the text to find. SearchLaws reads each law, through LawTextCache when one is
 * given, runs CollectPassages on it and keeps the laws IsListed accepts. CollectPassages maps each
 * occurrence to its line and widens it with StartLine and EndLine, which walk at most kWalkLines
 * toward the nearest heading StartsUnit recognises. Length limits are in GBK bytes, counted by
 * GbkBytes and LeadingBytes.
 */
#include "transcript/LawSearch.h"

#include "text/RtfReader.h"
#include "text/TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace law {
namespace {

// kDigits is indexed by digit value. kPositions is indexed by place from the right: 0 for ones (no
// suffix), up to 4 for ten-thousands, which is enough because ChineseNumeral takes at most 10000.
const QString kDigits = QStringLiteral("零一二三四五六七八九");
const QStringList kPositions = {QString(), QStringLiteral("十"), QStringLiteral("百"),
                                QStringLiteral("千"), QStringLiteral("万")};

int GbkBytes(const QString& text) {
    return static_cast<int>(GbkLength(text.toStdString()));
}

// The first `limit` GBK bytes of a text, never cutting a character in half.
QString LeadingBytes(const QString& text, int limit) {
    QString out;
    int bytes = 0;
    for (QChar c : text) {
        // Each non-ASCII QChar counts as 2 bytes. With limit 4, "第12条" gives 第 (2), 1 (3), 2 (4),
        // and stops before 条, which would make 6.
        const int size = c.unicode() < 0x80 ? 1 : 2;
        if (bytes + size > limit)
            break;
        bytes += size;
        out += c;
    }
    return out;
}

// C's atoi: leading blanks, a sign, the digits that follow; 0 when none.
long long LeadingInteger(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    // "+5" gives 5; a lone sign followed by no digits gives 0.
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    long long value = 0;
    // Reading stops once the value reaches 1e9, so it cannot overflow. "12345678901" yields
    // 1234567890, which callers then reject as above 10000.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9' && value < 1'000'000'000; ++i)
        value = value * 10 + (t[i].unicode() - '0');
    return negative ? -value : value;
}

// Splits the text at '\n' and records each line's start offset, adding 1 for the removed
// separator. For "ab\ncd", starts is {0, 3}.
struct Lines {
    explicit Lines(const QString& text) : all(text.split('\n')) {
        starts.reserve(all.size());
        qsizetype offset = 0;
        for (const QString& line : all) {
            starts.push_back(offset);
            offset += line.size() + 1;
        }
    }
    int lineOf(qsizetype position) const {
        auto it = std::upper_bound(starts.begin(), starts.end(), position);
        return static_cast<int>(it - starts.begin()) - 1;
    }
    int count() const { return static_cast<int>(all.size()); }

    QStringList all;
    std::vector<qsizetype> starts;
};

int StartLine(const Lines& lines, int matchLine) {
    const int lowest = std::max(0, matchLine - kWalkLines);
    for (int i = matchLine; i >= lowest; --i)
        if (StartsUnit(lines.all[i]))
            return i;
    // Reaching the top of the law without a heading keeps the match's line.
    return lowest == 0 ? matchLine : lowest;
}

// The line before the next heading within reach, else the last line walked
// (the law's last line, or the one 20 below the match): never above the
// matching line, so the passage always shows what was searched for.
int EndLine(const Lines& lines, int matchLine) {
    // last is clamped to the final line, so the walk never reads past the law.
    const int last = std::min(lines.count() - 1, matchLine + kWalkLines);
    for (int j = matchLine + 1; j <= last; ++j)
        if (StartsUnit(lines.all[j]))
            return j - 1;
    return last;
}

QString Passage(const Lines& lines, int first, int last) {
    QString passage;
    for (int i = first; i <= last; ++i)
        passage += lines.all[i] + '\n';
    return passage;
}

} // namespace

std::vector<LawFile> ListLawFiles(const QString& folder) {
    std::vector<LawFile> laws;
    const QDir dir(folder);
    // Each pattern is listed in its own pass, so all .rtf files come before any .txt file.
    // Dropping four characters removes either extension.
    for (const char* pattern : {"*.rtf", "*.txt"}) {
        const QStringList names =
            dir.entryList({QString::fromLatin1(pattern)}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& file : names)
            laws.push_back({file.left(file.size() - 4), dir.filePath(file)});
    }
    return laws;
}

QString ReadLawText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = rtf::ToPlainText(file.readAll());
    // "\r\n" is replaced first, so a CRLF becomes one '\n' and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace('\r', '\n');
    return text;
}

QString LawTextCache::text(const LawFile& law) {
    const QFileInfo info(law.path);
    // A new entry starts with size -1, which no real file size matches, so the first request for a
    // path always reads it. An unreadable file's empty text is kept until its size or time
    // changes.
    Entry& entry = m_entries[law.path];
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    if (entry.size != info.size() || entry.modified != modified) {
        entry.text = ReadLawText(law.path);
        entry.size = info.size();
        entry.modified = modified;
    }
    return entry.text;
}

QString ChineseNumeral(int n) {
    // Anything outside 1..10000 gives "零".
    if (n <= 0 || n > 10000)
        return kDigits.left(1);
    const QString decimal = QString::number(n);
    QString numeral;
    bool zeros = false; // zeros passed since the last digit written
    for (qsizetype i = 0; i < decimal.size(); ++i) {
        const int digit = decimal[i].digitValue();
        // Zeros only set a flag, so a run of them writes one 零, and only before the next nonzero
        // digit. For 1005: 一千, then 零 once, then 五. For 10000 nothing follows the zeros, giving
        // 一万.
        if (digit == 0) {
            zeros = true;
            continue;
        }
        if (zeros)
            numeral += kDigits.left(1);
        zeros = false;
        numeral += kDigits.mid(digit, 1) + kPositions[decimal.size() - 1 - i];
    }
    // 10-19 begin with 十; further in, 一十 stays (一百一十, 一千零一十).
    if (numeral.startsWith(QStringLiteral("一十")))
        numeral.remove(0, 1);
    return numeral;
}

SearchText BuildSearchText(Mode mode, const QString& typed) {
    SearchText result;
    // Empty input returns the default Empty status with no message.
    if (typed.isEmpty())
        return result;
    QString text = typed;
    if (mode == Mode::Content) {
        // In content mode, one ASCII character (1 byte) is too short, but one Chinese character (2
        // bytes) passes.
        if (GbkBytes(typed) < 2) {
            result.status = SearchText::Status::TooShort;
            result.message = QString::fromUtf8(kTooShort);
            return result;
        }
    } else {
        const long long n = LeadingInteger(typed);
        if (n < 0 || n > 10000) {
            result.status = SearchText::Status::BadArticle;
            result.message = QString::fromUtf8(kBadArticle);
            return result;
        }
        // The numeral form is used only when the input is exactly the number's decimal digits.
        // "15" becomes 第十五条, while " 15", "15条" or "abc" (which parses as 0) are searched as
        // typed.
        if (typed.compare(QString::number(n), Qt::CaseInsensitive) == 0)
            text =
                QStringLiteral("第") + ChineseNumeral(static_cast<int>(n)) + QStringLiteral("条");
    }
    result.status = SearchText::Status::Ok;
    result.text = text;
    return result;
}

bool StartsUnit(const QString& line) {
    // The first 20 GBK bytes are about ten Chinese characters. The markers may appear anywhere in
    // that head, in any order.
    const QString head = LeadingBytes(line.trimmed(), 20);
    return head.contains(QStringLiteral("第")) &&
           (head.contains(QStringLiteral("条")) || head.contains(QStringLiteral("章")) ||
            head.contains(QStringLiteral("节")));
}

QString CollectPassages(const QString& lawText, const QString& searchText) {
    QString passages;
    if (searchText.isEmpty())
        return passages;
    const Lines lines(lawText);
    qsizetype from = 0; // a match in the very first character counts too
    // Occurrences are counted whether or not their passage is kept, so duplicates also use up the
    // limit.
    for (int found = 0; found < kMaxMatchesPerLaw; ++found) {
        const qsizetype match = lawText.indexOf(searchText, from);
        if (match < 0)
            break;
        // Searching resumes one character after the match, so overlapping occurrences are found
        // too.
        from = match + 1;
        const int line = lines.lineOf(match);
        const QString passage = Passage(lines, StartLine(lines, line), EndLine(lines, line));
        // A passage already contained in the collected text is skipped. So is one of
        // kMinPassageBytes or fewer.
        if (!passages.contains(passage) && GbkBytes(passage) > kMinPassageBytes)
            passages += passage + '\n';
    }
    return passages;
}

bool IsListed(const QString& passages, const QString& lawName, const QString& chosen) {
    // Every kept passage already exceeds kMinPassageBytes, so in practice this rejects only a law
    // with no passages.
    if (GbkBytes(passages) <= kMinPassageBytes)
        return false;
    // With the kAllLaws choice every law with passages is listed. Otherwise the choice must occur
    // within the law's name.
    return chosen == QString::fromUtf8(kAllLaws) || lawName.contains(chosen);
}

std::vector<LawResult> SearchLaws(const std::vector<LawFile>& laws, const QString& searchText,
                                  const QString& chosen,
                                  const std::function<void(int, int)>& progress,
                                  const std::atomic<bool>* cancel, LawTextCache* cache) {
    std::vector<LawResult> results;
    const int total = static_cast<int>(laws.size());
    for (int i = 0; i < total; ++i) {
        // Cancellation is checked before each file, and the results collected so far are returned.
        if (cancel && cancel->load())
            break;
        const QString passages =
            CollectPassages(cache ? cache->text(laws[i]) : ReadLawText(laws[i].path), searchText);
        if (IsListed(passages, laws[i].name, chosen))
            results.push_back({laws[i].name, passages});
        // Progress is reported for every file read, whether or not the law is listed.
        if (progress)
            progress(i + 1, total);
    }
    return results;
}

} // namespace law
