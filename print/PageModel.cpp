/*
 * Builds the printed inquiry form's layout from a PrintDocument. LayOutFrame fills the
 * document-wide parts: title, heading rows, pictures, and, in one counting pass, the page count
 * and each page's first transcript line. LayOutPage then fills one page's body rows, footer,
 * pictures and page number from that start alone, and LayOutDocument runs it over every page. The
 * body is a single flow, notice paragraph rows first and then the printed transcript lines.
 * flowStart maps a page to its place in that flow, so both passes must skip the same lines,
 * through printsLine.
 */
#include "print/PageModel.h"

#include "print/PrintLines.h"

#include <QDateTime>

#include <algorithm>

namespace pg = page_geometry;

namespace {

// Half the width of a 12-pt full-width character, in millimetres.
constexpr double kHalfEm12 = 12.0 * 25.4 / 72.0 / 2.0;

double labelWidth(const QString& text, int points = 12) {
    return GbkBytes(text) * kHalfEm12 * points / 12.0;
}

// An empty value is shown as "/", so its underline is never bare.
QString orSlash(const QString& v) {
    return v.isEmpty() ? QStringLiteral("/") : v;
}

// Lays the labels and values of one heading row from left to right.
class RowBuilder {
public:
    // m_x is the running left edge in millimetres: each item starts there and pushes it right by
    // its width.
    explicit RowBuilder(int row) { m_row.row = row; }
    RowBuilder& label(const QString& text) {
        m_row.items.push_back({text, false, m_x, m_x + labelWidth(text), 12});
        m_x += labelWidth(text);
        return *this;
    }
    RowBuilder& value(const QString& text, double width, int points = 12) {
        m_row.items.push_back({orSlash(text), true, m_x, m_x + width, points});
        m_x += width;
        return *this;
    }
    // The last value of a row: its underline ends at the right margin.
    RowBuilder& valueToEnd(const QString& text, int points = 12) {
        // Clamped to zero when the row already reaches past the text width.
        return value(text, std::max(0.0, pg::kTextWidth - m_x), points);
    }
    RowBuilder& gap(double mm) {
        m_x += mm;
        return *this;
    }
    // Moves the row out; the builder is not used afterwards.
    HeadingRow take() { return std::move(m_row); }

private:
    HeadingRow m_row;
    double m_x = 0;
};

QString num2(int v) {
    // Zero-padded to two digits; -1 parts of an unreadable date print as "-1".
    return QString::asprintf("%02d", v);
}

// Heading row 3: the start and end each get five value and label pairs, the year 13 mm wide and
// the others 8 mm. "分至" joins the two.
HeadingRow timeRow(const PrintParticulars& p) {
    const DateParts s = BreakUpDateTime(p.start), e = BreakUpDateTime(p.end);
    RowBuilder b(3);
    b.label(QStringLiteral("询问时间:"));
    auto date = [&](const DateParts& d, const QString& last) {
        b.value(QString::number(d.year), 13).label(QStringLiteral("年"));
        b.value(num2(d.month), 8).label(QStringLiteral("月"));
        b.value(num2(d.day), 8).label(QStringLiteral("日"));
        b.value(num2(d.hour), 8).label(QStringLiteral("时"));
        b.value(num2(d.minute), 8).label(last);
    };
    date(s, QStringLiteral("分至"));
    date(e, QStringLiteral("分"));
    return b.take();
}

int addressPoints(const QString& address) {
    const int bytes = GbkBytes(address);
    // Up to 30 bytes fit at 12 pt, 31 to 36 at 10 pt, and anything longer at 8 pt.
    return bytes <= 30 ? 12 : bytes <= 36 ? 10 : 8;
}

std::vector<HeadingRow> headingRows(const PrintParticulars& p) {
    std::vector<HeadingRow> rows;
    rows.push_back(timeRow(p));
    rows.push_back(RowBuilder(4).label(QStringLiteral("询问地点:")).valueToEnd(p.place).take());
    rows.push_back(RowBuilder(5)
                       .label(QStringLiteral("询问人:"))
                       .value(p.officer1, 40)
                       .label(QStringLiteral("、"))
                       .value(p.officer2, 40)
                       .gap(4)
                       .label(QStringLiteral("记录人:"))
                       .valueToEnd(p.recorder)
                       .take());
    rows.push_back(RowBuilder(6)
                       .label(QStringLiteral("被询问人:"))
                       .value(p.name, 36)
                       .gap(2)
                       .label(QStringLiteral("性别:"))
                       .value(p.sex, 17)
                       .gap(2)
                       .label(QStringLiteral("年龄:"))
                       .value(p.age, 17)
                       .gap(2)
                       .label(QStringLiteral("民族:"))
                       .valueToEnd(p.nation)
                       .take());
    rows.push_back(RowBuilder(7)
                       .label(QStringLiteral("证件类型及号码:"))
                       .valueToEnd(QStringLiteral("居民身份证") + p.idNumber, 10)
                       .take());
    rows.push_back(RowBuilder(8)
                       .label(QStringLiteral("住址:"))
                       .valueToEnd(p.homeAddress, addressPoints(p.homeAddress))
                       .take());
    rows.push_back(RowBuilder(9)
                       .label(QStringLiteral("经营地址:"))
                       .value(p.businessAddress, 72)
                       .gap(3)
                       .label(QStringLiteral("联系电话:"))
                       .valueToEnd(p.telephone)
                       .take());
    return rows;
}

QString stripBreak(QString line) {
    // Removes any trailing mix of CR and LF.
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

// A paragraph line whose start is (part of) the bold lead-in.
RowText paragraphRow(const QString& line, const QString& leadIn) {
    // Leading spaces are skipped, then the longest prefix of leadIn is matched, so a line ending
    // mid-lead-in bolds only the part it holds. With no match, the whole line, its spaces
    // included, is regular text.
    RowText t;
    const QString text = stripBreak(line);
    qsizetype at = 0;
    while (at < text.size() && text[at] == u' ')
        ++at;
    qsizetype n = 0;
    while (n < leadIn.size() && at + n < text.size() && text[at + n] == leadIn[n])
        ++n;
    t.before = text.left(at);
    t.bold = text.mid(at, n);
    t.after = text.mid(at + n);
    if (t.bold.isEmpty()) {
        t.after = text;
        t.before.clear();
    }
    return t;
}

struct FlowRow {
    BodyRow::Kind kind;
    RowText text;
};

// The notice paragraphs, the rows every first page opens with.
std::vector<FlowRow> noticeRows(const PrintDocument& doc) {
    std::vector<FlowRow> flow;
    const PrintParticulars& p = doc.particulars;
    const QString leads[2] = {QStringLiteral("执法人员表明身份、出示证件及被询问人确认的记录："),
                              QStringLiteral("告知陈述（申辩）和申请回避的权利：")};
    const QString texts[2] = {NoticeIdentity(p, doc.blankForm), NoticeRights()};
    for (int k = 0; k < 2; ++k) {
        // The same font, boldness, indent and size that NoticeLines uses.
        const QStringList lines =
            BreakLines(texts[k], {QStringLiteral("宋体"), true, doc.format.indent, 12});
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Only a paragraph's first line is checked for the lead-in; the lines after it are
            // wholly regular.
            RowText t =
                i == 0 ? paragraphRow(lines[i], leads[k]) : RowText{{}, {}, stripBreak(lines[i])};
            flow.push_back({BodyRow::Paragraph, t});
        }
    }
    return flow;
}

// The cleaning of CleanLines, without a copy of the list.
bool printsLine(const QString& line, bool blankForm) {
    // Must keep the same rule as CleanLines, or the counted flow would differ from the laid-out
    // one.
    return blankForm || !(line.isEmpty() || line == u"\r");
}

// Position of a page's first row in the flow of notice rows and lines.
int flowStart(int pageNumber) {
    // The first page has 24 - 10 = 14 body slots and later pages 23 each: page 1 starts at 0, page
    // 2 at 14, page 3 at 37.
    const int firstSlots = pg::kFirstFooterRow - pg::kFirstBodyRow;
    return pageNumber == 1 ? 0 : firstSlots + (pageNumber - 2) * pg::kOtherBodyRows;
}

std::vector<FooterRow> footerRows(int first) {
    // Underline column ranges [from, to) for the year, month and day blanks shared by the three
    // signing rows.
    const std::pair<int, int> year{49, 57}, month{59, 63}, day{65, 69};
    return {
        {first, QStringLiteral("以上笔录经被询问人核对无误。"), {}},
        {first + 1,
         QStringLiteral("被询问人（签名）：                                       年    月    日 "),
         {{18, 47}, year, month, day}},
        {first + 2,
         QStringLiteral("询 问 人（签名）：           执法证号:                   年    月    日 "),
         {{18, 28}, {38, 48}, year, month, day}},
        {first + 3,
         QStringLiteral("                             执法证号:                   年    月    日 "),
         {{38, 48}, year, month, day}},
    };
}

// The signature pictures of one page: the signature and the fingerprint in
// the interviewee's signature gap (footer row 2, columns 18 to 47), the
// closing-statement signature on the last page in the rows left free after
// the last line (up to three), or beside the footer's first row when the
// text fills the page.
std::vector<PlacedPicture> placedPictures(const SignaturePictures& pictures, const PageLayout& page,
                                          bool lastPage, int footerRow) {
    std::vector<PlacedPicture> placed;
    // The interviewee's signing row is the footer's second row.
    const double signRow = footerRow + 1;
    if (!pictures.signature.isNull())
        placed.push_back({PlacedPicture::Signature, signRow, 1, 18, 40, false});
    if (!pictures.fingerprint.isNull())
        placed.push_back({PlacedPicture::Fingerprint, signRow, 1, 40, 47, false});
    if (pictures.closing.isNull() || !lastPage)
        return placed;
    int firstFree = footerRow;
    // Walks back over the trailing Empty rows, so firstFree ends as the first of them. If the last
    // text sits in row 19 on the first page, firstFree is 20, free is 24 - 20 = 4, and the closing
    // picture gets rows 20 to 22.
    for (auto row = page.body.rbegin(); row != page.body.rend() && row->kind == BodyRow::Empty;
         ++row)
        firstFree = row->row;
    const int free = footerRow - firstFree;
    if (free > 0)
        placed.push_back({PlacedPicture::Closing, double(firstFree), double(std::min(3, free)), 0,
                          pg::kFooterColumns, true});
    else
        placed.push_back(
            {PlacedPicture::Closing, double(footerRow), 1, 30, pg::kFooterColumns, true});
    return placed;
}

} // namespace

