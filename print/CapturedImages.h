// The image files of the captures, as the print dialog keeps them in the
// program directory while a transcript is shown: "<ID number>_sig.png",
// "_sig1.png" and "_fig.png" (the names of SignatureImagePaths).
#pragma once

#include "net/SignatureService.h"
#include "print/PageModel.h"

#include <QByteArray>
#include <QString>

QString CaptureImagePath(const QString& dir, const QString& idNumber, CaptureKind kind);

// Replaces the file with `png` in one step (a temporary file renamed into
// place), so an earlier picture stays whole until the new one is complete.
bool WriteCaptureImage(const QString& path, const QByteArray& png, QString* error = nullptr);

// Whether the file holds an image the pages can show.
bool IsReadableImage(const QString& path);

// The part of a pad's picture that holds ink: the transparent or white
// margins around the strokes cut off, so the signature fills its place on
// the page. A picture without ink stays as it is.
QImage TrimmedToInk(const QImage& picture);

// The pictures the files of `idNumber` in `dir` hold, trimmed to their ink;
// a missing or unreadable file leaves its picture empty.
SignaturePictures LoadSignaturePictures(const QString& dir, const QString& idNumber);
