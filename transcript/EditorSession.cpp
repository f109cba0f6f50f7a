/*
 * Holds one editor's state and decisions that need no window. It reads and saves through a
 * TranscriptStore, and keeps the record id and mode. It also keeps the last-saved content that
 * hasChanges compares against, and a temporary folder for the photo file. open sets the id, mode
 * and photo from a stored row. save and periodicSave change the id and the saved content only on
 * success. cleanUp removes orphan family rows and the photo. Free helpers compute the ask-again
 * count and the text handed to printing.
 */
#include "transcript/EditorSession.h"

#include "app/Database.h"

#include <QDir>
#include <QFile>

bool IsSpecialUnit(const QString& unitName) {
    return unitName.contains(QString::fromUtf8(kSpecialUnitMark));
}

QString AskAgainCount(const QString& storedCount) {
    // Like atoi: leading digits count, anything else is 0.
    int count = 0;
    for (const QChar c : storedCount.trimmed()) {
        // Parsing stops at the first non-digit, at a digit outside ASCII, or once count passes
        // 100000, which keeps count * 10 within int.
        if (!c.isDigit() || c.unicode() > 127 || count > 100000)
            break;
        count = count * 10 + c.digitValue();
    }
    // Example: "3" gives "4". An empty text or "abc" gives 0, then max(1, 2) = "2".
    return QString::number(std::max(count + 1, 2));
}

QString PrintableText(const QString& text) {
    const QString question = QStringLiteral("是否申请回避？");
    QString rest = text;
    const int at = text.indexOf(question);
    if (at >= 0) {
        rest = text.mid(at + question.size());
        // The line break after the question goes with it ("\r\n" or "\n").
        if (rest.startsWith(QLatin1String("\r\n")))
            rest.remove(0, 2);
        else if (rest.startsWith(QLatin1Char('\n')))
            rest.remove(0, 1);
    }
    // The emptiness check ignores line breaks, so a text holding only "\r\n" after the question
    // still gets the default heading.
    const QString bare = QString(rest).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return bare.isEmpty() ? QStringLiteral("被询问人：\n") : rest;
}

EditorSession::EditorSession(Database& db, EditorContext context)
    : m_db(db), m_context(std::move(context)),
      m_store(db, {m_context.loginName, m_context.officerName, m_context.transcriptType}),
      m_photoDir(QDir::temp().filePath(QStringLiteral("jyx-photo-XXXXXX"))) {}

QString EditorSession::photoFile() const {
    return m_photoDir.filePath(QStringLiteral("photo.bmp"));
}

bool EditorSession::takeCardPhoto(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return false;
    m_photo = bytes.toStdString();
    m_cardPhoto = path;
    return true;
}

SaveResult EditorSession::save(const TranscriptRecord& r) {
    SaveResult result = m_store.save(r, m_recordId, SaveKind::Explicit, m_photo);
    if (result.ok()) {
        m_recordId = result.recordId;
        m_saved = r;
    }
    return result;
}

std::optional<SaveResult> EditorSession::periodicSave(const TranscriptRecord& r, bool visible) {
    // PeriodicSaveDue decides from the clock's elapsed time, whether the editor is visible, the
    // template dialog flag and the interviewee's name.
    if (!PeriodicSaveDue(m_clock.elapsed(), visible, templateDialogOpen, r.name))
        return std::nullopt;
    // Saving an unchanged transcript again would only mark an uploaded row
    // as not uploaded.
    if (!m_recordId.isEmpty() && !hasChanges(r))
        return std::nullopt;
    SaveResult result = m_store.save(r, m_recordId, SaveKind::Periodic, m_photo);
    if (result.ok()) {
        m_recordId = result.recordId;
        m_saved = r;
    }
    return result;
}

QString EditorSession::startInterviewRefusal(const TranscriptRecord& r) const {
    if (r.name.isEmpty())
        return QString::fromUtf8(save_text::kEmptyName);
    if (!HasFullIdNumber(r))
        return QString::fromUtf8(save_text::kBadIdNumber);
    return {};
}

EditorSession::CloseAction EditorSession::closeAction(const TranscriptRecord& r) const {
    if (!hasChanges(r))
        return CloseAction::Close;
    return IsComplete(r) ? CloseAction::SaveSilently : CloseAction::AskDiscard;
}

LoadResult EditorSession::open(const QString& id, EditorMode mode, TranscriptRecord& r) {
    std::string blob;
    TranscriptRecord stored;
    const LoadResult result = m_store.read(id, stored, &blob);
    if (!result)
        return result;
    m_recordId = id;
    m_mode = mode;
    if (mode == EditorMode::AskAgain)
        stored.times = AskAgainCount(stored.times);
    // The stored blob is the picture file's bytes and one zero byte.
    QFile::remove(photoFile());
    m_photo.reset();
    m_cardPhoto.clear();
    if (WritePhotoFile(photoFile(), blob)) {
        // The trailing zero byte is dropped only when present, so a blob without it keeps every
        // byte.
        m_photo = blob.substr(0, blob.size() - (blob.back() == '\0' ? 1 : 0));
        m_cardPhoto = photoFile();
    }
    // The caller's record is overwritten only after a successful read; on failure it is left
    // untouched.
    r = stored;
    return result;
}

void EditorSession::cleanUp() {
    DeleteOrphanFamilyRows(m_db);
    QFile::remove(photoFile());
    m_photo.reset();
    m_cardPhoto.clear();
}
