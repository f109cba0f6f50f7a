#include "print/CheckCode.h"

#include "app/TranscriptVersions.h"
#include "print/PageModel.h"

#include <QFile>

bool CheckCodeEnabled(const QString& programDir) {
    QFile file(programDir + u'/' + QString::fromUtf8(kPrintSettingsFile));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool on = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (line.startsWith(u'#') || eq < 0 || line.left(eq).trimmed() != "check_code")
            continue;
        const QString value = line.mid(eq + 1).trimmed().toLower();
        on = value == "1" || value == "yes" || value == "true" || value == "on";
    }
    return on;
}

QString CheckCodeFor(Database& db, const QString& recordId) {
    if (recordId.isEmpty())
        return {};
    const IntegrityReport report = TranscriptVersions(db).check(recordId);
    switch (report.state) {
    case Integrity::Intact:
    case Integrity::Sealed:
    case Integrity::ChangedAfterSeal:
        return CheckCodeOf(report.lastHash);
    default:
        return {};
    }
}

bool UpdateCheckCode(Database& db, const QString& programDir, PrintDocument& doc) {
    const QString code = doc.blankForm || !CheckCodeEnabled(programDir)
                             ? QString()
                             : CheckCodeFor(db, doc.particulars.recordId);
    if (code == doc.checkCode)
        return false;
    doc.checkCode = code;
    return true;
}
