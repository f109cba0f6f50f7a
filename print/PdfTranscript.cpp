/*
 * Lays out an interview transcript as PDF pages in point coordinates that count up from the page
 * bottom, then paints that layout through a QPdfWriter. Builder turns a PdfTranscriptInput into
 * PdfPage records of texts, rules and images. Page one gets the unit name, the type title, an
 * optional QR picture, the template heading lines with record values on underlines, and the first
 * block of transcript rows. Later pages get their rows between two heavy rules, and every page
 * gets the signature line, an optional date, the page number and the check code. PaintPage flips y
 * to the painter's top-down axis and draws images, then rules, then texts in reading order, word
 * by word. WriteLayout and WriteCameraPictures write through a QSaveFile that is committed only
 * when every page was painted.
 */
#include "print/PdfTranscript.h"

#include "print/PageModel.h"
#include "print/PrintLines.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace g = pdf_geometry;

namespace {

// Device units per point: the writer draws at 720 dpi with the painter scaled
// to points.
constexpr int kResolution = 720;
// 720 / 72 gives 10 device pixels per point; the writers scale the painter by this, so every
// layout coordinate is in points.
constexpr double kScale = kResolution / 72.0;
constexpr double kHeadingSize = 16;
// These y values count up from the page bottom, as in PDF; PaintPage and DrawWords flip them with
// kPageHeight - y.
constexpr double kFirstRowY = 724;       // baseline of row 0 on the first page
constexpr double kLastFirstRowY = 80;    // ... and of its last row (10 mm)
constexpr double kContinuationY = 781.6; // baseline of row 0 on later pages
constexpr double kTextX = 78, kRuleRight = 528;

// The faces of the PDF. They extract exactly: every CJK glyph of AR PL UMing
// (仿宋 and the Song face here) and AR PL UKai (楷体) maps back to its own
// character, where the Noto CJK faces share glyphs between ideographs and
// Kangxi radicals and a PDF text layer then reads "⾴" for "页".
QStringList GothicFamilies() {
    return {QStringLiteral("仿宋")};
}

// The face is chosen by substring. A family containing 楷体 gives that face alone, and one
// containing 宋体 gives UMing with the named family as fallback. Anything else gets 仿宋.
QStringList BodyFamilies(const QString& family) {
    if (family.contains(QStringLiteral("楷体")))
        return {QStringLiteral("楷体")};
    if (family.contains(QStringLiteral("宋体")))
        return {QStringLiteral("AR PL UMing CN"), QStringLiteral("宋体")};
    return {QStringLiteral("仿宋")};
}

QFont MakeFont(const QStringList& families, double size) {
    QFont f;
    f.setFamilies(families);
    // The pixel size is rounded to a whole number of at least 1. It governs only the layout
    // measurements of Advance; PaintFont sets a fractional point size for drawing.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Metrics in points (a pixel of these fonts is a point).
double Advance(const QFont& f, const QString& text) {
    return QFontMetricsF(f).horizontalAdvance(text);
}

// The signature line texts: (date printed, not printed) per type.
struct SignatureTexts {
    // Up to two type names share one pair of texts; a nullptr marks an unused slot, which
    // SignatureLine skips.
    const char* types[2];
    const char* withDate;
    const char* withoutDate;
};
// The type name must match exactly. The trailing blanks are the room left for handwriting after
// each label.
const SignatureTexts kSignatures[] = {
    {{"谈话笔录", "违规询问笔录(旁证)"},
     "被询问人签名(指印):        时间:                ",
     "被询问人签名(指印):                            "},
    {{"违规调查笔录(矫正对象)", nullptr},
     "社区矫正对象签名(指印):    时间:                ",
     "社区矫正对象签名(指印):                        "},
    {{"训诫笔录", nullptr},
     "被训诫人签名(指印):        日期:                ",
     "被训诫人签名(指印):                            "},
    {{"奖励调查笔录(矫正对象)", nullptr},
     "被调查人签名(指印)         日期:                ",
     "被调查人签名(指印)                            "},
    {{"奖励询问笔录(旁证)", nullptr},
     "被询问人签名(指印):       日期:                ",
     "被询问人签名(指印):                           "},
    {{"调查评估笔录", nullptr},
     "被调查人签名(指印):       日期:                ",
     "被调查人签名(指印):                            "},
    {{"入矫宣告笔录", nullptr},
     "签名:                     日期:                ",
     "签名:                                          "},
};
constexpr const char* kOtherWithDate = "签名:                     日期:                ";
constexpr const char* kOtherWithoutDate = "签名:                                         ";

// Spreads the first page's rows evenly from the row just below the heading block down to
// kLastFirstRowY. E.g. with j = 6 and 18 rows, the 17 gaps share 724 - 6 * kRowPitch - 80 points.
// A single row keeps kRowPitch, which avoids dividing by zero.
double FirstRowsPitch(int headingRows, int rows) {
    if (rows <= 1)
        return g::kRowPitch;
    return (kFirstRowY - g::kRowPitch * headingRows - kLastFirstRowY) / (rows - 1);
}

// Divides 25 pitches among rows - 1 gaps, so the span from row 0 to the last row stays fixed. 26
// rows keep kRowPitch, and 32 rows shrink it to 25/31 of it. max(1, ...) guards a single row.
double ContinuationPitch(int rows) {
    // The last row lies where it lies at 10 mm, whatever the row count.
    return (g::kRowPitch * 25) / std::max(1, rows - 1);
}

// Holds the input by reference, so the input must outlive build(). m_gothic is the 16-size heading
// font that every label, plain-word and signature-line width is measured with.
class Builder {
public:
    explicit Builder(const PdfTranscriptInput& in)
        : m_in(in), m_gothic(MakeFont(GothicFamilies(), kHeadingSize)),
          m_bodyFamilies(BodyFamilies(in.bodyFamily)) {}

    PdfTranscriptLayout build() {
        PdfTranscriptLayout layout;
        layout.bodyFamilies = m_bodyFamilies;
        const QStringList heading = headingLines();
        // Row 0 of the text block lies j pitches below kFirstRowY. Heading line k sits at row 3 +
        // k, so with 2 heading lines the rows 3 and 4 are used, row 5 stays empty, and the body
        // starts at row 6.
        const int j = int(heading.size()) + 4;
        const int firstRows = FirstPageRows(j, m_in.lineDistance);
        // Row 0 of a continuation page carries no line, because continuation starts at i = 1, so
        // one row fewer holds text.
        const int perPage = ContinuationRows(m_in.lineDistance) - 1;
        // The same count PdfPageCount gives callers, so "共 n 页" matches the pages built here.
        const int pages = PdfPageCount(int(m_in.lines.size()), j, m_in.lineDistance);
        qsizetype next = 0;
        for (int n = 1; n <= pages; ++n) {
            PdfPage page;
            pageFrame(page, n, pages);
            if (n == 1) {
                firstPageTop(page, heading);
                // rows returns the index of the first line not yet placed, which the continuation
                // pages start from.
                next = rows(page, next, firstRows, kFirstRowY - g::kRowPitch * j,
                            FirstRowsPitch(j, firstRows));
            } else {
                continuation(page, next, perPage);
                // continuation returns nothing, so the index is advanced here, capped at the lines
                // that remain.
                next += std::min<qsizetype>(perPage, m_in.lines.size() - next);
            }
            // Pushed after the QR picture, so it is drawn over it; like every image, it is still
            // drawn beneath the rules and texts.
            overlay(page, n);
            layout.pages.push_back(std::move(page));
        }
        return layout;
    }

private:
    QStringList headingLines() const {
        if (m_in.headingTemplate.isEmpty())
            return {};
        // Stripping '\r' makes a CRLF template give the same lines as an LF one.
        QStringList lines = m_in.headingTemplate.split(u'\n');
        for (QString& l : lines)
            l.remove(u'\r');
        return lines;
    }

    void text(PdfPage& p, const QString& t, double x, double y, PdfFont font, double size) const {
        // Whitespace-only text is dropped, so empty values add nothing to the text layer; it is
        // left-aligned with no width and no fitting.
        if (!t.trimmed().isEmpty())
            p.texts.push_back({t, x, y, font, size, false, 0, false});
    }
    void centred(PdfPage& p, const QString& t, double x0, double x1, double y, PdfFont font,
                 double size, bool fit = false) const {
        if (!t.trimmed().isEmpty())
            p.texts.push_back({t, x0, y, font, size, true, x1 - x0, fit});
    }

    // Signature line, signing date, page number.
    void pageFrame(PdfPage& p, int n, int pages) const {
        // The signature line's baseline sits 16 mm above the page bottom.
        const double y = 16 * g::kPtPerMmY;
        const QString line = SignatureLine(m_in.typeName, m_in.dateFlag);
        text(p, line, g::kSignatureX, y, PdfFont::Gothic, 16);
        if (m_in.dateFlag == 0) {
            // The date sits behind "时间:"/"日期:", never on it.
            const double after = g::kSignatureX + Advance(m_gothic, line.trimmed()) + 4;
            // The date starts at least 90 mm right of the signature start. If the trimmed line is
            // longer, it starts 4 pt after the line's end instead.
            const double x = std::max(g::kSignatureX + 90 * g::kPtPerMmX, after);
            text(p, m_in.today.toString(QStringLiteral("yyyy/MM/dd")), x, y, PdfFont::Gothic, 16);
        }
        double x = 0, base = 0;
        // Position 0 puts the number at the top of the page. Positions 1 and 2 put it at the
        // bottom, at x 407 or at the text's left edge. Any other value draws neither a number nor
        // a check code, because the return comes before checkCode.
        switch (m_in.pageNumberPosition) {
        case 0:
            x = 399, base = 814;
            break;
        case 1:
            x = 407, base = 56;
            break;
        case 2:
            x = kTextX, base = 56;
            break;
        default:
            return;
        }
        // "第    页 共    页": the numbers centred on underlines in their blanks.
        const double blank = 2 * g::kBlank;
        // With x = 399, "第" sits at 399 and the first number box runs from 415 over two blanks.
        // "页" follows that box. "共" comes 16 pt plus half a blank later, and its number box starts
        // 16 pt after it.
        const double number1 = x + 16, page1 = number1 + blank;
        const double total = page1 + 16 + g::kHalfBlank, number2 = total + 16;
        text(p, QStringLiteral("第"), x, base, PdfFont::Gothic, 16);
        centred(p, QString::number(n), number1, number1 + blank, base, PdfFont::Gothic, 16);
        text(p, QStringLiteral("页"), page1, base, PdfFont::Gothic, 16);
        text(p, QStringLiteral("共"), total, base, PdfFont::Gothic, 16);
        centred(p, QString::number(pages), number2, number2 + blank, base, PdfFont::Gothic, 16);
        text(p, QStringLiteral("页"), number2 + blank, base, PdfFont::Gothic, 16);
        // Each number's underline lies 2 pt below the baseline and is 0.8 pt thick.
        p.rules.push_back({number1, base - 2, number1 + blank, 0.8});
        p.rules.push_back({number2, base - 2, number2 + blank, 0.8});
        checkCode(p, x, base);
    }

    // The page-number line leaves no room for the code beside it within the
    // page, so it goes under the number in a small size: below the top
    // number, or under the bottom one and clear of the signature line.
    void checkCode(PdfPage& p, double x, double base) const {
        if (m_in.checkCode.isEmpty())
            return;
        const double y = m_in.pageNumberPosition == 0 ? base - 14 : base - 26;
        text(p, QStringLiteral("校验码 ") + m_in.checkCode, x, y, PdfFont::Gothic, 9);
    }

    void firstPageTop(PdfPage& p, const QStringList& heading) const {
        // The unit name's baseline lies 24 pt below the title top. With fit set, a long name is
        // narrowed to the page width instead of running off it.
        centred(p, m_in.unitName, 0, g::kPageWidth, g::kPageHeight - g::kTitleTop - 24,
                PdfFont::Gothic, 24, true);
        // The type title's block starts 3 mm below the unit name's block, and its 32-size baseline
        // lies 32 pt lower still.
        const double typeTop = g::kPageHeight - g::kTitleTop - 28 - 3 * g::kPtPerMmY;
        centred(p, PdfTypeTitle(m_in.typeName), 0, g::kPageWidth, typeTop - 32, PdfFont::Gothic, 32,
                true);
        qrImage(p);
        // A 2-pt rule 65 mm below the page top separates the titles from the heading lines.
        p.rules.push_back({76, g::kPageHeight - 65 * g::kPtPerMmY, 530, 2});
        // countFlag 1 adds the "第 … 次询问" count at the right, 8 mm below the heading rule, with the
        // count centred on an underline from 442 to 476.
        if (m_in.countFlag == 1) {
            const double y = 688 - 8 * g::kPtPerMmY;
            text(p, QStringLiteral("第"), 425, y, PdfFont::Gothic, 16);
            centred(p, m_in.record.times, 442, 476, y, PdfFont::Gothic, 16, true);
            text(p, QStringLiteral("次询问"), 476, y, PdfFont::Gothic, 16);
            p.rules.push_back({442, y - 2, 476, 0.8});
        }
        for (qsizetype k = 0; k < heading.size(); ++k)
            headingRow(p, heading[k], kFirstRowY - g::kRowPitch * double(3 + k));
    }

    void qrImage(PdfPage& p) const {
        if (m_in.qrFlag != 1)
            return;
        const QString path = m_in.qrImagePath;
        // QImageReader reads only the header to get the size. An unreadable or zero-sized image is
        // skipped just like a missing file.
        const QSize size = QImageReader(path).size();
        if (!QFileInfo::exists(path) || size.isEmpty())
            return; // no QR image: the step is skipped
        // The height follows from the 30-mm width so the aspect is kept; the picture is drawn at
        // 0.6 opacity.
        const double w = 30 * g::kPtPerMmX, h = w * size.height() / size.width();
        // The picture lies 18 mm from the left edge, with its top 28 mm below the page top; y is
        // its bottom edge.
        p.images.push_back(
            {path, 18 * g::kPtPerMmX, g::kPageHeight - 28 * g::kPtPerMmY - h, w, h, 0.6});
    }

    // One template line: its labels where the template puts them (a GBK byte
    // is half a heading character wide), each value on an underline after its
    // label, and the other words of the line as they stand. A label moves left
    // (never onto what comes before it) when its value would not fit before
    // the next label or the right edge.
    void headingRow(PdfPage& p, const QString& line, double y) const {
        struct Item {
            QString text;  // the label with its colon, or other words
            QString value; // labels only
            bool label = false;
            double x = 0, width = 0, room = 0; // room: what the value needs
            double roomRegular = 0;            // ... in the regular size
        };
        std::vector<Item> items;
        // A GBK byte is half of the 16-size heading, so 8 pt; a label preceded by 6 GBK bytes
        // starts at 78 + 48 = 126.
        const double perByte = kHeadingSize / 2;
        auto xAt = [&](qsizetype pos) {
            return kTextX + perByte * GbkBytes(QStringView(line).left(pos));
        };
        // Each stretch of words between labels becomes one item, trimmed of blanks and placed at
        // its template position.
        auto addPlain = [&](qsizetype from, qsizetype to) {
            while (from < to && line[from].isSpace())
                ++from;
            while (to > from && line[to - 1].isSpace())
                --to;
            if (from < to) {
                const QString t = line.mid(from, to - from);
                items.push_back({t, {}, false, xAt(from), Advance(m_gothic, t), 0, 0});
            }
        };
        qsizetype plainFrom = 0;
        // At each position the labels are tried longest first. A match needs a ':' or '：' right
        // after it, and end < size makes sure that character exists.
        for (qsizetype i = 0; i < line.size();) {
            const QString* match = nullptr;
            for (const QString& label : HeadingLabels()) {
                const qsizetype end = i + label.size();
                if (end < line.size() && QStringView(line).mid(i, label.size()) == label &&
                    (line[end] == u':' || line[end] == u'：')) {
                    match = &label;
                    break;
                }
            }
            if (!match) {
                ++i;
                continue;
            }
            addPlain(plainFrom, i);
            // The item text includes the colon; scanning resumes just past it.
            const QString t = line.mid(i, match->size() + 1);
            const QString v = HeadingValue(*match, m_in.record);
            // The room a value needs is its width in the body font plus 6 pt, and never less than
            // 16 pt.
            auto need = [&](int size) {
                return std::max(16.0, Advance(MakeFont(m_bodyFamilies, size), v) + 6);
            };
            // room is measured at the small size and roomRegular at the body size, so the backward
            // pass can fall back to the smaller need.
            items.push_back(
                {t, v, true, xAt(i), Advance(m_gothic, t), need(smallSize()), need(m_in.bodySize)});
            i += match->size() + 1;
            plainFrom = i;
        }
        addPlain(plainFrom, line.size());

        // The forward pass pushes each item right so that it starts after the previous item, that
        // item's value room and 4 pt. earliest keeps this floor for the backward pass.
        std::vector<double> earliest(items.size(), kTextX);
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (k > 0)
                earliest[k] = items[k - 1].x + items[k - 1].width + items[k - 1].room + 4;
            items[k].x = std::max(items[k].x, earliest[k]);
        }
        double limit = g::kUnderlineRight;
        // The backward pass runs from the right edge. A label whose regular-size value overruns
        // the limit moves left so the value fits. E.g. with limit 500, width 40 and roomRegular
        // 100, it moves to 358 if earliest allows. Otherwise it uses the small-size room, but
        // never goes left of earliest. Each item then caps the one before it at x - 8.
        for (std::size_t k = items.size(); k-- > 0;) {
            Item& it = items[k];
            if (it.label && it.x + it.width + it.roomRegular > limit) {
                const double regular = limit - it.roomRegular - it.width - 2;
                it.x = regular >= earliest[k]
                           ? std::min(it.x, regular)
                           : std::max(earliest[k], limit - it.room - it.width - 2);
            }
            limit = it.x - 8;
        }
        for (std::size_t k = 0; k < items.size(); ++k) {
            const Item& it = items[k];
            text(p, it.text, it.x, y, PdfFont::Gothic, kHeadingSize);
            if (!it.label)
                continue;
            // The value's box runs from 2 pt after the label to 8 pt before the next item. It is
            // at least 16 pt wide and never ends past kUnderlineRight.
            const double boxStart = it.x + it.width + 2;
            const double boxEnd = k + 1 < items.size() ? items[k + 1].x - 8 : g::kUnderlineRight;
            value(p, it.value, boxStart,
                  std::min(g::kUnderlineRight, std::max(boxEnd, boxStart + 16)), y);
        }
    }

    // Three below the body size, but never under 1.
    int smallSize() const { return std::max(1, m_in.bodySize - 3); }

    // A value in the body font; too wide for its box, in the small size, and
    // still too wide, narrowed to the box.
    void value(PdfPage& p, const QString& v, double x0, double x1, double y) const {
        // The underline is drawn even for an empty value, so the blank stays on the form.
        p.rules.push_back({x0, y - 4, x1, 0.8});
        if (v.trimmed().isEmpty())
            return;
        // room leaves 2 pt on each side of the value inside its box.
        const double room = x1 - x0 - 4;
        double size = m_in.bodySize;
        if (Advance(MakeFont(m_bodyFamilies, size), v) > room)
            size = smallSize();
        // fit is set with width room, so if even the small size overflows, DrawWords narrows the
        // font to the box.
        p.texts.push_back({v, x0 + 2, y, PdfFont::Body, size, false, room, true});
    }

    // Up to `count` transcript lines from `from`, row by row; the next line.
    qsizetype rows(PdfPage& p, qsizetype from, int count, double top, double pitch) const {
        qsizetype i = 0;
        for (; i < count && from + i < m_in.lines.size(); ++i) {
            // Row i lies i pitches below `top`, and its rule lies 4 pt under the baseline, from
            // the text's left edge to kRuleRight.
            const double y = top - pitch * double(i);
            text(p, m_in.lines[from + i], kTextX, y, PdfFont::Body, m_in.bodySize);
            p.rules.push_back({kTextX, y - 4, kRuleRight, 1});
        }
        return from + i;
    }

    void continuation(PdfPage& p, qsizetype from, int perPage) const {
        const int rowCount = perPage + 1;
        const double pitch = ContinuationPitch(rowCount);
        // Two 2-pt rules frame the page, one at row 0 and one at the last row; transcript lines
        // fill rows 1 to rowCount - 1.
        p.rules.push_back({76, kContinuationY - 4, 530, 2});
        p.rules.push_back({76, kContinuationY - 4 - pitch * (rowCount - 1), 530, 2});
        for (int i = 1; i < rowCount && from < m_in.lines.size(); ++i, ++from) {
            const double y = kContinuationY - pitch * i;
            text(p, m_in.lines[from], kTextX + 2, y, PdfFont::Body, m_in.bodySize);
            p.rules.push_back({kTextX, y - 4, kRuleRight, 1});
        }
    }

    // A page image "<n>.jpg" covers the page.
    void overlay(PdfPage& p, int n) const {
        // n is the 1-based page number; PaintPage fits the picture whole into the page and centres
        // it, at full opacity.
        const QString path = QDir(m_in.pageImageDir).filePath(QStringLiteral("%1.jpg").arg(n));
        if (!m_in.pageImageDir.isEmpty() && QFileInfo::exists(path))
            p.images.push_back({path, 0, 0, g::kPageWidth, g::kPageHeight, 1});
    }

    const PdfTranscriptInput& m_in;
    QFont m_gothic;
    QStringList m_bodyFamilies;
};

// Draws `t` word by word: the blanks between words become space on the page
// and nothing in the text layer, which then holds exactly the visible words.
void DrawWords(QPainter& painter, const PdfText& t, const QFont& font) {
    QFont f = font;
    QString text = t.text;
    // Tabs become four spaces before any measuring, so the word positions below count them.
    text.replace(u'\t', QStringLiteral("    "));
    QFontMetricsF m(f, painter.device());
    // The width is measured on the trimmed text. When fitting is on and the text is too wide, the
    // point size shrinks in proportion: 300 pt of text in a 200-pt box gets 2/3 of the size.
    double width = m.horizontalAdvance(text.trimmed());
    if (t.fitToWidth && t.width > 0 && width > t.width) {
        f.setPointSizeF(f.pointSizeF() * t.width / width);
        m = QFontMetricsF(f, painter.device());
        width = m.horizontalAdvance(text.trimmed());
    }
    double x = t.x;
    // Centring uses the untrimmed width, so leading and trailing blanks shift the visible words.
    if (t.centred)
        x = t.x + (t.width - m.horizontalAdvance(text)) / 2;
    painter.setFont(f);
    const double y = g::kPageHeight - t.y;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        // Each word's x is the advance of the whole prefix before it, so the blanks become gaps of
        // the right size without being drawn.
        painter.drawText(QPointF(x + m.horizontalAdvance(text.left(i)), y), text.mid(i, end - i));
        i = end;
    }
}

