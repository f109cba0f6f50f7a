// jyx-doccamera: plays the document camera's program for tests and
// demonstrations. Started by the print dialog in the program directory's
// "高拍仪" folder with the parameters "1;1", it "photographs" --pictures
// pages into "图片" there (the last one in a folder of its own, as a second
// batch), tells the print dialog on "PrintDlg" (code 100), and ends when the
// print dialog answers "test" on "司法笔录软件高拍仪".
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

// Writes count JPEG pages numbered from 1 with two-digit padding, stopping at the first failed
// mkpath, open or write and keeping pages already written. With count 3 the files are
// dir/page01.jpg, dir/page02.jpg and dir/批次2/page03.jpg. With count 1 the page stays in dir. With
// zero or less nothing is made and the result is true.
bool WritePictures(const QString& dir, int count) {
    for (int page = 1; page <= count; ++page) {
        // The last page of several lies in a folder of its own.
        const QString folder = page == count && count > 1 ? dir + QStringLiteral("/批次2") : dir;
        // Runs for each page, so both dir and the subfolder are made when first needed; an
        // existing folder counts as success.
        if (!QDir().mkpath(folder))
            return false;
        QFile file(QStringLiteral("%1/page%2.jpg").arg(folder).arg(page, 2, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(JpegBytes(DrawnPage(page))) < 0)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Without a platform set, the offscreen one lets the program run where no display exists; a
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Plays the document camera's program.");
    parser.addHelpOption();
    const QCommandLineOption dir("dir", "Where the pictures go.", "dir", QStringLiteral("图片"));
    const QCommandLineOption pictures("pictures", "How many pages to take.", "n", "3");
    const QCommandLineOption as("as", "Socket to listen on.", "name",
                                QString::fromUtf8(kDocumentCameraSocketName));
    const QCommandLineOption to("to", "Socket of the print dialog.", "name", kPrintDlgSocketName);
    const QCommandLineOption delay("delay", "Milliseconds before the pictures are ready.", "ms",
                                   "300");
    const QCommandLineOption timeout("timeout", "Give up waiting for \"test\" after ms.", "ms",
                                     "120000");
    parser.addOptions({dir, pictures, as, to, delay, timeout});
    parser.process(app);

    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    const QString socketName = parser.value(as);
    // A failed first listen is retried once after removeServer clears a leftover socket, such as
    // one from an earlier run that did not end cleanly.
    if (!server.listen(socketName)) {
        QLocalServer::removeServer(socketName);
        if (!server.listen(socketName)) {
            std::fprintf(stderr, "jyx-doccamera: cannot listen: %s\n",
                         server.errorString().toLocal8Bit().constData());
            return 1;
        }
    }
    // Flushed at once so a test reading the pipe knows the socket is ready.
    std::printf("listening\n");
    std::fflush(stdout);
    // One buffer serves every connection and is captured by reference; it lives until main
    // returns.
    QByteArray pending;
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, [&, socket] {
                pending.append(socket->readAll());
                bool broken = false;
                // Every message TakeCopyData yields is handled before the broken flag is checked,
                // so a connection is dropped only after its readable messages.
                while (auto m = TakeCopyData(pending, &broken)) {
                    std::printf("notice %u %s\n", m->parameter, m->data.constData());
                    std::fflush(stdout);
                    // The exact text ends the event loop with 0; any other message is only
                    // printed.
                    if (m->data == QByteArray(kCameraTestText))
                        app.exit(0);
                }
                if (broken)
                    socket->abort();
            });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    const QString target = parser.value(to);
    const QString folder = parser.value(dir);
    // A non-numeric --pictures gives 0, so no pages are written and "pictures 0" is still
    // reported.
    const int count = parser.value(pictures).toInt();
    // The pictures are written completely before the print dialog is told, so a reader of the
    // notice finds every page.
    QTimer::singleShot(parser.value(delay).toInt(), &app, [&] {
        if (!WritePictures(folder, count)) {
            std::fprintf(stderr, "jyx-doccamera: cannot write the pictures to %s\n",
                         folder.toLocal8Bit().constData());
            app.exit(1);
            return;
        }
        std::printf("pictures %d\n", count);
        std::fflush(stdout);
        if (!SendCopyData(target, CopyDataMessage{device_code::kCameraDone, 0, {}})) {
            std::fprintf(stderr, "jyx-doccamera: nobody listens on %s\n",
                         target.toLocal8Bit().constData());
            app.exit(1);
        }
    });
    // Exit codes are 0 once the text arrives, 1 when listening, writing or sending fails, and 2
    // when this timer fires first.
    QTimer::singleShot(parser.value(timeout).toInt(), &app, [&app] { app.exit(2); });
    return app.exec();
}
