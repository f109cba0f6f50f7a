#include "print/DocxExport.h"

#include "print/PrintLines.h"

#include <QFont>
#include <QFontMetricsF>
#include <QSaveFile>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pg = page_geometry;

namespace {

// Twentieths of a point per millimetre.
constexpr double kTwipsPerMm = 1440.0 / 25.4;
int twips(double mm) {
    return int(std::lround(mm * kTwipsPerMm));
}

// The document keeps the top margin 10 mm smaller than the printed page and
// gives that band to the page mark (empty on the first page), so the mark of
// a continuation page lies where the printed page has it.
constexpr double kMarkBand = 10;
constexpr double kDocTop = pg::kTop - kMarkBand;
constexpr double kDocBottom = 15; // the page-number row must fit in the body
constexpr double kLeft = 26, kRight = 22;
// Share of its box a line may fill before it is squeezed: word processors
// measure a little differently, and a line that wraps would add a row.
constexpr double kFill = 0.97;

QString esc(const QString& s) {
    return s.toHtmlEscaped();
}

struct RunStyle {
    QString family = QStringLiteral("宋体");
    int points = 12;
    bool bold = false;
    bool underline = false;
    int scale = 100; // horizontal character scale, percent
};

// The width of `text` as the pages draw it, in millimetres.
double naturalWidth(const QString& text, const RunStyle& st) {
    if (text.isEmpty())
        return 0;
    // Measured at ten times the size, so that rounding to pixels is negligible.
    QFont font(st.family);
    font.setPointSizeF(st.points * 10.0);
    font.setBold(st.bold);
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF m(font);
    return m.horizontalAdvance(text) / 10.0 * 25.4 / m.fontDpi();
}

// The character scale that fits `width` into `box` millimetres.
int scaleToFit(double width, double box) {
    if (width <= box * kFill || width <= 0)
        return 100;
    return std::max(1, int(std::floor(100.0 * box * kFill / width)));
}

// Run properties in the order the WordprocessingML schema gives them.
QString run(const QString& text, const RunStyle& st) {
    QString x = QStringLiteral("<w:r><w:rPr><w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" "
                               "w:eastAsia=\"%1\" w:cs=\"%1\"/>")
                    .arg(esc(st.family));
    if (st.bold)
        x += QStringLiteral("<w:b/><w:bCs/>");
    if (st.scale != 100)
        x += QStringLiteral("<w:w w:val=\"%1\"/>").arg(st.scale);
    x += QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(st.points * 2);
    if (st.underline)
        x += QStringLiteral("<w:u w:val=\"single\"/>");
    x += QStringLiteral("</w:rPr>");
    // Tabs inside the text become tab elements (positions in a row).
    const QStringList parts = text.split(u'\t');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i)
            x += QStringLiteral("<w:tab/>");
        if (!parts[i].isEmpty())
            x += QStringLiteral("<w:t xml:space=\"preserve\">%1</w:t>").arg(esc(parts[i]));
    }
    return x + QStringLiteral("</w:r>");
}

// A paragraph of one table row: no spacing, no automatic blanks between
// Chinese and Latin text (the pages have none), no wrapping at the right.
QString para(const QString& runs, const QString& align = QStringLiteral("left"),
             const QString& tabs = QString()) {
    QString x = QStringLiteral("<w:p><w:pPr><w:widowControl w:val=\"0\"/>");
    if (!tabs.isEmpty())
        x += QStringLiteral("<w:tabs>") + tabs + QStringLiteral("</w:tabs>");
    x += QStringLiteral("<w:autoSpaceDE w:val=\"0\"/><w:autoSpaceDN w:val=\"0\"/>"
                        "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" "
                        "w:lineRule=\"auto\"/><w:ind w:left=\"0\" w:right=\"0\"/>"
                        "<w:jc w:val=\"%1\"/></w:pPr>")
             .arg(align);
    return x + runs + QStringLiteral("</w:p>");
}

QString tab(const char* kind, double mm) {
    return QStringLiteral("<w:tab w:val=\"%1\" w:pos=\"%2\"/>")
        .arg(QLatin1String(kind))
        .arg(twips(mm));
}

// One row of a page: a table row of exactly its printed height, which
// neither grows nor splits, with the ruled line as the cell's bottom border.
QString row(const QString& paragraph, double heightMm, int ruleSize = 0) {
    QString x = QStringLiteral("<w:tr><w:trPr><w:cantSplit/><w:trHeight w:val=\"%1\" "
                               "w:hRule=\"exact\"/></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"%2\" "
                               "w:type=\"dxa\"/>")
                    .arg(twips(heightMm))
                    .arg(twips(pg::kTextWidth));
    if (ruleSize)
        x += QStringLiteral("<w:tcBorders><w:bottom w:val=\"single\" w:sz=\"%1\" w:space=\"0\" "
                            "w:color=\"000000\"/></w:tcBorders>")
                 .arg(ruleSize);
    x += QStringLiteral("<w:noWrap/><w:vAlign w:val=\"center\"/></w:tcPr>");
    return x + paragraph + QStringLiteral("</w:tc></w:tr>");
}

