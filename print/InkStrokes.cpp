/*
 * Records pen strokes as lists of points with pressure and turns them into a picture. begin opens
 * a new stroke, extend adds points to the last stroke while it is open, and end closes it. paint
 * draws each stroke as round-capped segments whose width follows pressure, or as a disc for a lone
 * point. image paints onto a transparent canvas cut to bounds plus a margin, and png encodes that
 * canvas.
 */
#include "print/InkStrokes.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
const QColor kInk(15, 15, 40);
// Strokes are written large on the screen and shown small on the page.
constexpr double kBaseWidth = 6.0;
} // namespace

double InkStrokes::penWidth(double pressure) {
    // A non-finite pressure counts as 0.5 and the result is clamped to 0..1, so the width runs
    // from 6 × 0.35 = 2.1 up to 6 × 1.65 = 9.9; pressure 0.5 gives 6 × 1.0 = 6.
    const double p = std::clamp(std::isfinite(pressure) ? pressure : 0.5, 0.0, 1.0);
    return kBaseWidth * (0.35 + 1.3 * p);
}

void InkStrokes::begin(QPointF pos, double pressure) {
    // Every begin starts a new stroke holding its first point, so a stroke is never empty and a
    // tap alone becomes a dot.
    m_strokes.push_back({{pos, pressure}});
    m_open = true;
}

void InkStrokes::extend(QPointF pos, double pressure) {
    if (!m_open || m_strokes.empty())
        return;
    std::vector<InkPoint>& stroke = m_strokes.back();
    // A repeated position would add a zero-length segment; it is dropped together with its
    // pressure.
    if (stroke.back().pos == pos)
        return;
    stroke.push_back({pos, pressure});
}

void InkStrokes::end() {
    m_open = false;
}

void InkStrokes::clear() {
    m_strokes.clear();
    m_open = false;
}

QRectF InkStrokes::bounds() const {
    QRectF r;
    for (const auto& stroke : m_strokes)
        for (const InkPoint& p : stroke) {
            // Half the pen width plus one pixel for antialiasing; the null rectangle r starts with
            // adds nothing to the union.
            const double w = penWidth(p.pressure) / 2 + 1;
            r = r.united(QRectF(p.pos - QPointF(w, w), QSizeF(2 * w, 2 * w)));
        }
    return r;
}

void InkStrokes::paint(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(kInk);
    for (const auto& stroke : m_strokes) {
        // A lone point would draw no line, so it becomes a disc whose diameter is the pen width,
        // the same as a segment's round cap.
        if (stroke.size() == 1) { // a dot
            const double r = penWidth(stroke[0].pressure) / 2;
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(stroke[0].pos, r, r);
            continue;
        }
        for (std::size_t i = 1; i < stroke.size(); ++i) {
            // Each segment takes the mean pressure of its ends: 0.2 and 0.6 give 0.4, so 6 × (0.35
            // + 0.52) = 5.22.
            const double pressure = (stroke[i - 1].pressure + stroke[i].pressure) / 2;
            painter.setPen(
                QPen(kInk, penWidth(pressure), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawLine(stroke[i - 1].pos, stroke[i].pos);
        }
    }
    // Undoes the hint, pen and brush set here, so the caller's painter state is unchanged.
    painter.restore();
}

QImage InkStrokes::image(int margin) const {
    if (isEmpty())
        return {};
    // toAlignedRect rounds the bounds out to whole pixels before the margin is added on every
    // side.
    const QRect area = bounds().toAlignedRect().adjusted(-margin, -margin, margin, margin);
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Shifts the area's top-left corner to pixel (0, 0), so the points keep their own coordinates.
    painter.translate(-area.topLeft());
    paint(painter);
    // Ends painting before the image is returned.
    painter.end();
    return image;
}

QByteArray InkStrokes::png() const {
    const QImage picture = image();
    // No strokes give a null image and so an empty byte array.
    if (picture.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}
