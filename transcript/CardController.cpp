/*
 * Merges two sources of ID cards into one set of signals. The constructor starts the re-arm timer,
 * builds a read session on the shared card device and a link to the card-reader program, and
 * forwards their signals.
 */
#include "transcript/CardController.h"

#include "devices/CardProgramLink.h"
#include "devices/CardReadSession.h"
#include "devices/CardReader.h"

#include <QWidget>

namespace {
// The four-second re-arm interval.
constexpr int kReaderMs = 4000;
}

CardController::CardController(QWidget* editor, const QString& photoFile) : QObject(editor) {
    m_rearmTimer.setInterval(kReaderMs);
    // Started before the connection below, which is harmless because a timeout is only delivered
    // through the event loop.
    m_rearmTimer.start();
    m_session = new CardReadSession(SharedCardDevice(), photoFile, this);
    m_session->setMessageParent(editor);
    connect(&m_rearmTimer, &QTimer::timeout, m_session, &CardReadSession::rearm);
    connect(m_session, &CardReadSession::cardRead, this, &CardController::cardRead);
    connect(m_session, &CardReadSession::photoRead, this, &CardController::photoRead);
    connect(m_session, &CardReadSession::readSucceeded, this, &CardController::readSucceeded);
    m_link = new CardProgramLink(this);
    m_link->listen(); // a second editor leaves the name to the first
    // The link's cards reach the same cardRead signal as reader cards, so receivers cannot tell
    // the sources apart.
    connect(m_link, &CardProgramLink::cardFields, this, &CardController::cardRead);
}

void CardController::read() {
    m_session->read();
}

void CardController::stop() {
    SendCardProgramExit();
    m_rearmTimer.stop();
}
