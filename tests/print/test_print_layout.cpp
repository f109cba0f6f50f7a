// Line breaking, the page count and the page model, checked as data.
#include "PrintTestSupport.h"

#include "print/PageModel.h"
#include "print/PrintLines.h"

#include <gtest/gtest.h>

namespace {

// Shorthand for QString::repeated, so the case table reads as counts of characters; a count below
// one gives an empty string.
QString repeat(const QString& s, int n) {
    return s.repeated(n);
}

// One row of the line-breaking table. The name prints the case and names the generated test, so it
// must be unique and use only letters, digits and underscores. The expected list holds every
// output line exactly, with its indent prefix and its line terminator.
struct BreakCase {
    const char* name;
    QString text;
    LineBreakOptions options;
    QStringList expected;
};

// Google Test finds this overload by argument-dependent lookup. It prints a failing parameter by
// its name alone, not by dumping the QString members as raw bytes.
void PrintTo(const BreakCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state; it only lets TEST_P receive each BreakCase as its parameter.
class BreakLinesTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakLinesTest, LaysOutAsExpected) {
    // The whole list is compared, so a case fails on a wrong line count, order, prefix or
    // terminator alike.
    const BreakCase& c = GetParam();
    EXPECT_EQ(LayOutPrintLines(c.text, c.options), c.expected);
}

// The cases use han as the unit of width. sp8 is the prefix that indent code 3 puts before
// narrative lines; codes 1 and 2 give two and four blanks instead.
const QString han = QStringLiteral("字");
const QString sp8 = QStringLiteral("        ");

// The braces fill LineBreakOptions in the order family, keep, indent, size. With keep false, blank
// lines are dropped, as blankDropped shows.
LineBreakOptions opts(const char* family, int size, int indent = 0, bool keep = true) {
    return {QString::fromUtf8(family), keep, indent, size};
}

// The song16 rows trace the capacity rule for 宋体 16 with c = 27: 30 han split 28 + 2, and 60
// letters split 55 + 5, since 2·27 + 1 = 55. halfWidthSet also fills 55 (six groups of 9 plus
// "<"). Full-width commas count as han (28 + 1). Indent 3 lowers 28 to 25, and indent 1 lowers it
// to 27. A surrogate pair counts two units. In pairReachingTheLimit, 27 han put the pair's first
// half on unit 28, and the pair stays on that line whole. Fifteen emoji split 14 + 1, which is 28
// units.
INSTANTIATE_TEST_SUITE_P(
    Table, BreakLinesTest,
    ::testing::Values(
        // Capacity table: a line of Chinese characters holds c + 1 of them
        // (w reaches c + 1 >= c + 0.5), Latin letters 2c + 1.
        BreakCase{"song16", repeat(han, 30), opts("宋体", 16), {repeat(han, 28), repeat(han, 2)}},
        BreakCase{
            "song16Latin", repeat("a", 60), opts("宋体", 16), {repeat("a", 55), repeat("a", 5)}},
        BreakCase{
            "fangsong16", repeat(han, 30), opts("仿宋", 16), {repeat(han, 27), repeat(han, 3)}},
        BreakCase{"song15", repeat(han, 31), opts("宋体", 15), {repeat(han, 30), han}},
        BreakCase{
            "fangsong15", repeat(han, 31), opts("仿宋", 15), {repeat(han, 29), repeat(han, 2)}},
        BreakCase{"song14", repeat(han, 34), opts("黑体", 14), {repeat(han, 33), han}},
        BreakCase{
            "fangsong14", repeat(han, 34), opts("仿宋", 14), {repeat(han, 32), repeat(han, 2)}},
        BreakCase{"size12", repeat(han, 40), opts("仿宋", 12), {repeat(han, 38), repeat(han, 2)}},
        BreakCase{
            "otherSize", repeat(han, 30), opts("宋体", 13), {repeat(han, 28), repeat(han, 2)}},
        // Half-width characters: digits, letters, blank, < > , . ( ).
        BreakCase{"halfWidthSet",
                  repeat("<>,.() 9Z", 7),
                  opts("宋体", 16),
                  {repeat("<>,.() 9Z", 6) + "<", ">,.() 9Z"}},
        BreakCase{"fullWidthPunctuation",
                  repeat(QStringLiteral("，"), 29),
                  opts("宋体", 16),
                  {repeat(QStringLiteral("，"), 28), QStringLiteral("，")}},
        // Indentation: the prefix goes before narrative lines, the limit
        // drops by the code (3), not by the prefix width.
        BreakCase{"indent3",
                  repeat(han, 30),
                  opts("宋体", 16, 3),
                  {sp8 + repeat(han, 25), sp8 + repeat(han, 5)}},
        BreakCase{"indent1",
                  repeat(han, 30),
                  opts("宋体", 16, 1),
                  {"  " + repeat(han, 27), "  " + repeat(han, 3)}},
        BreakCase{"indent2Break",
                  QStringLiteral("一二三\r\n"),
                  opts("宋体", 16, 2),
                  {QStringLiteral("    一二三\r\n")}},
        // Question and answer lines are not indented once past a width of 1;
        // the continuation of a long question is a narrative line again.
        BreakCase{"questionNotIndented",
                  QStringLiteral("问：") + repeat(han, 30),
                  opts("宋体", 16, 3),
                  {QStringLiteral("问：") + repeat(han, 26), sp8 + repeat(han, 4)}},
        BreakCase{"answerAsciiColon",
                  QStringLiteral("答:是的\r\n"),
                  opts("宋体", 16, 1),
                  {QStringLiteral("答:是的\r\n")}},
        BreakCase{"bareQuestionStaysIndented",
                  QStringLiteral("问：\n答：好\n"),
                  opts("宋体", 16, 1),
                  {QStringLiteral("  问：\n"), QStringLiteral("答：好\n")}},
        BreakCase{"markerLaterInLine",
                  QStringLiteral("张三答：好\n"),
                  opts("宋体", 16, 1),
                  {QStringLiteral("张三答：好\n")}},
        // Blank lines.
        BreakCase{
            "blankKept",
            QStringLiteral("问：一\r\n\r\n答：二\r\n"),
            opts("宋体", 12, 0, true),
            {QStringLiteral("问：一\r\n"), QStringLiteral("\r\n"), QStringLiteral("答：二\r\n")}},
        BreakCase{"blankDropped",
                  QStringLiteral("问：一\r\n\r\n  \r\n答：二\r\n"),
                  opts("宋体", 12, 0, false),
                  {QStringLiteral("问：一\r\n"), QStringLiteral("答：二\r\n")}},
        BreakCase{"oneByteLineIsBlank",
                  QStringLiteral("问：一\r\na\r\n字\r\n"),
                  opts("宋体", 12, 0, false),
                  {QStringLiteral("问：一\r\n"), QStringLiteral("字\r\n")}},
        BreakCase{"signatureSpaceKept",
                  QStringLiteral("问：一\r\n被询问人签字\r\n\r\n\r\n答：二\r\n"),
                  opts("宋体", 12, 0, false),
                  {QStringLiteral("问：一\r\n"), QStringLiteral("被询问人签字\r\n"),
                   QStringLiteral("\r\n"), QStringLiteral("答：二\r\n")}},
        BreakCase{
            "signatureColons",
            QStringLiteral("一\r\n签名:\r\n\r\n签名：\r\n\r\n由被询问人在下面手写\r\n\r\n完\r\n"),
            opts("宋体", 12, 0, false),
            {QStringLiteral("一\r\n"), QStringLiteral("签名:\r\n"), QStringLiteral("\r\n"),
             QStringLiteral("签名：\r\n"), QStringLiteral("\r\n"),
             QStringLiteral("由被询问人在下面手写\r\n"), QStringLiteral("\r\n"),
             QStringLiteral("完\r\n")}},
        BreakCase{"signatureNeedsThirdLine",
                  QStringLiteral("签字\r\n\r\n完\r\n"),
                  opts("宋体", 12, 0, false),
                  {QStringLiteral("签字\r\n"), QStringLiteral("完\r\n")}},
        BreakCase{"trailingBlanksRemoved",
                  QStringLiteral("问：一\r\n\r\n  \r\n\r\n"),
                  opts("宋体", 12, 0, true),
                  {QStringLiteral("问：一\r\n")}},
        BreakCase{"onlyBlankLinesKeepTheFirst",
                  QStringLiteral("\r\n\r\n\r\n"),
                  opts("宋体", 12, 0, false),
                  {QStringLiteral("\r\n")}},
        BreakCase{"onlyBlankLinesPrinted",
                  QStringLiteral("\r\n\r\n\r\n"),
                  opts("宋体", 12, 0, true),
                  {QStringLiteral("\r\n")}},
        BreakCase{"lastLineWithoutBreak",
                  QStringLiteral("问：一\r\n答"),
                  opts("宋体", 12),
                  {QStringLiteral("问：一\r\n"), QStringLiteral("答")}},
        // Characters beyond the BMP count as their two UTF-16 halves, but a
        // pair that reaches the limit stays whole on the line it ends.
        BreakCase{"pairReachingTheLimitStaysWhole",
                  repeat(han, 27) + QStringLiteral("𠮷") + repeat(han, 3),
                  opts("宋体", 16),
                  {repeat(han, 27) + QStringLiteral("𠮷"), repeat(han, 3)}},
        BreakCase{"pairEndingAtTheLimit",
                  repeat(han, 26) + QStringLiteral("😀") + repeat(han, 3),
                  opts("宋体", 16),
                  {repeat(han, 26) + QStringLiteral("😀"), repeat(han, 3)}},
        BreakCase{"pairsOnly",
                  repeat(QStringLiteral("😀"), 15),
                  opts("宋体", 16),
                  {repeat(QStringLiteral("😀"), 14), QStringLiteral("😀")}},
        BreakCase{"indentedPairReachingTheLimit",
                  repeat(han, 24) + QStringLiteral("𠮷") + han,
                  opts("宋体", 16, 3),
                  {sp8 + repeat(han, 24) + QStringLiteral("𠮷"), sp8 + han}},
        BreakCase{"answerPairReachingTheLimit",
                  QStringLiteral("答：") + repeat(han, 25) + QStringLiteral("🍎") + han,
                  opts("宋体", 16, 1),
                  {QStringLiteral("答：") + repeat(han, 25) + QStringLiteral("🍎"), "  " + han}},
        BreakCase{"empty", QString(), opts("宋体", 12), {}}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

// PrintLines() is assignable and is seeded with a stale entry. The expectation then shows that
// BuildPrintLines replaces the list rather than appending to it; the first call also drops the
// blank line.
TEST(BuildPrintLines, ReplacesTheProcessList) {
    PrintLines() = QStringList{QStringLiteral("旧的")};
    BuildPrintLines(QStringLiteral("问：一\r\n\r\n答：二\r\n"), QStringLiteral("宋体"), 0, 1, 12);
    EXPECT_EQ(PrintLines(),
              (QStringList{QStringLiteral("问：一\r\n"), QStringLiteral("答：二\r\n")}));
    // Empty text leaves an empty list, not one empty line.
    BuildPrintLines(QString(), QStringLiteral("宋体"), 1, 0, 12);
    EXPECT_TRUE(PrintLines().isEmpty());
}

// Three question-and-answer pairs give six lines. Each line must have a zero code unit just past
// its end, and it must not share writable storage with its neighbours.
TEST(LayOutPrintLines, LinesAreIndependentTerminatedStrings) {
    QStringList lines = LayOutPrintLines(QuestionsAndAnswers(3), opts("宋体", 12, 2));
    ASSERT_EQ(lines.size(), 6);
    const QStringList before = lines;
    for (const QString& line : lines)
        EXPECT_EQ(line.utf16()[line.size()], 0) << line.toStdString();
    // Changing one line, in place or by growing it, leaves its neighbours.
    lines[0].append(QStringLiteral("后加的文字"));
    lines[1][0] = u'X';
    lines[2].prepend(u'Y');
    EXPECT_EQ(lines[0], before[0] + QStringLiteral("后加的文字"));
    EXPECT_EQ(lines[1].mid(1), before[1].mid(1));
    EXPECT_EQ(lines[2], u'Y' + before[2]);
    EXPECT_EQ(lines.mid(3), before.mid(3));
    // The last line left holding the shared data may grow over the others'.
    QString last = LayOutPrintLines(QuestionsAndAnswers(3), opts("宋体", 12))[2];
    last += QStringLiteral("再加一段很长的文字").repeated(20);
    EXPECT_TRUE(last.startsWith(QStringLiteral("问：第2个问题是什么？\r\n再加")));
    EXPECT_EQ(last.utf16()[last.size()], 0);
}

TEST(PageCount, FollowsTheEstimate) {
    // Each pair is (lines, expected pages). Zero lines still gives one page, and the 30/31 pair
    // pins where a third page begins.
    const std::pair<int, int> cases[] = {{0, 1}, {7, 1}, {23, 2}, {30, 2}, {31, 3}, {100, 6}};
    for (auto [lines, pages] : cases)
        EXPECT_EQ(PageCount(lines), pages) << lines << " lines";
}

// Page model -----------------------------------------------------------------

TEST(PageModel, FirstPageRowsThenContinuationPages) {
    // Twenty pairs give 40 text lines, alternating question and answer.
    const PrintDocument doc = SampleDocument(QuestionsAndAnswers(20)); // 40 lines
    const int n = int(NoticeLines(doc.particulars, 0).size());
    // The first page's body has 14 rows, and the notice paragraphs take the first n of them. Only
    // 14 − n text lines fit there.
    const int firstText = 14 - n;
    const DocumentLayout layout = LayOutDocument(doc);

    // This is a ceiling division written with integers. For example, if n were 4, then firstText
    // is 10 and 30 lines remain, so (30 + 22) / 23 = 2, which gives 3 pages.
    const int pages = 1 + (40 - firstText + 22) / 23;
    ASSERT_EQ(int(layout.pages.size()), pages);
    const PageLayout& first = layout.pages[0];
    // The first page has 28 rows. The body covers rows 10 to 23, the footer starts at 24, and the
    // page number sits on row 28.
    EXPECT_EQ(first.rowCount, 28);
    EXPECT_TRUE(first.mark.isEmpty());
    ASSERT_EQ(first.body.size(), 14u); // rows 10..23
    EXPECT_EQ(first.body.front().row, 10);
    // Text starts directly after the last notice row, with no gap.
    EXPECT_EQ(first.body[n].row, 10 + n);
    EXPECT_EQ(first.body[n - 1].kind, BodyRow::Paragraph);
    EXPECT_EQ(first.body[n].kind, BodyRow::Text);
    EXPECT_EQ(first.body[n].text.plain(), QStringLiteral("问：第1个问题是什么？"));
    EXPECT_EQ(first.footer.front().row, 24);
    EXPECT_EQ(first.footer.front().text, QStringLiteral("以上笔录经被询问人核对无误。"));
    EXPECT_EQ(first.pageNumberRow, 28);
    EXPECT_EQ(first.pageNumber, QStringLiteral("第 1 页 共 %1 页 ").arg(pages));

    const PageLayout& second = layout.pages[1];
    // A continuation page has no heading. Its body fills rows 0 to 22, its footer starts at 23 and
    // its page number is on 27.
    EXPECT_EQ(second.rowCount, 27);
    EXPECT_EQ(second.body.size(), 23u);
    EXPECT_EQ(second.body.front().row, 0);
    EXPECT_EQ(second.body.front().text.plain(), doc.lines[firstText].trimmed());
    EXPECT_EQ(second.footer.front().row, 23);
    EXPECT_EQ(second.pageNumberRow, 27);
    EXPECT_EQ(second.pageNumber, QStringLiteral("第 2 页 共 %1 页 ").arg(pages));
    // A middle page is marked as continued, and only the last page carries the final-page mark.
    EXPECT_EQ(second.mark, pages == 2 ? QStringLiteral("（尾页）") : QStringLiteral("（续页）"));
    EXPECT_EQ(layout.pages.back().mark, QStringLiteral("（尾页）"));

    // Every line once, in order, and rows left over stay empty.
    QStringList all;
    // Concatenating the text rows of all pages must reproduce the cleaned lines, so no line is
    // lost or repeated at a page boundary.
    for (const QStringList& rows : TextRowsByPage(layout))
        all += rows;
    EXPECT_EQ(all, CleanLines(doc.lines, false));
    // Rows the text does not reach are still present as Empty rows, so the final page keeps its
    // full body size.
    EXPECT_EQ(layout.pages.back().body.back().kind, BodyRow::Empty);
}

TEST(PageModel, PageCountComesFromTheActualLayout) {
    // A long unit name makes the notice paragraphs take more rows than the
    // estimate allows for; no line may be lost.
    PrintDocument doc = SampleDocument(QuestionsAndAnswers(4));
    // Repeating the name 40 times makes 120 characters. This stretches the notice paragraphs past
    // what the page estimate assumes.
    doc.particulars.unitName = QStringLiteral("青岚市").repeated(40);
    const DocumentLayout layout = LayOutDocument(doc);
    QStringList all;
    for (const QStringList& rows : TextRowsByPage(layout))
        all += rows;
    EXPECT_EQ(all.size(), 8);
    const int n = int(NoticeLines(doc.particulars, 0).size());
    // This guard makes sure the notice plus 8 lines really overflows the 14 first-page rows;
    // otherwise the test would prove nothing.
    ASSERT_GT(n + 8, 14);
    int paragraphRows = 0;
    for (const PageLayout& page : layout.pages)
        for (const BodyRow& row : page.body)
            paragraphRows += row.kind == BodyRow::Paragraph;
    // Every notice row appears exactly once, even when paragraphs spill past the first page.
    EXPECT_EQ(paragraphRows, n);
    // The page count applies the same ceiling as above to the measured notice rows, not to the
    // estimate.
    EXPECT_EQ(int(layout.pages.size()), 1 + (n + 8 - 14 + 22) / 23);
}

// LayOutFrame must give the right number of empty page shells. LayOutPage must then fill any
// single page from the document and the total page count alone.
TEST(PageModel, PagesLaidOutOneByOneMatchTheWholeLayout) {
    // The preview lays out only the pages it paints, in any order.
    PrintDocument longNotice = SampleDocument(QuestionsAndAnswers(30));
    longNotice.particulars.unitName = QStringLiteral("青岚市").repeated(150);
    PrintDocument withDroppedLines = SampleDocument(QuestionsAndAnswers(40));
    // The empty line and the lone "\r" are both dropped by cleaning. This shifts the mapping
    // between document lines and rows on later pages.
    withDroppedLines.lines.insert(5, QString());
    withDroppedLines.lines.insert(30, QStringLiteral("\r"));
    PrintDocument blank = withDroppedLines;
    // A blank form takes its page count from blankPages (9), not from the text.
    blank.blankForm = true;
    blank.blankPages = 9;
    // Flattens each page's mark, page number and every body row's position, kind and three text
    // parts, so any difference between the two layouts shows up in the comparison.
    auto rows = [](const DocumentLayout& layout) {
        QStringList out;
        for (const PageLayout& page : layout.pages) {
            out << page.mark + page.pageNumber;
            for (const BodyRow& row : page.body)
                out << QString::number(row.row) + u'/' + QString::number(row.kind) + u'/' +
                           row.text.before + u'|' + row.text.bold + u'|' + row.text.after;
        }
        return out;
    };
    for (const PrintDocument* doc : {&longNotice, &withDroppedLines, &blank}) {
        const DocumentLayout whole = LayOutDocument(*doc);
        DocumentLayout frame = LayOutFrame(*doc);
        ASSERT_EQ(frame.pages.size(), whole.pages.size());
        for (const PageLayout& page : frame.pages)
            EXPECT_TRUE(page.body.empty() && page.footer.empty() && page.pageNumber.isEmpty());
        // Filling the pages last to first checks that no page depends on an earlier page being
        // laid out first.
        for (auto page = frame.pages.rbegin(); page != frame.pages.rend(); ++page)
            LayOutPage(*doc, int(frame.pages.size()), *page);
        EXPECT_EQ(rows(frame), rows(whole));
    }
    EXPECT_GT(LayOutDocument(longNotice).pages.size(), 2u);
    EXPECT_EQ(LayOutDocument(blank).pages.size(), 9u);
}

TEST(PageModel, ShortTranscriptIsOnePageWithoutMark) {
    const DocumentLayout layout = LayOutDocument(SampleDocument(QuestionsAndAnswers(3)));
    // Three pairs fit on the first page. A single page gets no mark, and its page number string
    // ends with a blank.
    ASSERT_EQ(layout.pages.size(), 1u);
    EXPECT_TRUE(layout.pages[0].mark.isEmpty());
    EXPECT_EQ(layout.pages[0].pageNumber, QStringLiteral("第 1 页 共 1 页 "));
}

TEST(PageModel, SpeakerLabelsAreBold) {
    struct Case {
        QString line, before, bold, after;
    } cases[] = {
        {QStringLiteral("被询问人:张三\r\n"), "", QStringLiteral("被询问人："),
         QStringLiteral("张三")},
        {QStringLiteral("被询问人：张三"), "", QStringLiteral("被询问人："),
         QStringLiteral("张三")},
        {QStringLiteral("询问人:王强"), "", QStringLiteral("询问人："), QStringLiteral("王强")},
        {QStringLiteral("  询问人：王强"), "  ", QStringLiteral("询问人："),
         QStringLiteral("王强")},
        {QStringLiteral("答：好"), "", "", QStringLiteral("答：好")},
    };
    // An ASCII colon in a speaker label becomes a full-width colon in the bold part. Leading
    // blanks go to before, and the line terminator is left out of after. A line that starts with 答
    // has no bold part.
    for (const Case& c : cases) {
        const RowText t = SplitSpeakerLabel(c.line);
        EXPECT_EQ(t.before, c.before) << c.line.toStdString();
        EXPECT_EQ(t.bold, c.bold) << c.line.toStdString();
        EXPECT_EQ(t.after, c.after) << c.line.toStdString();
    }
}

TEST(PageModel, NoticeParagraphsStartWithBoldLeadIns) {
    const DocumentLayout layout = LayOutDocument(SampleDocument(QStringLiteral("问：一\r\n")));
    const std::vector<BodyRow>& body = layout.pages[0].body;
    EXPECT_EQ(body[0].text.bold,
              QStringLiteral("执法人员表明身份、出示证件及被询问人确认的记录："));
    // The scan keeps the index of the last bold Paragraph row after row 0. The test expects that
    // row to be the rights lead-in, so no later paragraph may start bold.
    int second = -1;
    for (int i = 1; i < int(body.size()); ++i)
        if (!body[std::size_t(i)].text.bold.isEmpty() &&
            body[std::size_t(i)].kind == BodyRow::Paragraph)
            second = i;
    ASSERT_GT(second, 0);
    EXPECT_EQ(body[std::size_t(second)].text.bold,
              QStringLiteral("告知陈述（申辩）和申请回避的权利："));
    EXPECT_TRUE(NoticeIdentity(SampleParticulars()).contains(QStringLiteral("A1001、A1002)。")));
}

TEST(PageModel, TypeNameIsLetterSpacedWhenShort) {
    // Names of four and five characters get a blank between characters; a six-character name is
    // left as it is.
    EXPECT_EQ(SpacedTypeName(QStringLiteral("询问笔录")), QStringLiteral("询 问 笔 录"));
    EXPECT_EQ(SpacedTypeName(QStringLiteral("调查评估笔")), QStringLiteral("调 查 评 估 笔"));
    EXPECT_EQ(SpacedTypeName(QStringLiteral("调查评估笔录")), QStringLiteral("调查评估笔录"));
}

// Returns the nth item flagged as a value on the given heading row. Items that are not values are
// skipped and do not count toward nth. Returns null when the row is missing or has too few values.
// The pointer stays valid only while the layout lives.
const HeadingItem* valueOf(const DocumentLayout& layout, int row, int nth = 0) {
    for (const HeadingRow& r : layout.heading)
        if (r.row == row)
            for (const HeadingItem& item : r.items)
                if (item.value && nth-- == 0)
                    return &item;
    return nullptr;
}

TEST(PageModel, HeadingValuesSlashesDatesAndAddressSizes) {
    PrintDocument doc = SampleDocument(QStringLiteral("问：一\r\n"));
    // An empty place must print as "/" in row 4.
    doc.particulars.place.clear();
    doc.particulars.end = QStringLiteral("不是时间");
    // Each pair is (home address, expected point size). Thirty letters keep 12 pt, while 31 and 36
    // letters drop to 10. Twenty han drop to 8, so han count as wider than letters.
    const std::pair<QString, int> addresses[] = {{QString(30, u'a'), 12},
                                                 {QString(31, u'a'), 10},
                                                 {QString(36, u'a'), 10},
                                                 {QStringLiteral("字").repeated(20), 8}};
    for (const auto& [address, points] : addresses) {
        doc.particulars.homeAddress = address;
        const DocumentLayout layout = LayOutDocument(doc);
        ASSERT_TRUE(valueOf(layout, 8));
        EXPECT_EQ(valueOf(layout, 8)->points, points) << address.size();
    }
    const DocumentLayout layout = LayOutDocument(doc);
    EXPECT_EQ(valueOf(layout, 4)->text, QStringLiteral("/"));
    // Row 3's values come in order. Value 0 is the year and value 4 is "05". Value 5 shows "-1"
    // because the end time given cannot be read.
    EXPECT_EQ(valueOf(layout, 3, 0)->text, QStringLiteral("2026"));
    EXPECT_EQ(valueOf(layout, 3, 4)->text, QStringLiteral("05"));
    EXPECT_EQ(valueOf(layout, 3, 5)->text, QStringLiteral("-1"));
    EXPECT_EQ(valueOf(layout, 7)->text, QStringLiteral("居民身份证110101199001011234"));
    EXPECT_EQ(valueOf(layout, 7)->points, 10);
    // No heading item may end past the text width; the 1e-9 allows for floating-point rounding.
    for (const HeadingRow& row : layout.heading)
        for (const HeadingItem& item : row.items)
            EXPECT_LE(item.x1, page_geometry::kTextWidth + 1e-9) << item.text.toStdString();
}

// A blank form uses the caller's page count and leaves every heading value empty. It still gives
// continuation pages their full 23 body rows.
TEST(PageModel, BlankFormHasTheCallersPagesAndOpenValues) {
    PrintDocument doc;
    doc.particulars.typeName = QStringLiteral("询问笔录");
    doc.lines = {QStringLiteral("被询问人：")};
    doc.blankForm = true;
    doc.blankPages = 3;
    const DocumentLayout layout = LayOutDocument(doc);
    ASSERT_EQ(layout.pages.size(), 3u);
    EXPECT_TRUE(layout.blankForm);
    EXPECT_EQ(layout.typeTitle, QStringLiteral("询 问 笔 录"));
    EXPECT_EQ(layout.pages[1].mark, QStringLiteral("（续页）"));
    EXPECT_EQ(layout.pages[2].mark, QStringLiteral("（尾页）"));
    EXPECT_EQ(layout.pages[2].pageNumber, QStringLiteral("第 3 页 共 3 页 "));
    for (const HeadingRow& row : layout.heading) {
        for (const HeadingItem& item : row.items) {
            if (item.value) {
                EXPECT_TRUE(item.text.isEmpty());
            }
        }
    }
    EXPECT_EQ(TextRowsByPage(layout)[0], QStringList{QStringLiteral("被询问人：")});
    EXPECT_EQ(layout.pages[1].body.size(), 23u);
    // The certificate numbers get blanks to write them in.
    QString notice;
    for (const BodyRow& row : layout.pages[0].body)
        if (row.kind == BodyRow::Paragraph)
            notice += row.text.plain();
    // Twelve underscores stand in for each certificate number, leaving room to write it by hand.
    const QString blank(12, u'_');
    EXPECT_TRUE(notice.contains(QStringLiteral("执法证号分别是") + blank + QStringLiteral("、") +
                                blank + QStringLiteral(")。")))
        << notice.toStdString();

    // A page count of zero is raised to one form rather than producing no pages.
    doc.blankPages = 0; // an empty page field still gives one form
    EXPECT_EQ(LayOutDocument(doc).pages.size(), 1u);
}

TEST(PageModel, CleaningDropsEmptyLinesOutsideBlankForms) {
    const QStringList lines{QStringLiteral("一\r\n"), QString(), QStringLiteral("\r"),
                            QStringLiteral("二\r\n")};
    // Without a blank form, the empty line and the lone "\r" are dropped and terminators are
    // stripped. With a blank form, all four entries are kept.
    EXPECT_EQ(CleanLines(lines, false), (QStringList{QStringLiteral("一"), QStringLiteral("二")}));
    EXPECT_EQ(CleanLines(lines, true).size(), 4);
}

TEST(PageModel, DateTimesBreakUpByPosition) {
    // A date without seconds gives second 0. An empty string gives year -1, and month 13 gives
    // month -1.
    const DateParts d = BreakUpDateTime(QStringLiteral("2026/01/02 09:05"));
    EXPECT_EQ(d.year, 2026);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.minute, 5);
    EXPECT_EQ(d.second, 0);
    EXPECT_EQ(BreakUpDateTime(QString()).year, -1);
    EXPECT_EQ(BreakUpDateTime(QStringLiteral("2026/13/02 09:05")).month, -1);
}

} // namespace
