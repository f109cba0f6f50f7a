/*
 * Maps each capture kind to its file among SignatureImagePaths, writes a pad's PNG through a save
 * file, and reads the pictures back for the pages. LoadSignaturePictures joins these: each of the
 * three files is read with its format taken from its bytes, then cut to the box around its ink
 * plus a two-pixel margin.
 */
#include "print/CapturedImages.h"

#include "print/SignatureFiles.h"

#include <QImageReader>

#include <QSaveFile>
#include <algorithm>

namespace {
// Position in the list SignatureImagePaths returns: 0 signature, 1 closing, 2 fingerprint; a value
// outside the enum falls back to 0.
int IndexOf(CaptureKind kind) {
    switch (kind) {
    case CaptureKind::Signature:
        return 0;
    case CaptureKind::Closing:
        return 1;
    case CaptureKind::Fingerprint:
        return 2;
    }
    return 0;
}

// Paper and transparency are no ink.
bool IsInk(QRgb pixel) {
    // Ink needs alpha above 24 and at least one channel at or below 235, so (240,240,240) is paper
    // while (240,240,200) is ink.
    constexpr int kPaper = 235;
    return qAlpha(pixel) > 24 &&
           !(qRed(pixel) > kPaper && qGreen(pixel) > kPaper && qBlue(pixel) > kPaper);
}

QImage ReadImage(const QString& path) {
    QImageReader reader(path);
    // The bytes, not the file suffix, choose the decoder.
    reader.setDecideFormatFromContent(true);
    return reader.read();
}
} // namespace

QString CaptureImagePath(const QString& dir, const QString& idNumber, CaptureKind kind) {
    return SignatureImagePaths(dir, idNumber).value(IndexOf(kind));
}

bool WriteCaptureImage(const QString& path, const QByteArray& png, QString* error) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.commit())
        return true;
    // The message comes from whichever step failed: open, a short write or the commit.
    if (error)
        *error = file.errorString();
    return false;
}

bool IsReadableImage(const QString& path) {
    return !ReadImage(path).isNull();
}

QImage TrimmedToInk(const QImage& picture) {
    if (picture.isNull())
        return picture;
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    // The bounds start inverted, so the first ink pixel sets all four; right still at -1 after the
    // scan means no ink was found.
    int left = argb.width(), right = -1, top = argb.height(), bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (IsInk(line[x])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return picture;
    constexpr int kMargin = 2;
    // Ink spanning (10,5) to (50,20) becomes (8,3) to (52,22); the intersection clips a margin
    // that would pass the picture's edge.
    const QRect ink = QRect(QPoint(left, top), QPoint(right, bottom))
                          .adjusted(-kMargin, -kMargin, kMargin, kMargin)
                          .intersected(picture.rect());
    return picture.copy(ink);
}

SignaturePictures LoadSignaturePictures(const QString& dir, const QString& idNumber) {
    SignaturePictures pictures;
    // Without an ID number all three pictures stay empty and no file is looked up.
    if (idNumber.isEmpty())
        return pictures;
    auto read = [&](CaptureKind kind) {
        return TrimmedToInk(ReadImage(CaptureImagePath(dir, idNumber, kind)));
    };
    pictures.signature = read(CaptureKind::Signature);
    pictures.closing = read(CaptureKind::Closing);
    pictures.fingerprint = read(CaptureKind::Fingerprint);
    return pictures;
}
