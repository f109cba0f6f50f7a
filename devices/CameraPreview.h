// The camera window's picture: the newest frame, scaled to the area with its
// proportions kept, and the texts over it: the stamp shown after a photo, and
// during a recording the name and time in the top band and the recorded time
// in the bottom band. The texts are painted over the picture only; the photo
// and the recording carry none of them.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class CameraPreview : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreview(QWidget* parent = nullptr);

    void setFrame(const QImage& frame);
    void clearFrame();
    const QImage& frame() const { return m_frame; }
    // Top left, red "黑体" 28 points on a 1280-pixel frame (18 on 640).
    void setStamp(const QString& stamp);
    // Both empty: no recording bands.
    void setRecordingBands(const QString& top, const QString& bottom);
    QString stamp() const { return m_stamp; }
    QString recordingTop() const { return m_top; }
    QString recordingBottom() const { return m_bottom; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect pictureRect() const;

    QImage m_frame;
    QString m_stamp;
    QString m_top;
    QString m_bottom;
};
