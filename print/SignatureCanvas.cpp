/*
 * Implements a signing widget that collects ink strokes from a pen tablet, with its pressure, or
 * from the left mouse button into InkStrokes. It paints them over a white sheet with a dashed base
 * line. `changed` is emitted when a stroke ends or the sheet is cleared. m_tabletDown shuts out
 * mouse handling while the pen is down.
 */
#include "print/SignatureCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>

namespace {
// A mouse reports no pressure, so its strokes use this fixed middle value.
constexpr double kMousePressure = 0.5;
}

SignatureCanvas::SignatureCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName("signatureCanvas");
    // paintEvent fills the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void SignatureCanvas::clear() {
    m_strokes.clear();
    update();
    emit changed();
}

void SignatureCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // A base line to sign on, as on paper.
    p.setPen(QPen(QColor(180, 190, 205), 2, Qt::DashLine));
    // For a 300×200 widget the base line runs at y 150 from x 30 to x 270.
    const int y = height() * 3 / 4;
    p.drawLine(width() / 10, y, width() * 9 / 10, y);
    m_strokes.paint(p);
}

void SignatureCanvas::tabletEvent(QTabletEvent* event) {
    const QPointF pos = event->position();
    switch (event->type()) {
    case QEvent::TabletPress:
        m_tabletDown = true;
        m_strokes.begin(pos, event->pressure());
        break;
    case QEvent::TabletMove:
        if (m_tabletDown)
            m_strokes.extend(pos, event->pressure());
        break;
    // `changed` is emitted on every pen release, even one with no press seen before it.
    case QEvent::TabletRelease:
        if (m_tabletDown)
            m_strokes.end();
        m_tabletDown = false;
        emit changed();
        break;
    default:
        break;
    }
    // Accepted: no mouse events are made from the pen as well.
    event->accept();
    update();
}

void SignatureCanvas::mousePressEvent(QMouseEvent* event) {
    // While the pen is down, mouse events are ignored; only the left button draws.
    if (m_tabletDown || event->button() != Qt::LeftButton)
        return;
    m_strokes.begin(event->position(), kMousePressure);
    update();
}

void SignatureCanvas::mouseMoveEvent(QMouseEvent* event) {
    // Move events carry no single button, so the held-buttons mask is tested instead.
    if (m_tabletDown || !(event->buttons() & Qt::LeftButton))
        return;
    m_strokes.extend(event->position(), kMousePressure);
    update();
}

void SignatureCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (m_tabletDown || event->button() != Qt::LeftButton)
        return;
    m_strokes.end();
    update();
    emit changed();
}