// At 720 dpi a 16-size text gets point size 1.6, which the painter's scale of 10 brings back to 16
// points on paper.
QFont PaintFont(const PdfText& t, const QStringList& body, int dpi) {
    QFont f = MakeFont(t.font == PdfFont::Body ? body : GothicFamilies(), t.size);
    // The painter is scaled to points (dpi / 72 device pixels each): a point
    // size of size * 72 / dpi is `size` points on paper.
    f.setPointSizeF(t.size * 72.0 / std::max(1, dpi));
    return f;
}

void PaintPage(QPainter& painter, const PdfPage& page, const QStringList& body,
               QStringList& warnings) {
    // A picture that fails to load only adds a warning. The order images, rules, texts keeps rules
    // and words on top of every picture.
    for (const PdfImage& im : page.images) {
        QImage image(im.path);
        if (image.isNull()) {
            warnings << QStringLiteral("图片无法载入：") + im.path;
            continue;
        }
        painter.save();
        painter.setOpacity(im.opacity);
        // Fitted whole into its box, centred.
        const QSizeF fitted =
            QSizeF(image.size()).scaled(QSizeF(im.width, im.height), Qt::KeepAspectRatio);
        // The box's top edge is kPageHeight - y - height, since y is the bottom edge; the fitted
        // picture is then centred in the box both ways.
        const QRectF box(im.x + (im.width - fitted.width()) / 2,
                         g::kPageHeight - im.y - im.height + (im.height - fitted.height()) / 2,
                         fitted.width(), fitted.height());
        painter.drawImage(box, image);
        painter.restore();
    }
    for (const PdfRule& r : page.rules) {
        painter.setPen(QPen(Qt::black, r.lineWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(r.x0, g::kPageHeight - r.y), QPointF(r.x1, g::kPageHeight - r.y));
    }
    painter.setPen(Qt::black);
    // In reading order, so the text layer reads as the page does.
    std::vector<const PdfText*> texts;
    for (const PdfText& t : page.texts)
        texts.push_back(&t);
    // Higher y, nearer the page top, comes first, then left to right; the stable sort keeps texts
    // at the same position in the order they were added.
    std::stable_sort(texts.begin(), texts.end(), [](const PdfText* a, const PdfText* b) {
        return a->y != b->y ? a->y > b->y : a->x < b->x;
    });
    for (const PdfText* t : texts)
        DrawWords(painter, *t, PaintFont(*t, body, painter.device()->logicalDpiY()));
}

// A QPdfWriter on an A4 page without margins, in a temporary file.
struct PdfFile {
    QSaveFile file;
    explicit PdfFile(const QString& path) : file(path) {}
    bool open() { return file.open(QIODevice::WriteOnly); }
};

void SetUpWriter(QPdfWriter& writer, const QString& title) {
    writer.setResolution(kResolution);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(title);
    // The creator is set empty, so the file names no creator.
    writer.setCreator(QString());
}

// Carries only the message; every other field keeps PdfWriteResult's defaults.
PdfWriteResult Failed(const QString& message) {
    PdfWriteResult r;
    r.message = message;
    return r;
}

} // namespace