DateParts BreakUpDateTime(const QString& text) {
    auto part = [&](int pos, int len) { return text.mid(pos, len).toInt(); };
    // Fixed positions for "yyyy/mm/dd hh:mi:ss". toInt gives 0 for a missing part, so absent
    // seconds read as 0.
    DateParts d{part(0, 4), part(5, 2), part(8, 2), part(11, 2), part(14, 2), part(17, 2)};
    const QDate date(d.year, d.month, d.day);
    const QTime time(d.hour, d.minute, d.second);
    // An out-of-range part or a year before 1900 returns the default, all -1.
    if (d.year < 1900 || !date.isValid() || !time.isValid())
        return DateParts{};
    return d;
}

QString NoticeIdentity(const PrintParticulars& p, bool blankForm) {
    // Wide enough for an eleven-digit number written by hand.
    auto cert = [blankForm](const QString& c) {
        // Only in a blank form does a missing certificate become 12 underscores; otherwise it
        // stays empty.
        return blankForm && c.isEmpty() ? QString(12, u'_') : c;
    };
    return QStringLiteral("执法人员表明身份、出示证件及被询问人确认的记录： 我们是") + p.unitName +
           QStringLiteral("的行政执法人员，这是我们的执法证件（向当事人出示证件，执法证号分别是") +
           cert(p.officer1Cert) + QStringLiteral("、") + cert(p.officer2Cert) +
           QStringLiteral(")。\n");
}

