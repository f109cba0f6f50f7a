// The pictures the stand-ins of the signature pads and the document camera
// deliver: a signature drawn from a name, a closing statement, a fingerprint
// and a photographed page. Drawn, not random, so every run gives the same.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The name in brush-like strokes with a flourish, dark ink on transparent.
QImage DrawnSignature(const QString& name);
// The closing statement written out and signed.
QImage DrawnClosing(const QString& name);
// Ridges of a fingerprint, as a pad's sensor gives them.
QImage DrawnFingerprint();
// A sheet of paper as a document camera photographs it, numbered `page`.
QImage DrawnPage(int page);

QByteArray PngBytes(const QImage& image);
QByteArray JpegBytes(const QImage& image);