double rowMm(const PageLayout& page) {
    return (pg::kHeight - pg::kTop - pg::kBottom) / page.rowCount;
}

// A line centred or aligned in the full width, squeezed when too wide.
QString wideRow(const QString& text, RunStyle st, double height, const QString& align) {
    st.scale = scaleToFit(naturalWidth(text, st), pg::kTextWidth);
    return row(para(text.isEmpty() ? QString() : run(text, st), align), height);
}

// A heading row: labels at their positions, values centred on underlined
// stretches that end where the next label begins.
QString headingRow(const HeadingRow& hr, double height) {
    QString tabs, runs;
    double at = 0; // where the text stands, as far as known
    for (const HeadingItem& item : hr.items) {
        RunStyle st;
        if (!item.value) {
            if (item.x0 > at + 0.1) {
                tabs += tab("left", item.x0);
                runs += run(QStringLiteral("\t"), {});
            }
            st.scale = scaleToFit(naturalWidth(item.text, st), item.x1 - item.x0 + 1);
            runs += run(item.text, st);
            at = item.x1;
            continue;
        }
        tabs += tab("center", (item.x0 + item.x1) / 2);
        tabs += tab("left", item.x1);
        st.underline = true;
        st.points = item.points;
        st.scale = scaleToFit(naturalWidth(item.text, st), item.x1 - item.x0 - 1);
        runs += run(QStringLiteral("\t") + item.text + QStringLiteral("\t"), st);
        at = item.x1;
    }
    return row(para(runs, QStringLiteral("left"), tabs), height);
}

// A footer row: its runs of text on the grid of half-width columns, and the
// signature and date gaps as underlined stretches, as the pages draw them.
QString footerRow(const FooterRow& fr, double height) {
    constexpr double kColumn = 12.0 * 25.4 / 72.0 / 2.0; // mm
    struct Piece {
        int from, to;
        QString text; // empty: an underline
    };
    std::vector<Piece> pieces;
    int col = 0;
    for (qsizetype i = 0; i < fr.text.size();) {
        if (fr.text[i] == u' ') {
            ++col;
            ++i;
            continue;
        }
        qsizetype j = i;
        int cols = 0;
        while (j < fr.text.size() && fr.text[j] != u' ')
            cols += fr.text[j++].unicode() < 0x80 ? 1 : 2;
        pieces.push_back({col, col + cols, fr.text.mid(i, j - i)});
        col += cols;
        i = j;
    }
    for (auto [from, to] : fr.underlines)
        pieces.push_back({from, to, {}});
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.from < b.from; });
    QString tabs, runs;
    int at = 0; // the column the text has reached
    for (const Piece& piece : pieces) {
        // A tab to the stop the text already stands on would jump to the next.
        if (piece.from > at) {
            tabs += tab("left", piece.from * kColumn);
            runs += run(QStringLiteral("\t"), {});
        }
        if (piece.text.isEmpty()) {
            tabs += tab("left", piece.to * kColumn);
            runs += run(QStringLiteral("\t"), {QStringLiteral("宋体"), 12, false, true});
        } else {
            runs += run(piece.text, {});
        }
        at = piece.to;
    }
    return row(para(runs, QStringLiteral("left"), tabs), height);
}

QString bodyRow(const BodyRow& br, double height, bool blankForm) {
    const RunStyle regular;
    RunStyle bold;
    bold.bold = true;
    const double width = naturalWidth(br.text.before, regular) + naturalWidth(br.text.bold, bold) +
                         naturalWidth(br.text.after, regular);
    const int scale = scaleToFit(width, pg::kTextWidth);
    QString runs;
    for (const auto& [text, style] :
         {std::pair{br.text.before, regular}, std::pair{br.text.bold, bold},
          std::pair{br.text.after, regular}}) {
        if (text.isEmpty())
            continue;
        RunStyle st = style;
        st.scale = scale;
        runs += run(text, st);
    }
    return row(para(runs), height, blankForm ? 4 : 12);
}