// Short names are spread out: a four-ideograph name, 8 GBK bytes, comes back with a space after
// each character, the last one included.
QString PdfTypeTitle(const QString& typeName) {
    if (GbkBytes(typeName) >= 9)
        return typeName;
    QString spaced;
    for (QChar c : typeName)
        spaced += QString(c) + u' ';
    return spaced;
}

// The first entry naming this type wins; dateFlag 0 picks the text with a date label.
QString SignatureLine(const QString& typeName, int dateFlag) {
    for (const SignatureTexts& s : kSignatures) {
        for (const char* type : s.types) {
            if (type && typeName == QString::fromUtf8(type))
                return QString::fromUtf8(dateFlag == 0 ? s.withDate : s.withoutDate);
        }
    }
    return QString::fromUtf8(dateFlag == 0 ? kOtherWithDate : kOtherWithoutDate);
}

// Rows left on page one beside the heading block. E.g. j = 6 with lineDistance 12 gives 24 - 6 - 2
// = 16. The result never goes below 0.
int FirstPageRows(int headingRows, int lineDistance) {
    const int extra = lineDistance == 8 ? 4 : lineDistance == 12 ? -2 : 0;
    return std::max(0, 24 - headingRows + extra);
}

int ContinuationRows(int lineDistance) {
    return lineDistance == 8 ? 32 : lineDistance == 12 ? 22 : 26;
}

