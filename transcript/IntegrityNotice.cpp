/*
 * Turns an IntegrityReport from TranscriptVersions into warning text, and shows it when the editor
 * opens a stored transcript.
 */
#include "transcript/IntegrityNotice.h"

#include "app/TranscriptVersions.h"
#include "ui/Prompt.h"

QString IntegrityNoticeText(const IntegrityReport& report) {
    switch (report.state) {
    case Integrity::Tampered:
        return QStringLiteral("注意：") + report.text() +
               QStringLiteral("\n显示的是当前存储的内容，请核实后再使用。");
    case Integrity::ChangedAfterSeal:
        return QStringLiteral("注意：") + report.text() +
               QStringLiteral("\n当前内容与被询问人签名确认的内容不同。");
    // An intact transcript, or any other state, yields empty text, which WarnIfAltered treats as
    // nothing to show.
    default:
        return {};
    }
}

bool WarnIfAltered(QWidget* editor, Database& db, const QString& id) {
    const QString text = IntegrityNoticeText(TranscriptVersions(db).check(id));
    if (text.isEmpty())
        return false;
    Messages().show(editor, text, Prompt::Icon::Warning);
    return true;
}
