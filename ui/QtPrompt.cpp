/*
 * Shows Prompt questions as real QMessageBox windows and picks files with QFileDialog's static
 * helpers. setUp turns the icon and button enums into message box settings, and answerOf maps the
 * pressed standard button back to an Answer. ask blocks in exec(). askLater shows a non-modal box
 * that frees itself and reports through a callback. An empty file name means the user cancelled.
 */
#include "ui/QtPrompt.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

void setUp(QMessageBox& box, const QString& text, Prompt::Buttons buttons, Prompt::Icon icon,
           const QString& caption) {
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case Prompt::Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Prompt::Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Prompt::Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Prompt::Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    switch (buttons) {
    case Prompt::Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Prompt::Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Prompt::Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Prompt::Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
}

// Cancel and every unlisted value, such as NoButton, become Answer::Cancel.
Prompt::Answer answerOf(int button) {
    switch (button) {
    case QMessageBox::Ok:
        return Prompt::Answer::Ok;
    case QMessageBox::Yes:
        return Prompt::Answer::Yes;
    case QMessageBox::No:
        return Prompt::Answer::No;
    default:
        return Prompt::Answer::Cancel;
    }
}

} // namespace

Prompt::Answer QtPrompt::ask(QWidget* parent, const QString& text, Buttons buttons, Icon icon,
                             const QString& caption) {
    // The box lives on the stack because exec() only returns after the user has answered.
    QMessageBox box(parent);
    setUp(box, text, buttons, icon, caption);
    return answerOf(box.exec());
}

void QtPrompt::askLater(QWidget* parent, const QString& text, Buttons buttons, Icon icon,
                        const QString& caption, std::function<void(Answer)> answered) {
    // Allocated on the heap because this returns before the user answers; WA_DeleteOnClose frees
    // the box once it closes.
    auto* box = new QMessageBox(parent);
    setUp(*box, text, buttons, icon, caption);
    // Non-modal, so other windows keep taking input while the question is open.
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box is the connection's context, so the connection ends with it. The answer comes from
    // the clicked button mapped to its standard button, not from finished's result.
    QObject::connect(box, &QMessageBox::finished, box, [box, answered](int) {
        if (answered)
            answered(answerOf(box->standardButton(box->clickedButton())));
    });
    box->show();
}

// Returns an empty string when the user cancels, which is the Prompt contract.
QString QtPrompt::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                               const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtPrompt::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                               const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}
