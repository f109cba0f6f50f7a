/*
 * Routes the text area's read-aloud requests and the editor menu's read-aloud submenu to one
 * ReadAloud object. reader() creates it on first use with an EspeakVoice and a QtPcmOutput, and
 * parents it to this controller.
 */
#include "transcript/ReadAloudController.h"

#include "devices/EspeakVoice.h"
#include "devices/QtPcmOutput.h"
#include "devices/ReadAloud.h"
#include "devices/ReadAloudMenu.h"
#include "transcript/EditorMenu.h"
#include "transcript/TranscriptTextEdit.h"

#include <QMenu>

ReadAloudController::ReadAloudController(TranscriptTextEdit* text, QObject* parent)
    : QObject(parent), m_text(text) {
    connect(m_text, &TranscriptTextEdit::readAloudRequested, this,
            [this](const QString& t) { reader().read(t); });
}

void ReadAloudController::addTo(EditorMenu& menu) {
    // Reading, the three speeds, pause, resume, stop.
    menu.addSubmenu(
        [this](QMenu& parent) { return readaloud::CreateMenu(&parent, reader(), *m_text); });
}

void ReadAloudController::stop() {
    // Until the first reader() call there is no reader, and stop does not create one.
    if (m_reader)
        m_reader->stop();
}

ReadAloud& ReadAloudController::reader() {
    if (!m_reader)
        m_reader =
            new ReadAloud(std::make_shared<EspeakVoice>(), std::make_shared<QtPcmOutput>(), this);
    return *m_reader;
}
