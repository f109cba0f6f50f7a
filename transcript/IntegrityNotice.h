// What the editor tells the officer when it opens a stored transcript that
// was changed outside the program or after it was signed
// (app/TranscriptVersions.h).
#pragma once

#include <QString>

class Database;
class QWidget;
struct IntegrityReport;

// The warning for a report; empty when there is nothing to say.
QString IntegrityNoticeText(const IntegrityReport& report);
// Shows the warning for the stored transcript `id`, if any; true when shown.
bool WarnIfAltered(QWidget* editor, Database& db, const QString& id);
