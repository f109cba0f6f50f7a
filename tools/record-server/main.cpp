// record-server: the record server the Jyx program talks to.
//
//   record-server [--listen HOST] [--port N] [--file-port N] [--data DIR] [--letters DIR]
//                 [--database CONNINFO] [--database-connections N]
//                 [--public-host HOST] [--upload-base URL] [--update-url URL]
//                 [--template TYPE/KIND=FILE]... [--kinds FILE] [--token-window SECONDS]
//                 [--max-file-mb N] [--request-deadline SECONDS] [--transfer-deadline SECONDS]
//                 [--per-address N] [--no-fsync]
//
// Serves until interrupted (SIGINT or SIGTERM); logs one line per request.
#include "RecordServer.h"

#include <json/json.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Goes to standard error both for --help and after an unknown option.
void Usage() {
    std::cerr
        << "usage: record-server [options]\n"
           "  --listen HOST           address to listen on (default 0.0.0.0)\n"
           "  --port N                HTTP port (default 8001)\n"
           "  --file-port N           raw file port (default 8003; -1 for none)\n"
           "  --data DIR              data folder: records.db, files/, letters/, templates/\n"
           "                          (with --database only letters/ and templates/)\n"
           "                          (default ./record-data)\n"
           "  --database CONNINFO     keep records and files in PostgreSQL instead of DATA:\n"
           "                          a libpq connection string, postgresql://USER@HOST/DB\n"
           "                          or \"host=HOST dbname=DB user=USER\"; every instance\n"
           "                          started with the same one serves the same records.\n"
           "                          Give the password in PGPASSWORD or a PGPASSFILE, not here\n"
           "  --database-connections N\n"
           "                          connections to PostgreSQL kept open (default 8)\n"
           "  --letters DIR           the notification letters (.txt, .docx) to serve\n"
           "                          (default DATA/letters)\n"
           "  --public-host HOST      host named in the addresses handed to clients\n"
           "  --upload-base URL       the upload/download base address (\"ip\"), ending in /\n"
           "                          (default http://PUBLIC-HOST:PORT/)\n"
           "  --update-url URL        a newer program version to offer (\"updateurl\")\n"
           "  --template TYPE/KIND=FILE\n"
           "                          heading template of a kind (UTF-8 text file);\n"
           "                          KIND * serves every kind of TYPE; repeatable\n"
           "  --kinds FILE            heading templates of every kind in a JSON file with a\n"
           "                          \"kinds\" array of {type, kind, heading: [lines]}\n"
           "                          (resources/data/delivered.json has this form)\n"
           "  --token-window SECONDS  age limit of timed tokens (default 300)\n"
           "  --max-file-mb N         largest file accepted on the file port (default 256)\n"
           "  --request-deadline SECONDS\n"
           "                          time for a whole HTTP request (default 30)\n"
           "  --transfer-deadline SECONDS\n"
           "                          time for a whole file transfer, plus 1 s per 64 KiB\n"
           "                          of its size (default 60)\n"
           "  --per-address N         connections one address may hold per port (default 8)\n"
           "  --no-fsync              answer before uploads and records are flushed to the disk\n"
           "                          (faster; a power failure may lose the last ones); on\n"
           "                          PostgreSQL: commits do not wait for the flush\n";
}