// The lines after page one fill the other pages in a ceiling division. E.g. 18 first-page rows, 25
// per page and 60 lines give 1 + (42 + 24) / 25 = 3. Zero lines still make one page.
int PdfPageCount(int lineCount, int headingRows, int lineDistance) {
    const int first = FirstPageRows(headingRows, lineDistance);
    if (lineCount <= first)
        return 1;
    const int per = ContinuationRows(lineDistance) - 1;
    return 1 + (lineCount - first + per - 1) / per;
}

const QStringList& HeadingLabels() {
    // The list is built once, on the first call, and shared by every later caller.
    static const QStringList labels = [] {
        QStringList l;
        for (const char* s : {"时间",
                              "合议时间",
                              "宣告时间",
                              "出生日期",
                              "在场(监护)人",
                              "参加人",
                              "调查人",
                              "被调查人",
                              "谈话人",
                              "被谈话人",
                              "询问人",
                              "被询问人",
                              "曾用民",
                              "曾用名",
                              "绰号",
                              "年龄",
                              "民族",
                              "记录人",
                              "监护人姓名",
                              "宣告到场人",
                              "宣告记录人",
                              "宣告主持人",
                              "职务",
                              "社区矫正对象姓名",
                              "社区矫正对象",
                              "性别",
                              "文化程度",
                              "被询问人身份证",
                              "身份证号",
                              "身份证号码",
                              "训诫人",
                              "被训诫人",
                              "工作单位",
                              "单位",
                              "工作单位或就读学校",
                              "被询问人工作单位",
                              "地点",
                              "宣告地点",
                              "家庭住址",
                              "户籍所在地址",
                              "现住址",
                              "住址",
                              "监护",
                              "户籍地",
                              "居住地",
                              "联系方式",
                              "电话",
                              "罪名",
                              "刑期起止",
                              "服刑类型",
                              "缓刑",
                              "案由"})
            l << QString::fromUtf8(s);
        // A longer label is tried before a shorter one it contains.
        std::stable_sort(l.begin(), l.end(),
                         [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return l;
    }();
    return labels;
}

// An unparseable start comes back unchanged. An unparseable end leaves the text ending in "分至".
// The end's date is written only when it falls on another day than the start, and months, days,
// hours and minutes are padded to two digits.
QString InterviewTimeText(const QString& start, const QString& end) {
    const DateParts s = BreakUpDateTime(start), e = BreakUpDateTime(end);
    if (s.year < 0)
        return start;
    auto date = [](const DateParts& d) {
        return QStringLiteral("%1年%2月%3日")
            .arg(d.year, 4, 10, QChar(u'0'))
            .arg(d.month, 2, 10, QChar(u'0'))
            .arg(d.day, 2, 10, QChar(u'0'));
    };
    auto time = [](const DateParts& d) {
        return QStringLiteral("%1时%2")
            .arg(d.hour, 2, 10, QChar(u'0'))
            .arg(d.minute, 2, 10, QChar(u'0'));
    };
    QString out = date(s) + time(s) + QStringLiteral("分至");
    if (e.year >= 0) {
        if (e.year != s.year || e.month != s.month || e.day != s.day)
            out += date(e);
        out += time(e) + QStringLiteral("分");
    }
    return out;
}

QString HeadingValue(const QString& label, const TranscriptRecord& r) {
    // Labels match exactly. A label that nothing below names gives an empty value, so only its
    // underline is drawn.
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (label == QString::fromUtf8(n))
                return true;
        return false;
    };
    // Joins the two names with "、", and returns the other one alone when either is empty.
    auto both = [](const QString& a, const QString& b) {
        return b.isEmpty() ? a : a.isEmpty() ? b : a + QStringLiteral("、") + b;
    };
    if (is({"时间", "合议时间", "宣告时间"}))
        return InterviewTimeText(r.startTime, r.endTime);
    if (is({"出生日期"}))
        return r.birthday.isValid() ? QStringLiteral("%1/%2/%3")
                                          .arg(r.birthday.year())
                                          .arg(r.birthday.month(), 2, 10, QChar(u'0'))
                                          .arg(r.birthday.day(), 2, 10, QChar(u'0'))
                                    : QString();
    if (is({"调查人", "谈话人", "询问人", "训诫人", "宣告主持人"}))
        return both(r.askName1, r.askName2);
    if (is({"被调查人", "被谈话人", "被询问人", "被训诫人", "社区矫正对象姓名", "社区矫正对象"}))
        return r.name;
    if (is({"在场(监护)人", "参加人", "宣告到场人"}))
        return r.people;
    if (is({"记录人", "宣告记录人"}))
        return r.recordName;
    if (is({"曾用民", "曾用名"}))
        return r.formerName;
    if (is({"绰号"}))
        return r.nickname;
    if (is({"年龄"}))
        return r.age;
    if (is({"民族"}))
        return r.nation;
    if (is({"监护人姓名", "监护"}))
        return r.guardian;
    if (is({"职务"}))
        return r.job;
    if (is({"性别"}))
        return r.sex;
    if (is({"文化程度"}))
        return r.education;
    if (is({"被询问人身份证", "身份证号", "身份证号码"}))
        return r.idNumber;
    if (is({"工作单位", "单位", "工作单位或就读学校", "被询问人工作单位"}))
        return r.workUnit;
    if (is({"地点", "宣告地点"}))
        return r.place;
    // These address labels fall back to the household-register address when the current address is
    // empty.
    if (is({"家庭住址", "现住址", "住址", "居住地"}))
        return r.nowAddress.isEmpty() ? r.birthAddress : r.nowAddress;
    if (is({"户籍所在地址", "户籍地"}))
        return r.birthAddress;
    if (is({"联系方式", "电话"}))
        return r.telephone;
    if (is({"罪名"}))
        return r.charge;
    if (is({"刑期起止"}))
        return r.term;
    if (is({"服刑类型", "缓刑"}))
        return r.personType;
    if (is({"案由"}))
        return r.caseNumber;
    return {};
}

void PaintPdfPage(QPainter& painter, const PdfTranscriptLayout& layout, int index,
                  QStringList* warnings) {
    // With no warnings list, warnings go into a local list and are dropped; at() throws on an
    // index outside the layout.
    QStringList ignored;
    PaintPage(painter, layout.pages.at(std::size_t(index)), layout.bodyFamilies,
              warnings ? *warnings : ignored);
}

void UseProgramDirImages(PdfTranscriptInput& input, const QString& programDir) {
    // Both paths are fixed names under the program directory; the Builder skips each one when its
    // file is not there.
    input.qrImagePath = QDir(programDir).filePath(QStringLiteral("2wm.bmp"));
    input.pageImageDir = QDir(programDir).filePath(QStringLiteral("导出文档"));
}

PdfTranscriptLayout LayOutPdfTranscript(const PdfTranscriptInput& input) {
    return Builder(input).build();
}

PdfWriteResult CPdfTranscript::WriteTranscript(const QString& path,
                                               const PdfTranscriptInput& input) {
    // The PDF title is the type name, a space, then the person's name.
    return WriteLayout(path, LayOutPdfTranscript(input), input.typeName + u' ' + input.record.name);
}

PdfWriteResult CPdfTranscript::WriteLayout(const QString& path, const PdfTranscriptLayout& layout,
                                           const QString& title) {
    PdfFile out(path);
    if (!out.open())
        return Failed(QString::fromUtf8(kPdfCannotCreate));
    PdfWriteResult result;
    bool painted = false;
    {
        QPdfWriter writer(&out.file);
        SetUpWriter(writer, title);
        QPainter painter;
        if (painter.begin(&writer)) {
            // From here on every coordinate is in points, which is what the layout holds.
            painter.scale(kScale, kScale);
            painted = true;
            // The first failed newPage stops the loop and marks the write as failed.
            for (std::size_t i = 0; i < layout.pages.size() && painted; ++i) {
                if (i > 0)
                    painted = writer.newPage();
                if (painted)
                    PaintPdfPage(painter, layout, int(i), &result.warnings);
            }
            // A failed end() also counts as a failed write, since the PDF may be incomplete.
            painted = painter.end() && painted;
        }
    }
    // Cancelling leaves nothing at `path`; any earlier file there is kept.
    if (!painted || !out.file.commit()) {
        out.file.cancelWriting();
        return Failed(QString::fromUtf8(kPdfCannotCreate));
    }
    result.ok = true;
    return result;
}

QString CameraPictureDir(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("高拍仪/图片"));
}