QString NoticeRights() {
    return QStringLiteral(
        "告知陈述（申辩）和申请回避的权利：根据《烟草专卖行政处罚程序规定》第二十三条、第三十八条第"
        "二款的规定，你应当如实回答询问，不得提供伪证或者隐匿证据，否则将承担相应的法律责任，同时你"
        "依法享有陈述权、申辩权和申请办案人员回避的权利。请问你是否清楚？是否申请回避？\n");
}

QStringList NoticeLines(const PrintParticulars& p, int indentCode, bool blankForm) {
    LineBreakOptions o{QStringLiteral("宋体"), true, indentCode, 12};
    return BreakLines(NoticeIdentity(p, blankForm), o) + BreakLines(NoticeRights(), o);
}

QString CheckCodeText(const QString& code) {
    // The leading blank separates the code from the page number.
    return code.isEmpty() ? QString() : QStringLiteral(" 校验码 ") + code;
}

QString SpacedTypeName(const QString& type) {
    // Text of 11 bytes or more is kept as it is; "询问笔录" (8 bytes) becomes "询 问 笔 录".
    if (GbkBytes(type) >= 11)
        return type;
    QString out;
    for (qsizetype i = 0; i < type.size(); ++i) {
        if (i)
            out += u' ';
        out += type[i];
    }
    return out;
}

