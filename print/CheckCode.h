// The check code beside the page number: the first 8 hexadecimal digits of
// the hash of the version a page shows (app/TranscriptVersions.h), so a
// paper copy can be matched to its record with `jyx-admin verify` and the
// version list. Printed only when the installation asks for it in the
// setting file print.conf of the program directory:
//   check_code=1
// A transcript without versions, or one changed outside the program, gets
// no code: no version vouches for what the page shows.
#pragma once

#include <QString>

class Database;
struct PrintDocument;

inline constexpr const char* kPrintSettingsFile = "print.conf";

// Whether print.conf in `programDir` switches the check code on.
bool CheckCodeEnabled(const QString& programDir);
// The code of the stored transcript `recordId`; empty when no version
// vouches for its stored content.
QString CheckCodeFor(Database& db, const QString& recordId);
// Sets the document's code as the setting and the record say now; true
// when it changed (the pages must be laid out again).
bool UpdateCheckCode(Database& db, const QString& programDir, PrintDocument& doc);
