// Letter files of the program's "告知书" folder: the text of a Word document
// for reading aloud. A .docx is read by the program itself (its
// word/document.xml); a .doc through the catdoc converter when it is
// installed; any other file is opened with its default program.
#pragma once

#include <QString>

enum class LetterFileKind { Docx, Doc, Other };
// By the file's extension, in any case.
LetterFileKind LetterFileKindOf(const QString& path);

// Largest document part read from a .docx (its XML), and largest text taken
// from the converter.
inline constexpr qint64 kMaxLetterDocumentBytes = 64ll * 1024 * 1024;
inline constexpr qint64 kMaxLetterTextChars = 4ll * 1024 * 1024;

struct LetterFileText {
    bool ok = false;
    QString text;  // paragraphs separated by line breaks
    QString error; // why there is no text (shown to the user)
};

// The text of a .docx: the text runs of word/document.xml, one line per
// paragraph; tabs and line breaks inside a paragraph kept, deleted text
// (tracked changes) and field codes left out.
LetterFileText DocxText(const QString& path);
// The text of word/document.xml itself.
LetterFileText DocxXmlText(const QByteArray& xml);

// The converter that reads .doc files, and whether it is installed.
inline constexpr const char* kDocConverter = "catdoc";
bool DocConverterInstalled();
// The text of a .doc through the converter (UTF-8 output), waiting at most
// `timeoutMs`.
LetterFileText DocText(const QString& path, int timeoutMs = 15000);

// What the letter window reads for a file of kind Docx or Doc.
LetterFileText ReadLetterText(const QString& path);
