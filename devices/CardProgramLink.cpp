/*
 * Passes each message from the CopyDataListener to handle(). handle() keeps only card-data
 * messages, converts the bytes with CardText and parses them with today's date. It emits
 * cardFields only when the parse gives a card. SendCardProgramExit sends the exit message to the
 * card program's socket.
 */
#include "devices/CardProgramLink.h"

#include "app/Clock.h"
#include "devices/CopyData.h"

// Particulars are personal data: the listener takes messages only from
// programs of the same user.
CardProgramLink::CardProgramLink(QObject* parent, QString serverName)
    : QObject(parent), m_listener(new CopyDataListener(std::move(serverName), this)) {
    // The message's second value is ignored.
    connect(m_listener, &CopyDataListener::received, this,
            [this](quint32 code, quint32, const QByteArray& data) { handle(code, data); });
}

CardProgramLink::~CardProgramLink() = default;

bool CardProgramLink::listen() {
    return m_listener->listen();
}

bool CardProgramLink::isListening() const {
    return m_listener->isListening();
}

QString CardProgramLink::serverName() const {
    return m_listener->serverName();
}

QString CardProgramLink::errorString() const {
    return m_listener->errorString();
}

void CardProgramLink::handle(quint32 code, const QByteArray& data) {
    // Messages with any other code are dropped without a reply.
    if (code != kCardDataCode)
        return;
    const QString text = CardText(std::string_view(data.constData(), std::size_t(data.size())));
    if (std::optional<IdCardFields> card = ParseCardProgramText(text, CurrentClock().now().date()))
        emit cardFields(*card);
}

bool SendCardProgramExit(const QString& serverName) {
    // Takes exactly the four characters, without the terminating zero.
    CopyDataMessage message{kExitCode, kExitParameter, QByteArray(kExitData, 4)};
    return SendCopyData(serverName, message, 500);
}
