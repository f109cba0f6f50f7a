/*
 * Ties one editor's dictation button to a DictationService that several editors may share. Each
 * service signal carries an owner, and each handler acts only when that owner is this controller.
 * Presses go to the service. The button's checked state follows activeChanged, not its own
 * toggling, and recognised text is inserted into the text edit.
 */
#include "transcript/DictationController.h"

#include "devices/Dictation.h"
#include "transcript/EditorCommandRow.h"
#include "transcript/TranscriptTextEdit.h"
#include "ui/Prompt.h"

#include <QPushButton>

DictationController::DictationController(QPushButton* button, TranscriptTextEdit* text,
                                         DictationService& service, QObject* parent)
    : QObject(parent), m_button(button), m_text(text), m_service(service) {
    m_button->setCheckable(true);
    m_button->setToolTip(QStringLiteral("说完后再按一次结束转写"));
    // Clicking a checkable button toggles it first; press() then sets it back to the state the
    // service reports.
    connect(m_button, &QPushButton::clicked, this, &DictationController::press);
    connect(&m_service, &DictationService::activeChanged, this,
            [this](QObject* owner, bool active) {
                if (owner == this)
                    setListening(active);
            });
    connect(&m_service, &DictationService::textReady, this,
            [this](QObject* owner, const QString& text) {
                if (owner == this)
                    m_text->insertDictatedText(text);
            });
    connect(&m_service, &DictationService::message, this,
            [this](QObject* owner, const QString& text) {
                if (owner == this)
                    Messages().show(m_text->window(), text, Prompt::Icon::Warning);
            });
}

// Uses the program's shared service; the second overload takes any service.
DictationController* DictationController::AddTo(EditorCommandRow& row, TranscriptTextEdit* text,
                                                QObject* editor) {
    return AddTo(row, text, editor, SharedDictation());
}

DictationController* DictationController::AddTo(EditorCommandRow& row, TranscriptTextEdit* text,
                                                QObject* editor, DictationService& service) {
    // Returns null when dictation is not offered, so callers must check for null before using the
    // controller.
    if (!service.offered())
        return nullptr;
    QPushButton* button = row.addFeatureButton("dictationButton", QStringLiteral("语音转写"));
    return new DictationController(button, text, service, editor);
}

void DictationController::press() {
    m_service.press(this);
    // The button shows the dictation's state, not its own toggling.
    setListening(m_listening);
    // Focus goes back to the text so that typing can go on after the press.
    m_text->setFocus();
}

void DictationController::setListening(bool on) {
    m_listening = on;
    // m_button is a QPointer, so it reads null once the button is destroyed.
    if (m_button)
        m_button->setChecked(on);
}
