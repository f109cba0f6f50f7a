#include "StandinPictures.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QColor kInk(20, 20, 70);

// If the named family is missing, Qt substitutes another font, so the strokes differ between
// machines.
QFont Handwriting(int pixels) {
    QFont font(QStringLiteral("楷体"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// A failed save is not reported; the caller gets whatever bytes were written, possibly none.
QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

QImage DrawnSignature(const QString& name) {
    QImage image(480, 180, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(kInk);
    p.setFont(Handwriting(96));
    p.drawText(QRect(20, 0, 440, 150), Qt::AlignCenter, name);
    // The flourish under the name.
    QPainterPath flourish(QPointF(40, 150));
    // The curve runs from (40,150) to (450,132), and its control points pull it down towards y
    // 178, just inside the 180-pixel height.
    flourish.cubicTo(QPointF(160, 120), QPointF(300, 178), QPointF(450, 132));
    p.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(flourish);
    return image;
}

QImage DrawnClosing(const QString& name) {
    QImage image(960, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(kInk);
    p.setFont(Handwriting(52));
    p.drawText(QRect(10, 10, 940, 110), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("以上笔录我已看过，与我所说的相符。"));
    p.setFont(Handwriting(64));
    p.drawText(QRect(10, 120, 940, 110), Qt::AlignRight | Qt::AlignVCenter, name);
    return image;
}

QImage DrawnFingerprint() {
    QImage image(200, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(100, 130);
    for (int ring = 1; ring <= 14; ++ring) {
        const double rx = 6.0 * ring, ry = 7.5 * ring;
        // Each ridge breaks off somewhere, as real ridges do.
        const int gapAt = (ring * 67) % 360;
        p.setPen(QPen(QColor(120, 20, 30), 3.2, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree. Each arc spans 300 degrees from gapAt+25, leaving
        // a 60-degree gap. For ring 1, gapAt is 67 and the arc runs from 92 round to 32 degrees.
        // The outermost ring, 84 by 105, still fits the 200 by 240 image.
        p.drawArc(QRectF(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry), (gapAt + 25) * 16,
                  300 * 16);
    }
    return image;
}

QImage DrawnPage(int page) {
    QImage image(1240, 1754, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 246));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    QFont title(QStringLiteral("黑体"));
    title.setPixelSize(64);
    p.setFont(title);
    p.drawText(QRect(0, 120, 1240, 100), Qt::AlignCenter,
               QStringLiteral("高拍仪拍摄的文书 第%1页").arg(page));
    p.setPen(QPen(QColor(60, 60, 60), 3));
    for (int row = 0; row < 24; ++row)
        p.drawLine(140, 320 + row * 56, 1100 - (row % 5) * 90, 320 + row * 56);
    p.setPen(QPen(QColor(200, 30, 30), 8));
    p.drawEllipse(QPointF(980, 1520), 110, 110); // a seal
    return image;
}

QByteArray PngBytes(const QImage& image) {
    return Encoded(image, "PNG");
}

QByteArray JpegBytes(const QImage& image) {
    return Encoded(image, "JPEG");
}
