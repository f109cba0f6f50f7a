/*
 * Decides whether a print document carries a check code and which: the check_code key of
 * print.conf switches it on, and the code is derived from the last version hash when
 * TranscriptVersions finds the record intact, sealed or changed after sealing.
 */
#include "print/CheckCode.h"

#include "app/TranscriptVersions.h"
#include "print/PageModel.h"
#include "text/SettingsText.h"

bool CheckCodeEnabled(const QString& programDir) {
    const auto text = ReadSettingFile(programDir.toStdString(), kPrintSettingsFile);
    bool on = false;
    if (text)
        ForEachSetting(*text, [&](std::string_view key, std::string_view value) {
            // Each check_code line overwrites the result, so the last one wins; a missing file or
            // key leaves it off.
            if (key != "check_code")
                return;
            const QString v = QString::fromUtf8(value.data(), qsizetype(value.size())).toLower();
            // Compared in lower case, so "Yes" or "ON" also switch it on; any other value switches
            // it off.
            on = v == "1" || v == "yes" || v == "true" || v == "on";
        });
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
    // A blank form or a disabled setting yields an empty code, which still replaces a code set
    // earlier.
    const QString code = doc.blankForm || !CheckCodeEnabled(programDir)
                             ? QString()
                             : CheckCodeFor(db, doc.particulars.recordId);
    if (code == doc.checkCode)
        return false;
    doc.checkCode = code;
    return true;
}