bool AddTemplate(RecordServerOptions& o, const std::string& spec) {
    const auto slash = spec.find('/');
    const auto eq = spec.find('=', slash == std::string::npos ? 0 : slash);
    if (slash == std::string::npos || eq == std::string::npos)
        return false;
    // Binary mode passes the file's bytes and line endings through unchanged.
    std::ifstream in(spec.substr(eq + 1), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    // A later --template or --kinds for the same type and kind replaces the earlier text.
    o.headingTemplates[{spec.substr(0, slash), spec.substr(slash + 1, eq - slash - 1)}] =
        text.str();
    return true;
}

// Every {type, kind, heading} of the file's "kinds" array; the heading's
// lines are joined with "\n" as the program keeps them.
bool AddKinds(RecordServerOptions& o, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    // A missing file, a parse error, a root that is not an object or an absent kinds array fails
    // the whole option.
    if (!in || !Json::parseFromStream(builder, in, &root, &errors) || !root.isObject() ||
        !root["kinds"].isArray())
        return false;
    for (const Json::Value& k : root["kinds"]) {
        // One malformed entry fails the option, but the entries before it have already been added
        // to the map.
        if (!k["type"].isString() || !k["kind"].isString() || !k["heading"].isArray())
            return false;
        std::string text;
        for (Json::ArrayIndex i = 0; i < k["heading"].size(); ++i) {
            if (i > 0)
                text += '\n';
            text += k["heading"][i].asString();
        }
        o.headingTemplates[{k["type"].asString(), k["kind"].asString()}] = text;
    }
    return true;
}

bool ToInt(const std::string& text, int& out) {
    try {
        std::size_t used = 0;
        // stoi skips leading spaces and throws on no digits or overflow; the check that every
        // character was used rejects text such as "80x".
        out = std::stoi(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    RecordServerOptions o;
    // Options are read in order; each one except --help and --no-fsync takes the next argument as
    // its value.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        }
        if (arg == "--no-fsync") {
            o.durableWrites = false;
            continue;
        }
        // This check runs before the name is matched, so an unknown option given last, with
        // nothing after it, is reported as needing a value.
        if (i + 1 >= argc) {
            std::cerr << "record-server: " << arg << " needs a value\n";
            return 2;
        }
        const std::string value = argv[++i];
        // n holds values bound for size_t fields, which ToInt cannot write into directly.
        int n = 0;
        bool ok = true;
        // Each comma expression assigns only after its checks pass. --port 0 asks for any free
        // port, --file-port -1 turns the file port off, and --database rejects an empty value
        // because empty means the embedded store. --max-file-mb shifts by 20, so 256 becomes
        // 268435456 bytes.
        if (arg == "--listen")
            o.listenHost = value;
        else if (arg == "--port")
            ok = ToInt(value, o.port) && o.port >= 0 && o.port < 65536;
        else if (arg == "--file-port")
            ok = ToInt(value, o.filePort) && o.filePort >= -1 && o.filePort < 65536;
        else if (arg == "--data")
            o.dataDir = value;
        else if (arg == "--database")
            ok = !(o.database = value).empty();
        else if (arg == "--database-connections")
            ok = ToInt(value, n) && n > 0 && (o.databaseConnections = std::size_t(n), true);
        else if (arg == "--letters")
            o.lettersDir = value;
        else if (arg == "--public-host")
            o.publicHost = value;
        else if (arg == "--upload-base")
            o.uploadBase = value;
        else if (arg == "--update-url")
            o.updateUrl = value;
        else if (arg == "--template")
            ok = AddTemplate(o, value);
        else if (arg == "--kinds")
            ok = AddKinds(o, value);
        else if (arg == "--token-window")
            ok = ToInt(value, o.tokenWindowSeconds) && o.tokenWindowSeconds > 0;
        else if (arg == "--request-deadline")
            ok = ToInt(value, o.requestDeadlineSeconds) && o.requestDeadlineSeconds > 0;
        else if (arg == "--transfer-deadline")
            ok = ToInt(value, o.transferDeadlineSeconds) && o.transferDeadlineSeconds > 0;
        else if (arg == "--per-address")
            ok = ToInt(value, n) && n > 0 && (o.maxConnectionsPerAddress = std::size_t(n), true);
        else if (arg == "--max-file-mb")
            ok = ToInt(value, n) && n > 0 && (o.maxFileBytes = std::size_t(n) << 20, true);
        else {
            std::cerr << "record-server: unknown option " << arg << "\n";
            Usage();
            return 2;
        }
        // Exit code 2 marks every command-line error; 1 is kept for a server that cannot start.
        if (!ok) {
            std::cerr << "record-server: bad value for " << arg << ": " << value << "\n";
            return 2;
        }
    }

    std::error_code ec;
    // Only an explicit --letters folder is checked here; error_code keeps a filesystem failure
    // from throwing and makes it count as not a folder.
    if (!o.lettersDir.empty() && !std::filesystem::is_directory(o.lettersDir, ec)) {
        std::cerr << "record-server: no letters folder " << o.lettersDir << "\n";
        return 2;
    }

    // Wait for the end signal on this thread; the serving threads never see it.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // The mask is set before the server starts its threads, and they inherit it. SIGINT and
    // SIGTERM therefore stay pending for sigwait below instead of ending the process at once.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // The options are copied into the server, so later changes to o would not reach it.
    RecordServer server(o);
    std::string error;
    if (!server.start(&error)) {
        std::cerr << "record-server: " << error << "\n";
        return 1;
    }
    // The ports and upload base are asked of the started server rather than taken from o.
    std::cerr << "record-server: HTTP on " << o.listenHost << ":" << server.port() << ", file port "
              << server.filePort() << ", upload base " << server.uploadBase()
              << (o.database.empty() ? ", data in " + o.dataDir
                                     : ", records and files in PostgreSQL")
              << std::endl;
    int received = 0;
    // Blocks until either signal arrives and consumes it, so the default termination never happens
    // and stop() gets to run.
    sigwait(&signals, &received);
    std::cerr << "record-server: stopping" << std::endl;
    server.stop();
    return 0;
}
