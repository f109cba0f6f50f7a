#include "transcript/DictationController.h"

#include "devices/Dictation.h"
#include "transcript/TranscriptTextEdit.h"
#include "ui/Prompt.h"

#include <QPushButton>

DictationController::DictationController(QPushButton* button, TranscriptTextEdit* text,
                                         DictationService& service, QObject* parent)
    : QObject(parent), m_button(button), m_text(text), m_service(service) {
    m_button->setCheckable(true);
    m_button->setToolTip(QStringLiteral("说完后再按一次结束转写"));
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

void DictationController::press() {
    m_service.press(this);
    // The button shows the dictation's state, not its own toggling.
    setListening(m_listening);
    m_text->setFocus();
}

void DictationController::setListening(bool on) {
    m_listening = on;
    if (m_button)
        m_button->setChecked(on);
}