// The table of one page: every row of the printed page at its height, so
// the page holds exactly what the preview shows.
QString pageTable(const DocumentLayout& layout, const PageLayout& page, int count) {
    const double h = rowMm(page);
    QString x =
        QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"%1\" w:type=\"dxa\"/><w:tblLayout "
                       "w:type=\"fixed\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left "
                       "w:w=\"0\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right "
                       "w:w=\"0\" w:type=\"dxa\"/></w:tblCellMar><w:tblLook w:val=\"0000\"/>"
                       "</w:tblPr><w:tblGrid><w:gridCol w:w=\"%1\"/></w:tblGrid>")
            .arg(twips(pg::kTextWidth));
    x += wideRow(DocxMark(page), {}, kMarkBand, QStringLiteral("center"));
    if (page.number == 1) {
        x += wideRow(layout.unitName, {QStringLiteral("方正小标宋简体"), 22}, 1.5 * h,
                     QStringLiteral("center"));
        x += wideRow(layout.typeTitle, {QStringLiteral("黑体"), 18}, 1.5 * h,
                     QStringLiteral("center"));
        for (const HeadingRow& hr : layout.heading)
            x += headingRow(hr, h);
    }
    for (const BodyRow& br : page.body)
        x += bodyRow(br, h, layout.blankForm);
    for (const FooterRow& fr : page.footer)
        x += footerRow(fr, h);
    x += wideRow(DocxPageNumber(page.number, count) + CheckCodeText(layout.checkCode), {}, h,
                 QStringLiteral("center"));
    return x + QStringLiteral("</w:tbl>");
}

// A paragraph of almost no height: the page break before a page's table, and
// the paragraph a document must end with.
QString thinPara(bool pageBreak) {
    return QStringLiteral("<w:p><w:pPr>%1<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" "
                          "w:lineRule=\"exact\"/></w:pPr></w:p>")
        .arg(pageBreak ? QStringLiteral("<w:pageBreakBefore/>") : QString());
}

class ZipSource {
public:
    ZipSource() {
        zip_error_init(&m_error);
        m_source = zip_source_buffer_create(nullptr, 0, 0, &m_error);
    }
    ~ZipSource() {
        if (m_source)
            zip_source_free(m_source);
        zip_error_fini(&m_error);
    }
    zip_source_t* get() { return m_source; }
    zip_error_t* error() { return &m_error; }

private:
    zip_source_t* m_source = nullptr;
    zip_error_t m_error;
};

QByteArray readAll(zip_source_t* source) {
    if (zip_source_open(source) < 0)
        return {};
    QByteArray out;
    char buffer[65536];
    zip_int64_t n;
    while ((n = zip_source_read(source, buffer, sizeof buffer)) > 0)
        out.append(buffer, qsizetype(n));
    zip_source_close(source);
    return n < 0 ? QByteArray() : out;
}

const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

const char* const kRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

} // namespace

QString DocxMark(const PageLayout& page) {
    if (page.mark.isEmpty())
        return {};
    return page.mark.contains(QStringLiteral("尾")) ? QStringLiteral("(尾页)")
                                                    : QStringLiteral("(续页)");
}

QString DocxPageNumber(int page, int count) {
    return QStringLiteral("第 %1 页 共 %2 页").arg(page).arg(count);
}

QByteArray DocxDocumentXml(const DocumentLayout& layout) {
    QString x = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body>");
    const int count = int(layout.pages.size());
    for (const PageLayout& page : layout.pages) {
        if (page.number > 1)
            x += thinPara(true);
        x += pageTable(layout, page, count);
    }
    x += thinPara(false);
    x += QStringLiteral("<w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\"/><w:pgMar w:top=\"%3\" "
                        "w:right=\"%4\" w:bottom=\"%5\" w:left=\"%6\" w:header=\"0\" "
                        "w:footer=\"0\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>")
             .arg(twips(pg::kWidth))
             .arg(twips(pg::kHeight))
             .arg(twips(kDocTop))
             .arg(twips(kRight))
             .arg(twips(kDocBottom))
             .arg(twips(kLeft));
    return x.toUtf8();
}

QByteArray DocxPackage(const DocumentLayout& layout) {
    const QByteArray document = DocxDocumentXml(layout);
    ZipSource buffer;
    if (!buffer.get())
        return {};
    zip_source_keep(buffer.get());
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, buffer.error());
    if (!archive)
        return {};
    const std::pair<const char*, QByteArray> parts[] = {
        {"[Content_Types].xml", QByteArray(kContentTypes)},
        {"_rels/.rels", QByteArray(kRels)},
        {"word/document.xml", document}};
    for (const auto& [name, bytes] : parts) {
        zip_source_t* s =
            zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!s || zip_file_add(archive, name, s, ZIP_FL_ENC_UTF_8) < 0) {
            if (s)
                zip_source_free(s);
            zip_discard(archive);
            return {};
        }
    }
    if (zip_close(archive) < 0) {
        zip_discard(archive);
        return {};
    }
    return readAll(buffer.get());
}

bool WriteDocx(const QString& path, const DocumentLayout& layout, QString* error) {
    const QByteArray bytes = DocxPackage(layout);
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("document package could not be built");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
