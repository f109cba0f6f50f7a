/*
 * Builds the messages sent to the pad and camera programs, checks whether a peer listens on a
 * local socket, starts a device program detached, and runs the print dialog's receiving socket.
 * CopyDataListener keeps one byte buffer per connected socket in m_pending. accept registers each
 * new socket, and readFrom appends what arrived, cuts complete messages off the front with
 * TakeCopyData, and emits received for each only after its own bookkeeping is done. Nothing is
 * accepted until listen succeeds, and listen refuses while another process answers on the name.
 */
#include "devices/DevicePrograms.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>

// For example, drive text "E:" and ID "123" give the 6 bytes "E:;123".
CopyDataMessage PadRequest(quint32 code, const QString& driveText, const QString& idNumber) {
    // The text goes without a terminating zero: the byte count is its length.
    return {code, device_code::kParameter, (driveText + u';' + idNumber).toUtf8()};
}

CopyDataMessage CameraTestNotice() {
    return {0, device_code::kParameter, QByteArray(kCameraTestText)};
}

// The connect succeeds only if a server accepts within timeoutMs. The connection is dropped at
// once, so the peer sees only a brief connect with no data.
bool PeerListens(const QString& socketName, int timeoutMs) {
    QLocalSocket probe;
    probe.connectToServer(socketName);
    const bool there = probe.waitForConnected(timeoutMs);
    if (there)
        probe.disconnectFromServer();
    return there;
}

bool StartDeviceProgram(const QString& program, const QStringList& arguments,
                        const QString& workDir, QString* error) {
    // Writes the reason only when the caller passed a place for it, and returns false so that each
    // check fits on one line.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo file(program);
    if (!file.exists())
        return fail(QStringLiteral("找不到程序：") + program);
    if (!file.isExecutable())
        return fail(QStringLiteral("程序不能执行：") + program);
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(workDir))
        return fail(QStringLiteral("无法建立目录：") + workDir);
    QProcess process;
    // The program is given by its absolute path so that the changed working directory cannot alter
    // which file a relative path names.
    process.setProgram(file.absoluteFilePath());
    process.setArguments(arguments);
    process.setWorkingDirectory(workDir);
    // The detached program gets no standard input from this process.
    process.setStandardInputFile(QProcess::nullDevice());
    // The started program outlives this QProcess, which is destroyed on return.
    if (!process.startDetached())
        return fail(QStringLiteral("程序无法启动：") + program);
    return true;
}

CopyDataListener::CopyDataListener(QString serverName, QObject* parent)
    : QObject(parent), m_name(std::move(serverName)), m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CopyDataListener::accept);
}

CopyDataListener::~CopyDataListener() = default;

bool CopyDataListener::listen() {
    if (m_server->isListening())
        return true;
    // A socket that answers belongs to a live program, which keeps it.
    if (PeerListens(m_name))
        return false;
    // This is reached only when nothing answered the probe, so only a leftover name is removed
    // before listening.
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

bool CopyDataListener::isListening() const {
    return m_server->isListening();
}

QString CopyDataListener::errorString() const {
    // When listen refused because a peer answered, the server itself recorded no error, so the
    // message names the other program instead.
    if (!m_server->isListening() && m_server->errorString().isEmpty())
        return QStringLiteral("另一个程序正在使用“%1”").arg(m_name);
    return m_server->errorString();
}

void CopyDataListener::accept() {
    // One newConnection signal can stand for several sockets, so the loop drains them all.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Each socket starts with an empty buffer. readFrom ignores sockets that are not in
        // m_pending, which covers sockets already dropped.
        m_pending.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Whatever arrived before the disconnect is still read before the buffer is dropped.
        // deleteLater is used because the socket is emitting this signal.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            readFrom(socket);
            m_pending.remove(socket);
            socket->deleteLater();
        });
        // Data may have arrived before the handlers were connected.
        readFrom(socket);
    }
}

void CopyDataListener::readFrom(QLocalSocket* socket) {
    auto it = m_pending.find(socket);
    if (it == m_pending.end())
        return;
    it->append(socket->readAll());
    bool broken = false;
    std::vector<CopyDataMessage> messages;
    // TakeCopyData removes complete messages from the front of the buffer. A partial tail stays
    // for the next read, and broken is set when the framing cannot be read.
    while (std::optional<CopyDataMessage> message = TakeCopyData(*it, &broken))
        messages.push_back(std::move(*message));
    // A broken stream loses its buffer and connection, but the messages taken before the break are
    // still handed on below.
    if (broken) {
        m_pending.remove(socket);
        socket->abort();
        socket->deleteLater();
    }
    // Handed on last: a receiver may do anything, this listener's end included.
    const QPointer<CopyDataListener> self(this);
    for (const CopyDataMessage& m : messages) {
        if (!self)
            return;
        emit received(m.code, m.parameter, m.data);
    }
}
