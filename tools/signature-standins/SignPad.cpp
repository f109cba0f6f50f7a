// jyx-signpad: plays the program of the 5-inch signature pad for tests and
// demonstrations. It waits on the local socket "usbhid5inchdemo" for the
// print dialog's capture requests (code 1 signature, 2 closing statement,
// 3 fingerprint; the bytes ";" + ID number), writes the picture as the pad
// would ("<ID>_sig.png", "_sig1.png", "_fig.png" in --dir, by default the
// folder above the working directory: the program directory when Jyx starts
// it), and answers on "PrintDlg": code 4 for a signature, 3 for the
// fingerprint. Arguments other than options (the drive text) are ignored.
#include "StandinPictures.h"
#include "devices/CopyData.h"
#include "devices/DevicePrograms.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cstdio>

namespace {

struct Options {
    QString dir;
    QString to;
    QString name;
    int reply = -1;      // the code answered; -1: as the pad does, 0: none
    bool noFile = false; // answer without writing the picture
    int delayMs = 200;   // the interviewee takes a moment to sign
    bool once = false;
};

const char* Suffix(quint32 code) {
    return code == 1 ? "_sig.png" : code == 2 ? "_sig1.png" : "_fig.png";
}

void Capture(const Options& o, quint32 code, const QByteArray& data, QCoreApplication& app) {
    const QString text = QString::fromUtf8(data);
    const QString id = text.mid(text.lastIndexOf(u';') + 1);
    std::printf("capture %u %s\n", code, id.toUtf8().constData());
    std::fflush(stdout);
    if (code < 1 || code > 3 || id.isEmpty() || id.contains(u'/'))
        return;
    QTimer::singleShot(o.delayMs, &app, [&o, &app, code, id] {
        if (!o.noFile) {
            const QImage picture = code == 1   ? DrawnSignature(o.name)
                                   : code == 2 ? DrawnClosing(o.name)
                                               : DrawnFingerprint();
            QFile file(QDir(o.dir).filePath(id + QLatin1String(Suffix(code))));
            if (!file.open(QIODevice::WriteOnly) || file.write(PngBytes(picture)) < 0)
                std::fprintf(stderr, "jyx-signpad: cannot write %s\n",
                             file.fileName().toLocal8Bit().constData());
        }
        const int reply = o.reply >= 0 ? o.reply : (code == 3 ? 3 : 4);
        if (reply > 0 && !SendCopyData(o.to, CopyDataMessage{quint32(reply), 0, {}}))
            std::fprintf(stderr, "jyx-signpad: nobody listens on %s\n",
                         o.to.toLocal8Bit().constData());
        if (o.once)
            app.exit(0);
    });
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Plays the program of the 5-inch signature pad.");
    parser.addHelpOption();
    const QCommandLineOption dir("dir", "Where the pictures go (default: ..).", "dir", "..");
    const QCommandLineOption as("as", "Socket to listen on.", "name", kPadProgramSocketName);
    const QCommandLineOption to("to", "Socket of the print dialog.", "name", kPrintDlgSocketName);
    const QCommandLineOption name("name", "The name the signature shows.", "name",
                                  QStringLiteral("张三"));
    const QCommandLineOption reply("reply", "Answer with this code (0: none).", "code");
    const QCommandLineOption noFile("no-file", "Answer without writing the picture.");
    const QCommandLineOption delay("delay", "Milliseconds before the answer.", "ms", "200");
    const QCommandLineOption once("once", "End after the first capture.");
    const QCommandLineOption timeout("timeout", "End after ms (0: never).", "ms", "0");
    parser.addOptions({dir, as, to, name, reply, noFile, delay, once, timeout});
    parser.process(app);

    Options o;
    o.dir = parser.value(dir);
    o.to = parser.value(to);
    o.name = parser.value(name);
    o.reply = parser.isSet(reply) ? parser.value(reply).toInt() : -1;
    o.noFile = parser.isSet(noFile);
    o.delayMs = parser.value(delay).toInt();
    o.once = parser.isSet(once);

    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    const QString socketName = parser.value(as);
    if (!server.listen(socketName)) {
        QLocalServer::removeServer(socketName);
        if (!server.listen(socketName)) {
            std::fprintf(stderr, "jyx-signpad: cannot listen: %s\n",
                         server.errorString().toLocal8Bit().constData());
            return 1;
        }
    }
    std::printf("listening\n");
    std::fflush(stdout);
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            auto* pending = new QByteArray;
            auto read = [&, socket, pending] {
                pending->append(socket->readAll());
                bool broken = false;
                while (auto m = TakeCopyData(*pending, &broken))
                    Capture(o, m->code, m->data, app);
                if (broken)
                    socket->abort();
            };
            QObject::connect(socket, &QLocalSocket::readyRead, read);
            QObject::connect(socket, &QLocalSocket::disconnected, [socket, pending, read] {
                read();
                delete pending;
                socket->deleteLater();
            });
            read();
        }
    });
    if (const int ms = parser.value(timeout).toInt(); ms > 0)
        QTimer::singleShot(ms, &app, [&app] { app.exit(2); });
    return app.exec();
}
