/*
 * Holds one process-wide pointer to the installed prompt and falls back to a single static
 * ScriptedPrompt when none is set. The ScriptedPrompt records every question and directory it
 * receives and answers from its queues.
 */
#include "ui/Prompt.h"

namespace {
// A function-local static is set up on first call, so InstallPrompt and Messages share one slot.
Prompt*& installed() {
    static Prompt* prompt = nullptr;
    return prompt;
}
} // namespace

Prompt& Messages() {
    static ScriptedPrompt fallback;
    Prompt* p = installed();
    return p ? *p : fallback;
}

void InstallPrompt(Prompt* prompt) {
    installed() = prompt;
}

Prompt::Answer ScriptedPrompt::ask(QWidget*, const QString& text, Buttons buttons, Icon icon,
                                   const QString& caption) {
    m_shown.push_back({text, caption, buttons, icon});
    if (!m_answers.empty()) {
        Answer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    // With the answer queue empty, Ok and OkCancel give Ok and the Yes/No kinds give Yes, so
    // okCancel() and yesNo() both return true.
    return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
}

QString ScriptedPrompt::openFileName(QWidget*, const QString&, const QString& dir, const QString&) {
    // The directory is recorded even when no name is queued; an empty queue returns an empty
    // string, read as a cancelled dialog.
    m_dirs << dir;
    if (m_files.empty())
        return {};
    QString f = m_files.front();
    m_files.pop_front();
    return f;
}

QString ScriptedPrompt::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter) {
    // Save requests draw from the same name queue and directory list as open requests.
    return openFileName(parent, caption, dir, filter);
}

QStringList ScriptedPrompt::texts() const {
    QStringList out;
    for (const Shown& s : m_shown)
        out << s.text;
    return out;
}
