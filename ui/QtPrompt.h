// The Prompt seam shown with real Qt message boxes and file dialogs.
#pragma once

#include "ui/Prompt.h"

// The program hands an instance to InstallPrompt. Each call opens a real Qt window, so it needs a
// running QApplication.
class QtPrompt : public Prompt {
public:
    Answer ask(QWidget* parent, const QString& text, Buttons buttons, Icon icon,
               const QString& caption) override;
    // Overrides the default, which would answer before returning. Here the call returns at once,
    // and the callback runs later when the box finishes.
    void askLater(QWidget* parent, const QString& text, Buttons buttons, Icon icon,
                  const QString& caption, std::function<void(Answer)> answered) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
};