RowText SplitSpeakerLabel(const QString& line) {
    const QString text = stripBreak(line);
    // Most lines hold no label: one search decides, without allocating.
    if (!QStringView(text).contains(u"询问人"))
        return {{}, {}, text};
    struct Label {
        QStringView find;
        QStringView shown;
    };
    static constexpr Label labels[] = {{u"被询问人：", u"被询问人："},
                                       {u"被询问人:", u"被询问人："},
                                       {u"询问人：", u"询问人："},
                                       {u"询问人:", u"询问人："}};
    // Group 0 (被询问人) is tried first because "询问人：" also matches inside "被询问人：". Within a group the
    // earliest position wins, and the colon is shown full-width: "被询问人:好" gives bold "被询问人：" and
    // then "好".
    for (int group = 0; group < 2; ++group) {
        qsizetype best = -1;
        const Label* hit = nullptr;
        for (int k = group * 2; k < group * 2 + 2; ++k) {
            const qsizetype at = QStringView(text).indexOf(labels[k].find);
            if (at >= 0 && (best < 0 || at < best)) {
                best = at;
                hit = &labels[k];
            }
        }
        if (hit)
            return {text.left(best), hit->shown.toString(), text.mid(best + hit->find.size())};
    }
    return {{}, {}, text};
}

QStringList CleanLines(const QStringList& lines, bool blankForm) {
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines) {
        if (!blankForm && (line.isEmpty() || line == QStringLiteral("\r")))
            continue;
        out.push_back(stripBreak(line));
    }
    return out;
}

