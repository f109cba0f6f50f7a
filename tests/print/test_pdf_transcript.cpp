// The PDF writer: its layout as data (which text, rule and image at which
// place of which page) and the written file read back with pdftotext, whose
// text must be exactly the words drawn (no Unicode folding).
#include "print/PdfTranscript.h"

#include "print/PrintLines.h"
#include "text/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Seven template lines: each label ends in a colon and the runs of blanks set where the next label
// starts. The layout tests count these 7 lines plus 4 as the 11 heading rows. Template line k
// lands on heading row 3 + k, so 时间 is on row 3 and 服刑类型 is on row 9.
const char* const kTalkHeading = "时间:\n"
                                 "地点:\n"
                                 "谈话人:                          记录人:\n"
                                 "被谈话人:              性别:        出生日期:\n"
                                 "身份证号码:                                  联系方式:\n"
                                 "罪名:                            刑期起止:\n"
                                 "服刑类型:";

// Fills every field that the labels of kTalkHeading ask for. times is the interview count drawn on
// its underline when countFlag is 1. Start and end fall on the same day, so the 时间 value is
// expected as 2026年03月14日09时26分至10时45分, with the end given only as a time.
TranscriptRecord Sample() {
    TranscriptRecord r;
    r.kind = QStringLiteral("谈话笔录");
    r.times = QStringLiteral("2");
    r.startTime = QStringLiteral("2026/03/14 09:26");
    r.endTime = QStringLiteral("2026/03/14 10:45");
    r.place = QStringLiteral("第一谈话室");
    r.askName1 = QStringLiteral("李明");
    r.askName2 = QStringLiteral("王五");
    r.recordName = QStringLiteral("赵六");
    r.name = QStringLiteral("张三");
    r.sex = QStringLiteral("男");
    r.birthday = QDate(1980, 1, 1);
    r.idNumber = QStringLiteral("350100198001010011");
    r.telephone = QStringLiteral("13100000000");
    r.charge = QStringLiteral("盗窃罪");
    r.term = QStringLiteral("2025/01/01至2026/12/31");
    r.personType = QStringLiteral("缓刑");
    return r;
}

// Lines of every kind: speaker markers, digits, Latin, full-width and GBK
// punctuation, characters Noto shares with Kangxi radicals (页 八 长 车 大).
QStringList SampleLines(int n) {
    // Every line starts with 问：, which the tests use to tell body lines from heading and footer
    // texts. The number %1 makes each line distinct, so order and position can be checked one by
    // one.
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("问：第%1页八长车大 ABC,123（试）“引号”——").arg(i + 1);
    return lines;
}

// today is fixed so that the signing date drawn at the foot always reads 2026/03/14. lineCount may
// be 0, which still gives a one-page layout.
PdfTranscriptInput Input(int lineCount) {
    PdfTranscriptInput in;
    in.record = Sample();
    in.typeName = QStringLiteral("谈话笔录");
    in.unitName = QStringLiteral("青岚市司法局");
    in.headingTemplate = QString::fromUtf8(kTalkHeading);
    in.lines = SampleLines(lineCount);
    in.today = QDate(2026, 3, 14);
    return in;
}

// The texts of a page keyed by their baseline, each row's texts by x.
std::map<double, std::vector<PdfText>, std::greater<>> Rows(const PdfPage& page) {
    // std::greater orders the rows from the top of the page down, since baselines fall as rows go
    // down (724 - 28 × row). This gives reading order when iterating.
    std::map<double, std::vector<PdfText>, std::greater<>> rows;
    for (const PdfText& t : page.texts)
        rows[std::round(t.y * 10) / 10].push_back(t);
    // Left to right within a row, so DrawnWords and the page-number checks see texts in reading
    // order.
    for (auto& [y, texts] : rows)
        std::sort(texts.begin(), texts.end(),
                  [](const PdfText& a, const PdfText& b) { return a.x < b.x; });
    return rows;
}