namespace {
// Every file below `dir`, depth first, each folder's entries by name.
void CollectFiles(const QString& dir, QStringList& out) {
    // Files and folders are sorted together by name, and each folder is walked when it is met.
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isDir())
            CollectFiles(e.filePath(), out);
        else
            out << e.filePath();
    }
}
} // namespace

// Returns -1 when no picture is found or none loads, 0 when the PDF cannot be written, and 1 on
// success. Each loadable picture gets its own A4 page, fitted whole and centred. Files that fail
// to load only add a warning and are left on disk.
int CPdfTranscript::WriteCameraPictures(const QString& path, const QString& pictureDir,
                                        PdfWriteResult* result) {
    PdfWriteResult local;
    PdfWriteResult& r = result ? *result : local;
    QStringList files;
    CollectFiles(pictureDir, files);
    if (files.isEmpty()) {
        r = Failed(QString::fromUtf8(kNoCameraPictures));
        return -1;
    }
    PdfFile out(path);
    if (!out.open()) {
        r = Failed(QString::fromUtf8(kPdfCannotCreate));
        return 0;
    }
    QStringList placed;
    bool painted = false;
    {
        QPdfWriter writer(&out.file);
        SetUpWriter(writer, QString());
        QPainter painter;
        if (painter.begin(&writer)) {
            painter.scale(kScale, kScale);
            painted = true;
            for (const QString& file : files) {
                const QImage image(file);
                if (image.isNull()) {
                    r.warnings << QStringLiteral("图片无法载入：") + file;
                    continue;
                }
                // A new page is started only before the second placed picture onward, so
                // unreadable files never leave blank pages.
                if (!placed.isEmpty() && !(painted = writer.newPage()))
                    break;
                const QSizeF fitted =
                    QSizeF(image.size())
                        .scaled(QSizeF(g::kPageWidth, g::kPageHeight), Qt::KeepAspectRatio);
                painter.drawImage(QRectF((g::kPageWidth - fitted.width()) / 2,
                                         (g::kPageHeight - fitted.height()) / 2, fitted.width(),
                                         fitted.height()),
                                  image);
                placed << file;
            }
            painted = painter.end() && painted;
        }
    }
    // An empty placed list means every file failed to load, so this is reported as "no pictures"
    // (-1) rather than a write failure.
    if (!painted || placed.isEmpty() || !out.file.commit()) {
        out.file.cancelWriting();
        r.ok = false;
        r.message = placed.isEmpty() ? QString::fromUtf8(kNoCameraPictures)
                                     : QString::fromUtf8(kPdfCannotCreate);
        return placed.isEmpty() ? -1 : 0;
    }
    // The pictures are consumed only once the PDF holding them is safely written.
    for (const QString& file : placed)
        QFile::remove(file);
    r.ok = true;
    return 1;
}
