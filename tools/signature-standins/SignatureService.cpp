// jyx-signservice: plays the local signature service of the 10-inch pad for
// tests and demonstrations. HTTP on the loopback interface; every request is
// a POST whose body is the Base64 form of a JSON text with an "action":
//   "00" open          -> {"return":OPEN}
//   "01" sign          -> {"return":SIGN,"retustring":PNG of the UserName signed}
//   "02" fingerprint   -> {"return":FINGER,"retustring":PNG of a fingerprint}
// The codes come from the command line (--open, --sign, --fingerprint; "00"
// each), so every answer of the service can be played; --sign-reply and
// --fingerprint-reply answer with a text of their own (a broken reply).
// Each request is printed as "request <JSON text>" on standard output.
#include "StandinPictures.h"
#include "text/JsonParse.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

struct Script {
    std::string open = "00", sign = "00", fingerprint = "00";
    std::string signReply, fingerprintReply; // replace the whole answer when set
    int signDelayMs = 0;
};

std::mutex g_out;

void Log(const std::string& line) {
    std::lock_guard lock(g_out);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string Answer(const Script& s, const std::string& body) {
    const QByteArray json = QByteArray::fromBase64(QByteArray::fromStdString(body));
    Log("request " + json.toStdString());
    const std::optional<Json::Value> request = ParseJsonObject(json.toStdString());
    const std::string action = request && (*request)["action"].isString()
                                   ? (*request)["action"].asString()
                                   : std::string();
    if (action == "00")
        return R"({"return":)" + Quoted(s.open) + "}";
    if (action == "01") {
        if (s.signDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(s.signDelayMs));
        if (!s.signReply.empty())
            return s.signReply;
        if (s.sign != "00")
            return R"({"return":)" + Quoted(s.sign) + "}";
        const QString name = QString::fromStdString((*request)["UserName"].asString());
        return R"({"return":"00","retustring":")" +
               PngBytes(DrawnSignature(name)).toBase64().toStdString() + "\"}";
    }
    if (action == "02") {
        if (!s.fingerprintReply.empty())
            return s.fingerprintReply;
        if (s.fingerprint != "00")
            return R"({"return":)" + Quoted(s.fingerprint) + "}";
        return R"({"return":"00","retustring":")" +
               PngBytes(DrawnFingerprint()).toBase64().toStdString() + "\"}";
    }
    return R"({"return":"99"})";
}

} // namespace

int main(int argc, char** argv) {
    // Drawing text needs a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Plays the local signature service of the 10-inch signature pad.");
    parser.addHelpOption();
    const QCommandLineOption listen("listen", "Address to listen on.", "address", "127.0.0.1");
    const QCommandLineOption port("port", "Port (0: any free port).", "port", "28810");
    const QCommandLineOption open("open", "Return code of the open request.", "code", "00");
    const QCommandLineOption sign("sign", "Return code of the sign request.", "code", "00");
    const QCommandLineOption finger("fingerprint", "Return code of the fingerprint request.",
                                    "code", "00");
    const QCommandLineOption signReply("sign-reply", "Whole answer to the sign request.", "text");
    const QCommandLineOption fingerReply("fingerprint-reply",
                                         "Whole answer to the fingerprint request.", "text");
    const QCommandLineOption delay("sign-delay", "Wait before answering a sign request.", "ms",
                                   "0");
    parser.addOptions({listen, port, open, sign, finger, signReply, fingerReply, delay});
    parser.process(app);

    Script script;
    script.open = parser.value(open).toStdString();
    script.sign = parser.value(sign).toStdString();
    script.fingerprint = parser.value(finger).toStdString();
    script.signReply = parser.value(signReply).toStdString();
    script.fingerprintReply = parser.value(fingerReply).toStdString();
    script.signDelayMs = parser.value(delay).toInt();

    httplib::Server server;
    server.Post("/", [&](const httplib::Request& request, httplib::Response& response) {
        response.set_content(Answer(script, request.body), "application/json");
    });
    const std::string host = parser.value(listen).toStdString();
    int bound = parser.value(port).toInt();
    if (bound == 0)
        bound = server.bind_to_any_port(host);
    else if (!server.bind_to_port(host, bound))
        bound = -1;
    if (bound <= 0) {
        std::fprintf(stderr, "jyx-signservice: cannot listen on %s:%s\n", host.c_str(),
                     parser.value(port).toLocal8Bit().constData());
        return 1;
    }
    Log("jyx-signservice: listening on " + host + ":" + std::to_string(bound));
    return server.listen_after_bind() ? 0 : 1;
}