// Returns the first text equal to the whole string, or nullptr. The pointer is into page.texts and
// lives only as long as that page.
const PdfText* Find(const PdfPage& page, const QString& text) {
    for (const PdfText& t : page.texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

// Keys are multiples of 0.1, so a tolerance under 0.05 matches at most one row. The texts come
// back left to right.
std::vector<QString> PageNumberTexts(const PdfPage& page, double y) {
    std::vector<QString> out;
    for (const auto& [rowY, texts] : Rows(page))
        if (std::abs(rowY - y) < 0.05)
            for (const PdfText& t : texts)
                out.push_back(t.text);
    return out;
}

// The words of a text as drawn: blanks separate them and are not drawn.
QStringList Words(const QString& text) {
    // Splitting on runs of whitespace and dropping empties makes letter-spacing and padding
    // disappear; for example, "谈 话 笔 录 " gives four words.
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

} // namespace

TEST(PdfTranscriptLayout, LinesFillTheFirstPageThenContinuationPages) {
    // J = 7 template lines + 4 = 11 heading rows: 13 lines on the first page,
    // 25 on every later page.
    struct Case {
        int lines, pages;
    } cases[] = {{0, 1}, {13, 1}, {14, 2}, {38, 2}, {39, 3}};
    for (const Case& c : cases) {
        const PdfTranscriptLayout layout = LayOutPdfTranscript(Input(c.lines));
        ASSERT_EQ(int(layout.pages.size()), c.pages) << c.lines;
        // The count function takes lines, heading rows and line distance; 10 must agree with what
        // the layout uses when the input sets no distance.
        EXPECT_EQ(PdfPageCount(c.lines, 11, 10), c.pages);
        // Every line once, in order, where its row is.
        int next = 0;
        for (int p = 0; p < c.pages; ++p) {
            const PdfPage& page = layout.pages[std::size_t(p)];
            for (const PdfText& t : page.texts) {
                // Only body-font texts starting with 问： are transcript lines; all other texts on
                // the page are skipped.
                if (t.font != PdfFont::Body || !t.text.startsWith(QStringLiteral("问：")))
                    continue;
                EXPECT_EQ(t.text, SampleLines(c.lines)[next]);
                const double y =
                    p == 0 ? 724 - 28 * (next + 11) : 781.6 - 28 * (next - 13 - 25 * (p - 1) + 1);
                EXPECT_NEAR(t.y, y, 0.01) << "line " << next;
                ++next;
            }
        }
        // The count of matched lines proves none was dropped or drawn twice.
        EXPECT_EQ(next, c.lines);
        // 第 n 页 共 N 页 at the top right of every page.
        for (int p = 0; p < c.pages; ++p)
            EXPECT_EQ(PageNumberTexts(layout.pages[std::size_t(p)], 814),
                      (std::vector<QString>{"第", QString::number(p + 1), "页", "共",
                                            QString::number(c.pages), "页"}));
    }
}

TEST(PdfTranscriptLayout, FirstPageTopAndHeadingValues) {
    PdfTranscriptInput in = Input(3);
    // countFlag 1 makes the layout draw 第 and the interview count 2 from the record.
    in.countFlag = 1;
    const PdfPage page = LayOutPdfTranscript(in).pages.at(0);
    ASSERT_TRUE(Find(page, QStringLiteral("青岚市司法局")));
    EXPECT_TRUE(Find(page, QStringLiteral("青岚市司法局"))->centred);
    EXPECT_TRUE(Find(page, QStringLiteral("谈 话 笔 录 "))); // 8 bytes: letter-spaced
    // The interview count on its underline.
    ASSERT_TRUE(Find(page, QStringLiteral("第")));
    const PdfText* count = Find(page, QStringLiteral("2"));
    ASSERT_TRUE(count);
    // The count is placed in a box starting at x 442 and 34 points wide.
    EXPECT_DOUBLE_EQ(count->x, 442);
    EXPECT_DOUBLE_EQ(count->width, 34);
    // Each label of the template with its value after it, on its row.
    struct Case {
        const char* label;
        const char* value;
        int row; // heading row; template line k is row 3 + k
    } cases[] = {
        {"时间:", "2026年03月14日09时26分至10时45分", 3},
        {"地点:", "第一谈话室", 4},
        {"谈话人:", "李明、王五", 5},
        {"记录人:", "赵六", 5},
        {"被谈话人:", "张三", 6},
        {"性别:", "男", 6},
        {"出生日期:", "1980/01/01", 6},
        {"身份证号码:", "350100198001010011", 7},
        {"联系方式:", "13100000000", 7},
        {"罪名:", "盗窃罪", 8},
        {"刑期起止:", "2025/01/01至2026/12/31", 8},
        {"服刑类型:", "缓刑", 9},
    };
    for (const Case& c : cases) {
        const PdfText* label = Find(page, QString::fromUtf8(c.label));
        const PdfText* value = Find(page, QString::fromUtf8(c.value));
        ASSERT_TRUE(label) << c.label;
        ASSERT_TRUE(value) << c.value;
        // Rows are 28 points apart from 724 down; for example, row 3 is at 640 and row 9 at 472. A
        // value shares its label's baseline.
        EXPECT_DOUBLE_EQ(label->y, 724 - 28 * c.row) << c.label;
        EXPECT_DOUBLE_EQ(value->y, label->y) << c.value;
        EXPECT_GT(value->x, label->x) << c.value;
        // 533 is the right limit for any value, with a tiny allowance for floating error.
        EXPECT_LE(value->x + value->width, 533.0 + 1e-9) << c.value;
    }
    // A label's value never runs into the next label of its line.
    EXPECT_LT(Find(page, QStringLiteral("李明、王五"))->x +
                  Find(page, QStringLiteral("李明、王五"))->width,
              Find(page, QStringLiteral("记录人:"))->x);
    // The rule under the heading area.
    EXPECT_TRUE(std::any_of(page.rules.begin(), page.rules.end(), [](const PdfRule& r) {
        // The rule at 657.7 lies between heading row 2 (668) and the first template row (640). It
        // spans x 76 to 530 at width 2.
        return std::abs(r.y - 657.7) < 0.1 && r.x0 == 76 && r.x1 == 530 && r.lineWidth == 2;
    }));
}

TEST(PdfTranscriptLayout, HeadingLabelsTakeTheLongestMatch) {
    TranscriptRecord r = Sample();
    PdfTranscriptInput in = Input(0);
    // Labels that are prefixes or suffixes of others: 身份证号 beside the longer 身份证号码 of the sample
    // template, and 工作单位或就读学校 which ends in 单位.
    in.headingTemplate = QStringLiteral("身份证号:  社区矫正对象姓名:   工作单位或就读学校:");
    in.record.workUnit = QStringLiteral("青岚一中");
    const PdfPage page = LayOutPdfTranscript(in).pages.at(0);
    EXPECT_TRUE(Find(page, QStringLiteral("身份证号:")));
    EXPECT_TRUE(Find(page, QStringLiteral("社区矫正对象姓名:")));
    EXPECT_TRUE(Find(page, QStringLiteral("工作单位或就读学校:")));
    EXPECT_TRUE(Find(page, QStringLiteral("青岚一中")));
    // No shorter label may be cut out of a longer one and drawn on its own.
    EXPECT_FALSE(Find(page, QStringLiteral("单位:")));
    // HeadingValue takes the label without its colon. An unknown label gives an empty string
    // rather than any field.
    EXPECT_EQ(HeadingValue(QStringLiteral("社区矫正对象"), r), QStringLiteral("张三"));
    EXPECT_EQ(HeadingValue(QStringLiteral("不认识"), r), QString());
}

TEST(PdfTranscriptLayout, TypeNamesSignatureLinesDatesAndPageNumbers) {
    // The four-character name gets a blank after each character; the six-character name comes back
    // unchanged.
    EXPECT_EQ(PdfTypeTitle(QStringLiteral("训诫笔录")), QStringLiteral("训 诫 笔 录 "));
    EXPECT_EQ(PdfTypeTitle(QStringLiteral("调查评估笔录")), QStringLiteral("调查评估笔录"));
    // Signature lines are padded with blanks. With a second argument of 1, 合议笔录 gives only 签名: and
    // blanks.
    EXPECT_EQ(SignatureLine(QStringLiteral("违规询问笔录(旁证)"), 0),
              QStringLiteral("被询问人签名(指印):        时间:                "));
    EXPECT_EQ(SignatureLine(QStringLiteral("合议笔录"), 1),
              QStringLiteral("签名:                                         "));

    // Signing date flag 1: no date, and no 时间/日期 on the signature line.
    PdfTranscriptInput in = Input(40);
    // 40 lines give three pages, so the date rule is checked on the first, a continuation and the
    // last page.
    in.dateFlag = 1;
    for (const PdfPage& page : LayOutPdfTranscript(in).pages) {
        EXPECT_FALSE(Find(page, QStringLiteral("2026/03/14")));
        for (const PdfText& t : page.texts)
            EXPECT_FALSE(t.text.contains(QStringLiteral("时间:")) && t.y < 50);
    }
    in.dateFlag = 0;
    for (const PdfPage& page : LayOutPdfTranscript(in).pages) {
        const PdfText* date = Find(page, QStringLiteral("2026/03/14"));
        ASSERT_TRUE(date);
        // 16 mm in points is 16 × 842 / 297 ≈ 45.36. The date starts at least 73 + 90 × 595 / 210
        // = 328 points from the left.
        EXPECT_NEAR(date->y, 16 * 842.0 / 297, 0.01);
        EXPECT_GE(date->x, 73 + 90 * 595.0 / 210 - 0.01);
    }
    // Position 1 at the bottom right, 2 at the bottom left, 3 none.
    struct Case {
        int position;
        double x, y;
    } cases[] = {{1, 407, 56}, {2, 78, 56}};
    for (const Case& c : cases) {
        in.pageNumberPosition = c.position;
        const PdfPage page = LayOutPdfTranscript(in).pages.at(1);
        EXPECT_EQ(PageNumberTexts(page, c.y),
                  (std::vector<QString>{"第", "2", "页", "共", "3", "页"}));
        EXPECT_DOUBLE_EQ(Find(page, QStringLiteral("第"))->x, c.x);
    }
    // Position 3 draws no page number, so 共 must appear on no page.
    in.pageNumberPosition = 3;
    for (const PdfPage& page : LayOutPdfTranscript(in).pages)
        EXPECT_FALSE(Find(page, QStringLiteral("共")));
}

// The check code goes under the page number in a small size, on every page,
// inside the page and on a line of its own (the number's line has no room).
TEST(PdfTranscriptLayout, CheckCodeUnderEveryPageNumber) {
    PdfTranscriptInput in = Input(40);
    const QString code = QStringLiteral("校验码 1a2b3c4d");
    for (int position : {0, 1, 2}) {
        in.pageNumberPosition = position;
        in.checkCode.clear();
        // The text count without a code, to prove the code adds exactly one text to the page.
        const std::size_t without = LayOutPdfTranscript(in).pages.at(0).texts.size();
        in.checkCode = QStringLiteral("1a2b3c4d");
        const PdfTranscriptLayout layout = LayOutPdfTranscript(in);
        for (const PdfPage& page : layout.pages) {
            const PdfText* t = Find(page, code);
            ASSERT_TRUE(t) << "position " << position;
            const PdfText* number = Find(page, QStringLiteral("第"));
            ASSERT_TRUE(number);
            EXPECT_DOUBLE_EQ(t->x, number->x);
            // The code's baseline is more than its own size below the number's baseline, so the
            // two lines cannot overlap.
            EXPECT_LT(t->y, number->y - t->size) << position;
            EXPECT_GT(t->y, 20) << position;
            // The code must start at least 72 points before the right edge of the 595-point page.
            EXPECT_LT(t->x + 9 * 8, 595) << position;
            // The row at the code's baseline holds the code alone.
            EXPECT_EQ(Rows(page).at(std::round(t->y * 10) / 10).size(), 1u)
                << "a line of its own, position " << position;
        }
        EXPECT_EQ(layout.pages.at(0).texts.size(), without + 1);
    }
    in.pageNumberPosition = 3; // no page numbers: nowhere to put the code
    for (const PdfPage& page : LayOutPdfTranscript(in).pages)
        EXPECT_FALSE(Find(page, code));
}

TEST(PdfTranscriptLayout, LineDistancesKeepEveryRowOnThePage) {
    // 10 is the distance of the other cases; 8 and 12 test tighter and looser spacing with 100
    // lines.
    for (int distance : {8, 10, 12}) {
        PdfTranscriptInput in = Input(100);
        in.lineDistance = distance;
        const PdfTranscriptLayout layout = LayOutPdfTranscript(in);
        EXPECT_EQ(int(layout.pages.size()), PdfPageCount(100, 11, distance));
        int lines = 0;
        for (const PdfPage& page : layout.pages)
            for (const PdfText& t : page.texts)
                if (t.font == PdfFont::Body && t.text.startsWith(QStringLiteral("问："))) {
                    ++lines;
                    // Above the signature line and page number, below the heading.
                    EXPECT_GT(t.y, 72) << distance;
                    EXPECT_LT(t.y, 790) << distance;
                }
        EXPECT_EQ(lines, 100) << distance;
    }
    // Against 13 and 25 rows at distance 10, a distance of 8 gives 17 first-page rows and 32
    // continuation rows; a distance of 12 gives 11 first-page rows.
    EXPECT_EQ(FirstPageRows(11, 8), 17);
    EXPECT_EQ(FirstPageRows(11, 12), 11);
    EXPECT_EQ(ContinuationRows(8), 32);
}

TEST(PdfTranscriptLayout, QrImageOnlyWhenAskedForAndPresent) {
    QTemporaryDir dir;
    PdfTranscriptInput in = Input(3);
    // Points the image lookup at the empty temporary directory. So with qrFlag set but no 2wm.bmp
    // present, the first page has no image.
    UseProgramDirImages(in, dir.path());
    in.qrFlag = 1;
    EXPECT_TRUE(LayOutPdfTranscript(in).pages.at(0).images.empty());
    // 100 × 200, so the placed height must be twice the width.
    QImage qr(100, 200, QImage::Format_Mono);
    qr.fill(1);
    ASSERT_TRUE(qr.save(dir.filePath("2wm.bmp")));
    const auto images = LayOutPdfTranscript(in).pages.at(0).images;
    ASSERT_EQ(images.size(), 1u);
    // x = 18 mm ≈ 51 points and width = 30 mm ≈ 85 points. The bottom edge in page coordinates is
    // 842 - 28 mm ≈ 762.6, so the image hangs from there.
    EXPECT_NEAR(images[0].x, 18 * 595.0 / 210, 0.01);
    EXPECT_NEAR(images[0].width, 30 * 595.0 / 210, 0.01);
    EXPECT_NEAR(images[0].height, 2 * images[0].width, 0.01);
    EXPECT_NEAR(images[0].y + images[0].height, 842 - 28 * 842.0 / 297, 0.01);
    EXPECT_DOUBLE_EQ(images[0].opacity, 0.6);
    // The flag alone turns the image off even though 2wm.bmp is still there.
    in.qrFlag = 0;
    EXPECT_TRUE(LayOutPdfTranscript(in).pages.at(0).images.empty());
    // A page image covers its page.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("导出文档")));
    ASSERT_TRUE(qr.save(dir.filePath(QStringLiteral("导出文档/1.jpg"))));
    const auto pageImages = LayOutPdfTranscript(in).pages.at(0).images;
    ASSERT_EQ(pageImages.size(), 1u);
    EXPECT_DOUBLE_EQ(pageImages[0].width, 595);
    EXPECT_DOUBLE_EQ(pageImages[0].height, 842);
}

namespace {

// The text of each page as pdftotext reads it, in drawing order, exactly.
QStringList PdfPages(const QString& path) {
    // -raw keeps the order of the content stream, not a reconstructed layout. "-" sends the text
    // to standard output.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // On timeout the list is empty, which then fails the page-count checks.
    if (!p.waitForFinished(60000))
        return {};
    // pdftotext ends every page with a form feed, so the last piece is empty. For example,
    // "a\fb\f" gives a, b and an empty piece that is removed.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.back().isEmpty())
        pages.removeLast();
    return pages;
}

// The words of a page as drawn, in reading order.
QStringList DrawnWords(const PdfPage& page) {
    // Both this and the extracted text go through Words, so blanks from letter-spacing and padding
    // cannot cause mismatches.
    QStringList words;
    for (const auto& [y, texts] : Rows(page))
        for (const PdfText& t : texts)
            words << Words(t.text);
    return words;
}

// Looks only on the search path.
bool HavePdfToText() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

} // namespace

TEST(PdfTranscriptFile, TextLayerReadsExactlyAsDrawn) {
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    // 微软雅黑 is a body face here but not in the GBK test below. The count and check code make every
    // kind of text appear.
    for (const char* family : {"仿宋", "宋体", "楷体", "微软雅黑"}) {
        PdfTranscriptInput in = Input(45);
        in.bodyFamily = QString::fromUtf8(family);
        in.countFlag = 1;
        in.checkCode = QStringLiteral("0f9e8d7c");
        const PdfTranscriptLayout layout = LayOutPdfTranscript(in);
        const QString path = dir.filePath("t.pdf");
        const PdfWriteResult r = CPdfTranscript().WriteLayout(path, layout, QStringLiteral("t"));
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        const QStringList pages = PdfPages(path);
        // A page count mismatch stops the case before indexing layout.pages.
        ASSERT_EQ(pages.size(), qsizetype(layout.pages.size())) << family;
        for (qsizetype p = 0; p < pages.size(); ++p)
            EXPECT_EQ(Words(pages[p]), DrawnWords(layout.pages[std::size_t(p)]))
                << family << " page " << p + 1;
    }
}

TEST(PdfTranscriptFile, EveryGbkCharacterComesBackAsItself) {
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext is not installed";
    // Every character of the GB2312 rows, 26 to a line as the line breaker
    // makes them, in each body face.
    QString all;
    // Lead bytes A1 to F7 and trail bytes A1 to FE, each pair decoded as one GB2312 character.
    for (int hi = 0xA1; hi <= 0xF7; ++hi)
        for (int lo = 0xA1; lo <= 0xFE; ++lo) {
            const char bytes[2] = {char(hi), char(lo)};
            const QString c = QString::fromStdString(AnsiToUtf8(std::string_view(bytes, 2)));
            // Unassigned positions decode to private-use characters, which
            // no face draws: they are no text to extract.
            if (c.size() == 1 && !c[0].isSpace() && c[0] != QChar::ReplacementCharacter &&
                c != QStringLiteral("?") && c[0].category() != QChar::Other_PrivateUse)
                all += c;
        }
    QStringList lines;
    // 26 characters per line, so the lines fill several pages of body rows.
    for (qsizetype i = 0; i < all.size(); i += 26)
        lines << all.mid(i, 26);
    QTemporaryDir dir;
    for (const char* family : {"仿宋", "宋体", "楷体"}) {
        PdfTranscriptInput in = Input(0);
        in.lines = lines;
        in.bodyFamily = QString::fromUtf8(family);
        const PdfTranscriptLayout layout = LayOutPdfTranscript(in);
        const QString path = dir.filePath("all.pdf");
        ASSERT_TRUE(CPdfTranscript().WriteLayout(path, layout, QString()).ok);
        QStringList extracted, drawn;
        for (const QString& page : PdfPages(path))
            extracted << Words(page);
        for (const PdfPage& page : layout.pages)
            drawn << DrawnWords(page);
        // The words of all pages are compared as one sequence, so a character lost at a page break
        // also shows up.
        EXPECT_EQ(extracted, drawn) << family;
    }
}

// The directory named missing does not exist, so the file cannot be created.
TEST(PdfTranscriptFile, UnwritableTargetSaysSoAndLeavesNothing) {
    QTemporaryDir dir;
    const PdfWriteResult r =
        CPdfTranscript().WriteTranscript(dir.filePath("missing/t.pdf"), Input(3));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QString::fromUtf8(kPdfCannotCreate));
    // A failed write must not leave a partial file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/t.pdf")));
}

TEST(PdfCameraPictures, OnePicturePerPageThenThePicturesAreGone) {
    QTemporaryDir dir;
    const QString pictures = CameraPictureDir(dir.path());
    CPdfTranscript writer;
    PdfWriteResult r;
    // Before the directory holds any picture, the result is -1 and the message is
    // kNoCameraPictures.
    EXPECT_EQ(writer.WriteCameraPictures(dir.filePath("c.pdf"), pictures, &r), -1);
    EXPECT_EQ(r.message, QString::fromUtf8(kNoCameraPictures));

    // A picture in a subdirectory counts as well as one at the top.
    ASSERT_TRUE(QDir().mkpath(pictures + "/sub"));
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(pictures + "/1.jpg"));
    ASSERT_TRUE(image.save(pictures + "/sub/2.png"));
    // The target cannot be written: nothing is consumed.
    EXPECT_EQ(writer.WriteCameraPictures(dir.filePath("missing/c.pdf"), pictures, &r), 0);
    EXPECT_TRUE(QFile::exists(pictures + "/1.jpg"));

    // Success returns 1 and deletes every picture, including the one in the subdirectory.
    EXPECT_EQ(writer.WriteCameraPictures(dir.filePath("c.pdf"), pictures, &r), 1);
    EXPECT_FALSE(QFile::exists(pictures + "/1.jpg"));
    EXPECT_FALSE(QFile::exists(pictures + "/sub/2.png"));
    if (HavePdfToText()) {
        // Two textless pages print as "\f\f". Split gives three empty pieces and the last is
        // removed, leaving 2.
        EXPECT_EQ(PdfPages(dir.filePath("c.pdf")).size(), 2); // two pages without text
    }
}
