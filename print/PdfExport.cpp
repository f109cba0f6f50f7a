/*
 * Runs the shared page painter over a range of layout pages on any paged device. WritePdfPages
 * uses it to produce an A4, zero-margin PDF at kPdfResolution dpi. A QPdfWriter paints into a
 * QSaveFile, and the file is committed only when every page was drawn; on any failure the
 * temporary file is cancelled and `error` gets the reason.
 */
#include "print/PdfExport.h"

#include "print/PagePainter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

PaintResult PaintPages(QPagedPaintDevice& device, const DocumentLayout& layout, int firstPage,
                       int lastPage) {
    const int count = int(layout.pages.size());
    // A lastPage of -1 or past the end means the final page; e.g. 5 pages with lastPage 9 give 4.
    // firstPage is not adjusted, and paintPage draws nothing for an index outside the layout.
    if (lastPage < 0 || lastPage >= count)
        lastPage = count - 1;
    QPainter painter;
    if (!painter.begin(&device))
        return PaintResult::NotStarted;
    const PagePainter pages(layout,
                            PageDevice::printer(device.logicalDpiX(), device.logicalDpiY()));
    bool ok = true;
    for (int i = firstPage; i <= lastPage && ok; ++i) {
        // Each page after the first needs its own newPage; the first failure ends the loop and the
        // result becomes Broken.
        if (i > firstPage)
            ok = device.newPage();
        if (ok)
            pages.paintPage(painter, i, QPointF(0, 0));
    }
    return painter.end() && ok ? PaintResult::Done : PaintResult::Broken;
}

bool WritePdf(const QString& path, const DocumentLayout& layout, QString* error) {
    return WritePdfPages(path, layout, 0, -1, error);
}

bool WritePdfPages(const QString& path, const DocumentLayout& layout, int firstPage, int lastPage,
                   QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    bool painted = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setTitle(layout.typeTitle);
        writer.setCreator(QStringLiteral("Jyx"));
        painted = PaintPages(writer, layout, firstPage, lastPage) == PaintResult::Done;
    }
    if (!painted) {
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("the pages could not be drawn");
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
