/*
 * Holds the answer rules as plain string functions that share no state. An answer text is cut into
 * pieces at its separators, and the pieces after the first become the options. The marker tests in
 * the anonymous namespace decide which text goes in after a question, after a chosen answer and
 * after a common answer.
 */
#include "transcript/AnswerOptions.h"

#include "text/TextCodec.h"

namespace answers {

namespace {

bool HasAnswerMarker(const QString& t) {
    return t.contains(QStringLiteral("被询问人：")) || t.contains(QStringLiteral("被询问人:"));
}

bool HasQuestionMarker(const QString& t) {
    // "询问人：" is also a substring of "被询问人：", so this is true for answer lines too;
    // IsMarkedQuestion pairs it with HasAnswerMarker to tell the two apart.
    return t.contains(QStringLiteral("询问人：")) || t.contains(QStringLiteral("询问人:"));
}

} // namespace

QStringList SplitPieces(const QString& answerText) {
    QString text = answerText;
    // All three separators become one character, so mixed separators split alike: "问~D是被询问人：否"
    // becomes "问*是*否" and then the pieces "问", "是", "否".
    text.replace(QStringLiteral("~D"), QStringLiteral("*"));
    text.replace(QStringLiteral("被询问人："), QStringLiteral("*"));
    text.replace(QStringLiteral("被询问人:"), QStringLiteral("*"));
    return text.split(QLatin1Char('*'));
}

QStringList Options(const QString& answerText) {
    QStringList pieces = SplitPieces(answerText);
    QStringList options;
    // Piece 0 is skipped and empty pieces are dropped, so "x~D~D是" splits into "x", "", "是" and
    // gives the single option "是".
    for (qsizetype i = 1; i < pieces.size(); ++i)
        if (!pieces[i].isEmpty())
            options << pieces[i];
    return options;
}

int OptionRowHeight(const QString& option) {
    const std::size_t bytes = GbkLength(option.trimmed().toStdString());
    // The bounds are exclusive: 79 bytes gives 45, 80 gives 90, 159 gives 90 and 160 gives 135.
    if (bytes < 80)
        return 45;
    if (bytes < 160)
        return 90;
    return 135;
}

bool IsMarkedQuestion(const QString& question) {
    return HasQuestionMarker(question) && !HasAnswerMarker(question);
}

bool IsRecordQuestion(const QString& question) {
    return question.contains(QStringLiteral("执法人员表明身份、出示证件及被询问人确认的记录"));
}

bool OpensPicker(const QString& question, const QString& answerText) {
    return !answerText.isEmpty() && !question.contains(QStringLiteral("要求回避"));
}

QString QuestionInsertion(const QString& q, const QString& caretParagraph, bool atParagraphStart) {
    const QString marker = QStringLiteral("被询问人：\n");
    const bool marked = IsMarkedQuestion(q);
    // On an empty caret paragraph the record question also gets an answer marker, unless it
    // already holds one itself.
    if (caretParagraph.trimmed().isEmpty()) {
        const bool asksAnswer = marked || (IsRecordQuestion(q) && !HasAnswerMarker(q));
        return q + QLatin1Char('\n') + (asksAnswer ? marker : QString());
    }
    // At the start of a non-empty paragraph the question goes in front of it, so no leading break
    // is added.
    if (atParagraphStart)
        return q + QLatin1Char('\n') + (marked ? marker : QString());
    if (marked)
        return QLatin1Char('\n') + q + QLatin1Char('\n') + marker;
    if (IsRecordQuestion(q))
        return q + QLatin1Char('\n');
    return QLatin1Char('\n') + q + QLatin1Char('\n');
}

QString ChosenAnswerText(const QString& chosen, const QString& answerParagraph) {
    // The prefixes are stripped only when the paragraph already has one, so the answer does not
    // repeat "答：".
    if (!answerParagraph.contains(QStringLiteral("答：")) &&
        !answerParagraph.contains(QStringLiteral("答:")))
        return chosen;
    QString text = chosen;
    text.remove(QStringLiteral("答："));
    text.remove(QStringLiteral("答:"));
    return text;
}

QString CommonAnswerParagraph(const QString& answer) {
    // The full-width colon, as F2 and the templates write it.
    return QStringLiteral("被询问人：") + answer;
}

bool IsReplaceableAnswerParagraph(const QString& paragraph) {
    const QString t = paragraph.trimmed();
    return t.isEmpty() || t == QStringLiteral("被询问人：") || t == QStringLiteral("被询问人:");
}

} // namespace answers
