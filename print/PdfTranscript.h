// The PDF writer CPdfTranscript: the transcript PDF laid out for the
// community-correction transcript types (the PDF the upload sends to the
// record server) and the document-camera PDF (one picture per page).
//
// The transcript PDF is first laid out as data (which text, rule and image
// at which position of which page; positions in PDF points from the page's
// lower left corner, as the layout is specified), then painted with
// QPdfWriter + QPainter. Every text is drawn word by word at its place, so
// the text layer holds exactly the words on the page.
#pragma once

#include "app/TranscriptRecord.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace pdf_geometry {
inline constexpr double kPageWidth = 595, kPageHeight = 842;
inline constexpr double kPtPerMmX = 595.0 / 210, kPtPerMmY = 842.0 / 297;
inline constexpr double kBlank = 17, kHalfBlank = 8.5; // page-number and count blanks
inline constexpr double kSignatureX = 73;
inline constexpr double kUnderlineRight = 533;
inline constexpr double kTitleTop = 79;
inline constexpr double kRowPitch = 28; // a line distance of 10 mm
} // namespace pdf_geometry

// The fonts of the writer: "gothic" for titles and labels, the body font for
// the transcript lines and the heading values.
enum class PdfFont { Gothic, Body };

struct PdfText {
    QString text;
    double x = 0, y = 0; // baseline start (left) or the box's left edge (centred)
    PdfFont font = PdfFont::Gothic;
    double size = 16;
    bool centred = false; // centred in [x, x + width]
    double width = 0;
    bool fitToWidth = false; // shrunk to `width` when wider
};
struct PdfRule {
    double x0 = 0, y = 0, x1 = 0;
    double lineWidth = 1;
};
struct PdfImage {
    QString path;
    double x = 0, y = 0, width = 0, height = 0; // lower left corner and size
    double opacity = 1;
};
struct PdfPage {
    std::vector<PdfText> texts;
    std::vector<PdfRule> rules;
    std::vector<PdfImage> images;
};
struct PdfTranscriptLayout {
    QStringList bodyFamilies; // the faces the body font is drawn with
    std::vector<PdfPage> pages;
};

// Everything the transcript PDF is made from.
struct PdfTranscriptInput {
    TranscriptRecord record; // the particulars; record.text is not read
    QString typeName;        // the transcript type shown under the title (jyx_format)
    QString unitName;        // the title
    QString headingTemplate; // lines split at "\n"
    QStringList lines;       // PrintLines: the transcript text broken into lines
    QString bodyFamily = QStringLiteral("仿宋");
    int bodySize = 16;
    int lineDistance = 10;      // millimetres: 8, 10 or 12
    int pageNumberPosition = 0; // 0 top right, 1 bottom right, 2 bottom left, else none
    int countFlag = 0;          // 1 prints "第    次询问" with the interview count
    int dateFlag = 0;           // 0 prints the signing date, 1 does not
    int qrFlag = 0;             // 1 shows the QR image
    QDate today;
    QString qrImagePath;  // the QR image ("2wm.bmp"), drawn when the flag asks for it
    QString pageImageDir; // where page images "<page>.jpg" are looked for; empty: none
    QString checkCode;    // "校验码 <code>" under each page number when set
};

// The program directory's QR image and page images (program directory +
// "/2wm.bmp" and "/导出文档").
void UseProgramDirImages(PdfTranscriptInput& input, const QString& programDir);

// A type name shorter than 9 GBK bytes with a blank after every character.
QString PdfTypeTitle(const QString& typeName);
// The signature-line text of a type for the signing-date flag.
QString SignatureLine(const QString& typeName, int dateFlag);
// The first-page rows of transcript lines and the rows of a continuation page
// (its frame rows included) for a line distance and J heading rows.
int FirstPageRows(int headingRows, int lineDistance);
int ContinuationRows(int lineDistance);
// max(1, ...): the pages L lines take.
int PdfPageCount(int lineCount, int headingRows, int lineDistance);
// The heading value a label of the heading template stands for; empty for
// an unknown label.
QString HeadingValue(const QString& label, const TranscriptRecord& r);
// The recognised labels, longest first.
const QStringList& HeadingLabels();
// "2024年05月01日09时30分至10时45分" (the end date is written when it differs).
QString InterviewTimeText(const QString& start, const QString& end);

PdfTranscriptLayout LayOutPdfTranscript(const PdfTranscriptInput& input);

class QPainter;
// Paints page `index` of the layout with a painter whose unit is the point
// and whose origin is the page's top left corner (the PDF, or an image).
// Images that cannot be loaded are added to `warnings`.
void PaintPdfPage(QPainter& painter, const PdfTranscriptLayout& layout, int index,
                  QStringList* warnings = nullptr);

struct PdfWriteResult {
    bool ok = false;
    QString message;      // what the officer is told when it failed
    QStringList warnings; // images that could not be loaded; the document went on
};

inline constexpr const char* kPdfCannotCreate =
    "创建pdf失败！确认文件是否已打开？请关闭pdf文件重试！";
inline constexpr const char* kNoCameraPictures = "高拍仪目录下没有图片!";

class CPdfTranscript {
public:
    // Writes the transcript PDF through a temporary file; nothing is left at
    // `path` when it fails.
    PdfWriteResult WriteTranscript(const QString& path, const PdfTranscriptInput& input);
    PdfWriteResult WriteLayout(const QString& path, const PdfTranscriptLayout& layout,
                               const QString& title);
    // Puts every picture under `pictureDir` (depth first, by name) on a page
    // of its own: 1 when written (the pictures are then deleted), 0 when the
    // file cannot be written, -1 when there are no pictures.
    int WriteCameraPictures(const QString& path, const QString& pictureDir,
                            PdfWriteResult* result = nullptr);
};

// The document camera's picture folder: program directory + "/高拍仪/图片".
QString CameraPictureDir(const QString& programDir);
