// The writing area of the screen pad: strokes of a pen tablet (with its
// pressure) or of a mouse or touch screen, drawn as they are written on a
// white sheet with a base line.
#pragma once

#include "print/InkStrokes.h"

#include <QWidget>

class SignatureCanvas : public QWidget {
    Q_OBJECT
public:
    explicit SignatureCanvas(QWidget* parent = nullptr);

    const InkStrokes& strokes() const { return m_strokes; }
    void clear();

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    InkStrokes m_strokes;
    bool m_tabletDown = false;
};