DocumentLayout LayOutFrame(const PrintDocument& doc) {
    DocumentLayout layout;
    const PrintParticulars& p = doc.particulars;
    layout.unitName = p.unitName;
    layout.typeTitle = SpacedTypeName(p.typeName);
    layout.heading = headingRows(p);
    layout.blankForm = doc.blankForm;
    layout.checkCode = doc.checkCode;
    // Pictures go only on a filled-in form.
    if (!doc.blankForm)
        layout.pictures = doc.pictures;
    // A form for handwriting leaves its values open: a "/" or a "-1" date
    // would leave no room to write the real value.
    if (doc.blankForm)
        for (HeadingRow& row : layout.heading)
            for (HeadingItem& item : row.items)
                if (item.value)
                    item.text.clear();

    // One counting pass finds the page count and where each page's lines
    // start, so a page's rows can be laid out on their own.
    const int notices = int(noticeRows(doc).size());
    std::vector<qsizetype> starts{0};
    qsizetype kept = 0;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        if (!printsLine(doc.lines[i], doc.blankForm))
            continue;
        // While the flow index of this kept line (notices + kept) reaches the next page's start,
        // line i opens that page. The loop form lets a single line open several pages when the
        // notices fill pages of their own. With 5 notice rows, the 10th kept line is at flow 14 =
        // flowStart(2).
        while (notices + kept >= flowStart(int(starts.size()) + 1))
            starts.push_back(i);
        ++kept;
    }
    const int firstSlots = pg::kFirstFooterRow - pg::kFirstBodyRow;
    const int rest = std::max(0, notices + int(kept) - firstSlots);
    // Rows past the first page, divided by 23 and rounded up: 5 notices and 40 lines give rest 31
    // and 3 pages.
    int pageCount = 1 + (rest + pg::kOtherBodyRows - 1) / pg::kOtherBodyRows;
    if (doc.blankForm)
        pageCount = std::max(pageCount, std::max(1, doc.blankPages));

    layout.pages.resize(std::size_t(pageCount));
    for (int n = 1; n <= pageCount; ++n) {
        PageLayout& page = layout.pages[std::size_t(n - 1)];
        page.number = n;
        page.rowCount = n == 1 ? pg::kFirstPageRows : pg::kOtherPageRows;
        // Pages with no counted start, such as a blank form's extra pages, begin past the end and
        // get empty bodies.
        page.firstLine =
            std::size_t(n - 1) < starts.size() ? starts[std::size_t(n - 1)] : doc.lines.size();
        page.opensWithNotice = flowStart(n) < notices;
    }
    return layout;
}

void LayOutPage(const PrintDocument& doc, int pageCount, PageLayout& page) {
    const int n = page.number;
    const bool first = n == 1;
    // Only continuation pages carry a mark: the last one "（尾页）", the others "（续页）".
    if (!first)
        page.mark = n == pageCount ? QStringLiteral("（尾页）") : QStringLiteral("（续页）");
    // The first page's body takes rows 10 to 23; later pages take rows 0 to 22. The footer begins
    // at `to`.
    const int from = first ? pg::kFirstBodyRow : 0;
    const int to = first ? pg::kFirstFooterRow : pg::kOtherBodyRows;
    int flow = flowStart(n);
    std::vector<FlowRow> notices;
    // flow is an absolute flow index, so the full notice list is built and indexed by it.
    if (page.opensWithNotice)
        notices = noticeRows(doc);
    qsizetype line = page.firstLine;
    page.body.clear();
    page.body.reserve(std::size_t(to - from));
    // Every slot gets a row, Empty once the lines run out, so placedPictures can find the trailing
    // free rows.
    for (int r = from; r < to; ++r, ++flow) {
        BodyRow row;
        row.row = r;
        if (flow < int(notices.size())) {
            row.kind = BodyRow::Paragraph;
            row.text = notices[std::size_t(flow)].text;
        } else {
            // Skips the lines the counting pass did not count.
            while (line < doc.lines.size() && !printsLine(doc.lines[line], doc.blankForm))
                ++line;
            if (line < doc.lines.size()) {
                row.kind = BodyRow::Text;
                row.text = SplitSpeakerLabel(doc.lines[line++]);
            }
        }
        page.body.push_back(std::move(row));
    }
    page.footer = footerRows(to);
    // The page number sits right after the four footer rows.
    page.pageNumberRow = to + 4;
    page.pictures.clear();
    if (!doc.blankForm)
        page.pictures = placedPictures(doc.pictures, page, n == pageCount, to);
    page.pageNumber = first ? QStringLiteral("第 1 页 共 %1 页 ").arg(pageCount)
                            : QStringLiteral("第 %1 页 共 %2 页 ").arg(n).arg(pageCount);
    // The check-code text is appended to every page's number and is empty without a code.
    page.pageNumber += CheckCodeText(doc.checkCode);
}

DocumentLayout LayOutDocument(const PrintDocument& doc) {
    DocumentLayout layout = LayOutFrame(doc);
    // The page count is passed so that each page's mark and number know which page is last.
    for (PageLayout& page : layout.pages)
        LayOutPage(doc, int(layout.pages.size()), page);
    return layout;
}
