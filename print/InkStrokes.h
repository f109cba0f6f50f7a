// Strokes written with a pen or a mouse on the screen pad, and the picture
// they make: dark ink on a transparent ground, cut to the strokes with a
// small margin, as a PNG like the pads deliver.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;

struct InkPoint {
    QPointF pos;
    double pressure = 0.5; // 0..1; a mouse writes with 0.5
};

class InkStrokes {
public:
    void begin(QPointF pos, double pressure);
    // Adds a point to the stroke begun last; nothing without one.
    void extend(QPointF pos, double pressure);
    void end();
    void clear();

    bool isEmpty() const { return m_strokes.empty(); }
    int strokeCount() const { return int(m_strokes.size()); }
    bool writing() const { return m_open; }
    // Every point's pen included.
    QRectF bounds() const;

    // Draws the strokes in the painter's coordinates (those of the points).
    void paint(QPainter& painter) const;
    // The strokes cut out with `margin` pixels around them; null when empty.
    QImage image(int margin = 12) const;
    QByteArray png() const;

    // The pen's width for a pressure: thin for a light touch, never invisible.
    static double penWidth(double pressure);

private:
    std::vector<std::vector<InkPoint>> m_strokes;
    bool m_open = false;
};
