// The editor's card reading: reads on the card reader (re-armed by timer 3
// every four seconds) and cards sent by the card-reader program over its
// local socket. Both hand their cards over as signals on the GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class CardProgramLink;
class CardReadSession;
class QWidget;
struct IdCardFields;

class CardController : public QObject {
    Q_OBJECT
public:
    // Messages about reads are shown over `editor`, which owns the controller;
    // card photos are written to `photoFile`, the editor's own.
    CardController(QWidget* editor, const QString& photoFile);

    // "读卡": a read when the reader is ready.
    void read();
    // Closing: the re-arm stops and the card-reader program is told to exit.
    void stop();

signals:
    void cardRead(const IdCardFields& card);
    void photoRead(const QString& path);
    void readSucceeded();

private:
    QTimer m_rearmTimer;
    CardReadSession* m_session = nullptr;
    CardProgramLink* m_link = nullptr;
};
