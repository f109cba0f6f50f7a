/*
 * Paints the newest frame centred and scaled on black, or a grey placeholder text when there is no
 * frame, then draws the red texts over it. Each setter only stores its value and calls update(),
 * so all drawing happens in paintEvent.
 */
#include "devices/CameraPreview.h"

#include <QPainter>

namespace {
// Height in widget pixels of each recording band.
constexpr int kBandHeight = 30;
}

CameraPreview::CameraPreview(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole widget black first, so Qt can skip clearing the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CameraPreview::setFrame(const QImage& frame) {
    m_frame = frame;
    update();
}

void CameraPreview::clearFrame() {
    m_frame = QImage();
    update();
}

void CameraPreview::setStamp(const QString& stamp) {
    m_stamp = stamp;
    update();
}

void CameraPreview::setRecordingBands(const QString& top, const QString& bottom) {
    m_top = top;
    m_bottom = bottom;
    update();
}

// Example: a 1280 x 720 frame in an 800 x 600 widget gives 800 x 450 at (0, 75). With no frame,
// the whole widget is used.
QRect CameraPreview::pictureRect() const {
    if (m_frame.isNull())
        return rect();
    QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void CameraPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QRect picture = pictureRect();
    if (m_frame.isNull()) {
        p.setPen(QColor(160, 160, 160));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("没有画面"));
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(picture, m_frame);
    }
    p.setPen(Qt::red);
    if (!m_stamp.isEmpty() && !m_frame.isNull()) {
        // The stamp's size follows the frame, as if drawn into it.
        const double scale = double(picture.width()) / m_frame.width();
        QFont font(QStringLiteral("黑体"));
        font.setPointSizeF((m_frame.width() == 640 ? 18 : 28) * scale);
        p.setFont(font);
        p.drawText(picture.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, m_stamp);
    }
    // The bands are drawn even without a frame, and then they span the whole widget.
    if (!m_top.isEmpty() || !m_bottom.isEmpty()) {
        QFont font(QStringLiteral("黑体"));
        font.setPixelSize(18);
        p.setFont(font);
        p.drawText(QRect(picture.left() + 8, picture.top(), picture.width() - 16, kBandHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, m_top);
        // Ends at picture.bottom(), which is one pixel above the picture's lower edge.
        p.drawText(QRect(picture.left() + 8, picture.bottom() - kBandHeight, picture.width() - 16,
                         kBandHeight),
                   Qt::AlignRight | Qt::AlignVCenter, m_bottom);
    }
}
