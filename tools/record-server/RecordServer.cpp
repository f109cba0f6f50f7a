/*
 * Serves transcript records over HTTP. It turns form-encoded POST bodies into field maps, checks
 * the client's token and answers in JSON. start creates the data folders, opens a RecordStore,
 * binds a GuardedHttpServer, registers routes whose paths depend on the upload base, and runs the
 * listener on its own thread. When a file port is set, it also starts a FilePortServer over the
 * store's files. An upload keeps a record's particulars only beside a PDF already sent over that
 * port, and a download returns the account's records the client lacks, with the pictures each one
 * has. An optional observer sees each routed request.
 */
#include "RecordServer.h"

#include "FilePort.h"
#include "GuardedHttpServer.h"
#include "LetterPages.h"
#include "RecordStore.h"
#include "ServerTokens.h"

#include <httplib.h>
#include <json/json.h>

#include <ifaddrs.h>
#include <netinet/in.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Members of every record handed out by "downloadJyx", in this order.
const char* const kRecordMembers[] = {
    "jyxid",        "unitname",     "answername",  "answersfz",  "jyxformat",  "starttime",
    "endtime",      "strContent",   "strcase",     "persontype", "birthday",   "sex",
    "age",          "questionname", "questionsfz", "recordname", "recordsfz",  "telphone",
    "times",        "station",      "education",   "zzmm",       "workunit",   "job",
    "birthaddress", "nowaddress",   "questionjob", "prename",    "chuhao",     "people",
    "askname2",     "asksfz2",      "jfperson",    "jfaddress",  "jyxaddress", "country",
    "sedate",       "zuiming"};
// Particulars a client may upload beyond those; handed back when present.
const char* const kFurtherMembers[] = {"workyear", "askjob2", "relation", "jyxtype"};

// Pretty-prints with two-space indentation, writes UTF-8 characters as they are rather than as
// escapes, and ends with a newline.
std::string JsonText(const Json::Value& v) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, v) + "\n";
}

// Any parse error yields nullopt and the message is dropped; callers fall back to a null value
// with value_or.
std::optional<Json::Value> ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value v;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &v, &errors))
        return std::nullopt;
    return v;
}

std::string FirstPublicIPv4() {
    ifaddrs* list = nullptr;
    std::string found = "127.0.0.1";
    if (::getifaddrs(&list) != 0)
        return found;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text,
                    sizeof text);
        // A prefix test: rfind at position 0 only matches when the text starts with "127.".
        if (std::string(text).rfind("127.", 0) != 0) {
            found = text;
            break;
        }
    }
    ::freeifaddrs(list);
    return found;
}

// Puts a backslash before every character except letters, digits, '/', '_' and '-', so a
// configured path is matched literally when used as a route pattern; "/a.b/" becomes "/a\.b/".
std::string RegexEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '_' && c != '-')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Escapes the four characters that matter in element text and double-quoted attributes; single
// quotes pass through unchanged.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The regular files of a folder, sorted by name.
std::vector<std::string> FileNames(const fs::path& dir) {
    // Errors go into ec instead of throwing, so a missing folder gives an empty list; sorting is
    // by byte order.
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file(ec))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Formats local time as year-month-day hour:minute:second, 19 characters, which fits the 32-byte
// buffer.
std::string Now(std::time_t t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

using Fields = std::map<std::string, std::string>;

// The form body of the request this thread is serving.
std::string& FormBody() {
    // Each server thread reuses one buffer. The post-routing observer reads it because routes
    // served through a content reader leave req.body empty.
    thread_local std::string body;
    return body;
}

// A missing field reads as an empty string, so absent and empty fields are treated alike.
std::string Get(const Fields& f, const char* name) {
    auto it = f.find(name);
    return it == f.end() ? std::string() : it->second;
}

} // namespace

// Splits on '&' and then at the first '=' of each pair; nothing is percent-decoded. Empty pairs
// are skipped, a pair with no '=' maps to "", and a repeated name keeps its last value:
// "a=1&&b&c=x=y" gives a="1", b="", c="x=y".
std::map<std::string, std::string> ParseFormBody(std::string body) {
    // One trailing NUL byte is dropped so it does not end up in the last value.
    if (!body.empty() && body.back() == '\0')
        body.pop_back();
    std::map<std::string, std::string> fields;
    std::size_t pos = 0;
    while (pos < body.size()) {
        std::size_t end = body.find('&', pos);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(pos, end - pos);
        const auto eq = pair.find('=');
        if (!pair.empty())
            fields[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
        // After the last pair, end equals the size, so pos passes it and the loop ends.
        pos = end + 1;
    }
    return fields;
}

// Holds all server state. port, base and uploadPath are set in start before routes() runs, because
// the routes and URLs are built from them.
struct RecordServer::Impl {
    RecordServerOptions o;
    std::unique_ptr<GuardedHttpServer> http;
    std::unique_ptr<FilePortServer> files;
    std::unique_ptr<RecordStore> store;
    // An empty placeholder; the constructor replaces it with pages read from the letters folder.
    LetterPages letters{{}};
    std::thread listenThread;
    int port = 0;
    std::string base;
    std::string uploadPath;
    // The HTTP logger, the store and the file port all log, possibly from different threads, so
    // lines are serialised here.
    std::mutex logMutex;
    // Guards observer against setObserver being called while requests are running.
    std::mutex observerMutex;
    std::function<void(const ObservedRequest&)> observer;

    fs::path dir(const char* name) const { return fs::path(o.dataDir) / name; }
    std::time_t now() const { return o.now(); }

    void log(const std::string& line) {
        std::lock_guard lock(logMutex);
        o.log(Now(now()) + " " + line);
    }

    static void reply(httplib::Response& res, const Json::Value& v, int status = 200) {
        res.status = status;
        res.set_content(JsonText(v), "application/json; charset=utf-8");
    }

    // Every token failure answers HTTP 403 with code "1".
    static void refuse(httplib::Response& res) {
        Json::Value v;
        v["code"] = "1";
        v["msg"] = "token error";
        reply(res, v, 403);
    }

    // A timed token: checked against "timeid" when the request carries one,
    // else against every second of the window.
    bool timedTokenValid(const Fields& f) const {
        const std::string account = Get(f, "usersfz");
        const std::string token = Get(f, "token");
        if (f.count("timeid"))
            return TimedTokenValid(account, token, Get(f, "timeid"), now(), o.tokenWindowSeconds);
        return TimedTokenValidAnyTime(account, token, now(), o.tokenWindowSeconds);
    }

    // Wraps names as a one-element array [{type, data:[{name}, ...]}].
    Json::Value namesOf(const char* type, const std::vector<std::string>& names) const {
        Json::Value group;
        group["type"] = type;
        // Set explicitly so an empty name list is written as [] rather than null.
        group["data"] = Json::arrayValue;
        for (const auto& n : names) {
            Json::Value item;
            item["name"] = n;
            group["data"].append(item);
        }
        Json::Value list = Json::arrayValue;
        list.append(group);
        return list;
    }

    // Checks the untimed token, then reports the upload base, the update URL, the heading template
    // keys joined as "type/name", the shared template file names and the letter names.
    void command(const Fields& f, httplib::Response& res) {
        if (!PlainTokenValid(Get(f, "usersfz"), Get(f, "token")))
            return refuse(res);
        Json::Value v;
        v["code"] = "0";
        v["msg"] = "ok";
        v["welcome"] = "欢迎使用笔录服务器";
        v["ip"] = base;
        v["updateurl"] = o.updateUrl;
        std::vector<std::string> kinds;
        for (const auto& [key, text] : o.headingTemplates)
            kinds.push_back(key.first + "/" + key.second);
        v["jyxformat"] = namesOf("笔录格式", kinds);
        v["modal"] = namesOf("共享模板", FileNames(dir("templates")));
        v["bookmodal"] = namesOf("告知书", letters.names());
        reply(res, v);
    }

    // Looks for the most specific template first: (type, name), then (type, "*"), then ("*", "*").
    // With type "A", name "B" and only ("A","*") configured, the second key matches. No match
    // still answers HTTP 200, with code "1".
    void headingTemplate(const Fields& f, httplib::Response& res) {
        if (!PlainTokenValid(Get(f, "usersfz"), Get(f, "token")))
            return refuse(res);
        const std::string type = Get(f, "jyxtype");
        const std::string kind = Get(f, "jyxname");
        Json::Value v;
        for (const auto& key : {std::pair{type, kind}, std::pair{type, std::string("*")},
                                std::pair{std::string("*"), std::string("*")}}) {
            auto it = o.headingTemplates.find(key);
            if (it != o.headingTemplates.end()) {
                v["code"] = "0";
                v["msg"] = "ok";
                v["data"] = it->second;
                return reply(res, v);
            }
        }
        v["code"] = "1";
        v["msg"] = "no template";
        v["data"] = "";
        reply(res, v);
    }

    std::string publicUrl(const std::string& path) const {
        return "http://" + publicHost() + ":" + std::to_string(port) + path;
    }

    // A configured public host wins. A wildcard or empty listen host falls back to the first
    // non-loopback IPv4, looked up again on each call. Otherwise the listen host itself is used.
    std::string publicHost() const {
        if (!o.publicHost.empty())
            return o.publicHost;
        if (o.listenHost == "0.0.0.0" || o.listenHost == "::" || o.listenHost.empty())
            return FirstPublicIPv4();
        return o.listenHost;
    }

    // Only the title is escaped here; body is inserted as given, so callers escape their own
    // content.
    void page(httplib::Response& res, const std::string& title, const std::string& body) {
        res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" +
                            HtmlEscape(title) + "</title></head><body><h1>" + HtmlEscape(title) +
                            "</h1>" + body + "</body></html>\n",
                        "text/html; charset=utf-8");
    }

    // Reads every file in the templates folder on each request and shows each name as a heading
    // with its contents escaped in a pre block.
    void sharedTemplates(httplib::Response& res) {
        std::string body;
        for (const auto& n : FileNames(dir("templates")))
            body += "<h2>" + HtmlEscape(n) + "</h2><pre>" +
                    HtmlEscape(ReadFile(dir("templates") / n)) + "</pre>";
        page(res, "共享模板", body.empty() ? "<p>暂无共享模板。</p>" : body);
    }

    // The keys of the pictures a record may have: "_sig.png", "_sig1.png",
    // "_fig.png" after its id.
    static std::vector<std::pair<std::string, const char*>> pictureKeys(const std::string& id) {
        // The fixed order sig, sig1, fig sets the order of the list picturesOf builds.
        std::vector<std::pair<std::string, const char*>> keys;
        for (const char* kind : {"sig", "sig1", "fig"})
            keys.emplace_back(id + "_" + kind + ".png", kind);
        return keys;
    }

    // The pictures the file port holds for a record, named by their endings
    // without ".png" and joined with ",", so a client asks only for those.
    static std::string picturesOf(const std::string& id, const std::set<std::string>& stored) {
        std::string list;
        for (const auto& [key, kind] : pictureKeys(id)) {
            if (!stored.count(key))
                continue;
            if (!list.empty())
                list += ',';
            list += kind;
        }
        return list;
    }

    // A record is kept only with its PDF: a client that lost the file on the
    // way is told so and does not mark the record as uploaded.
    void upload(const Fields& f, httplib::Response& res) {
        if (!timedTokenValid(f))
            return refuse(res);
        Json::Value v;
        const std::string id = Get(f, "jyx_id");
        // Without an id there is no key to store under, so the answer is HTTP 400 with code "2".
        if (id.empty()) {
            v["code"] = "2";
            v["msg"] = "no jyx_id";
            return reply(res, v, 400);
        }
        // Keeps every field except token, version and timeid, so usersfz and jyx_id stay in the
        // stored JSON.
        Json::Value stored(Json::objectValue);
        for (const auto& [name, value] : f) {
            if (name != "token" && name != "version" && name != "timeid")
                stored[name] = value;
        }
        // A compact writer keeps the stored particulars on one line.
        Json::StreamWriterBuilder compact;
        compact["indentation"] = "";
        compact["emitUTF8"] = true;
        // The PDF an upload sent over the file port before its particulars:
        // "jyx/<answersfz>_<format>_<answername>_<id>.pdf", or else the newest
        // PDF of that folder whose name ends in "_<id>.pdf".
        const auto pdf =
            store->files().key("jyx/" + Get(f, "answersfz") + "_" + Get(f, "jyxformat") + "_" +
                               Get(f, "answername") + "_" + id + ".pdf");
        // Stored falls through to the success reply. NoPdf answers 409 with code "4", and Failed
        // answers 500 with code "3".
        switch (store->putUpload(Get(f, "usersfz"), id, Json::writeString(compact, stored), pdf,
                                 now())) {
        case UploadResult::Stored:
            break;
        case UploadResult::NoPdf:
            v["code"] = "4";
            v["msg"] = "no pdf";
            return reply(res, v, 409);
        case UploadResult::Failed:
            v["code"] = "3";
            v["msg"] = "store failed";
            return reply(res, v, 500);
        }
        v["code"] = "0";
        v["msg"] = "ok";
        reply(res, v);
    }

    // jyxidlist holds the comma-separated ids the client already has, and empty entries are
    // skipped. The store fills records with the account's records outside that set, and a store
    // failure answers HTTP 500.
    void download(const Fields& f, httplib::Response& res) {
        if (!timedTokenValid(f))
            return refuse(res);
        std::set<std::string> known;
        std::istringstream list(Get(f, "jyxidlist"));
        for (std::string id; std::getline(list, id, ',');) {
            if (!id.empty())
                known.insert(id);
        }
        std::vector<StoredRecord> records;
        Json::Value v;
        if (!store->missing(Get(f, "usersfz"), known, records)) {
            v["code"] = "3";
            v["msg"] = "store failed";
            return reply(res, v, 500);
        }
        v["code"] = "0";
        v["msg"] = "ok";
        v["data"] = Json::arrayValue;
        // The pictures of every record in one look-up.
        std::vector<std::string> keys;
        // Collects every record's picture keys so the file store is asked once, not once per
        // record.
        for (const auto& r : records)
            for (const auto& [key, kind] : pictureKeys(r.id))
                keys.push_back(key);
        const std::set<std::string> pictures = store->files().nonEmpty(keys);
        for (const auto& r : records) {
            // Particulars that do not parse become null, so every listed member comes back as "".
            // Members stored as non-strings also come back as "".
            const Json::Value fields = ParseJson(r.fields).value_or(Json::Value());
            Json::Value item(Json::objectValue);
            for (const char* member : kRecordMembers) {
                const Json::Value& value = fields.isObject() ? fields[member] : Json::Value();
                item[member] = value.isString() ? value.asString() : std::string();
            }
            // Unlike the listed members, these are left out entirely unless they are stored as
            // strings.
            for (const char* member : kFurtherMembers) {
                if (fields.isObject() && fields[member].isString())
                    item[member] = fields[member].asString();
            }
            // The store's id overrides any jyxid inside the stored particulars.
            item["jyxid"] = r.id;
            item["pictures"] = picturesOf(r.id, pictures);
            v["data"].append(item);
        }
        reply(res, v);
    }

    void routes() {
        // Form bodies are read through a content reader: cpp-httplib refuses
        // a form-encoded body it reads itself beyond 8 KB, and transcripts
        // are longer than that.
        auto form = [this](void (Impl::*handler)(const Fields&, httplib::Response&)) {
            // The body buffer is cleared first because it belongs to the thread and still holds
            // the previous request it served.
            return [this, handler](const httplib::Request&, httplib::Response& res,
                                   const httplib::ContentReader& read) {
                std::string& body = FormBody();
                body.clear();
                // Returning true asks the reader to keep delivering chunks until the body ends.
                read([&](const char* data, std::size_t n) {
                    body.append(data, n);
                    return true;
                });
                (this->*handler)(ParseFormBody(body), res);
            };
        };
        http->Post("/jyx_command", form(&Impl::command));
        http->Post("/pcgetjyxtype", form(&Impl::headingTemplate));
        letters.addRoutes(*http, [this](const std::string& path) { return publicUrl(path); });
        http->Get("/jyx_template", [this](const httplib::Request&, httplib::Response& res) {
            sharedTemplates(res);
        });
        http->Post(RegexEscape(uploadPath + "uploadJyx"), form(&Impl::upload));
        http->Post(RegexEscape(uploadPath + "downloadJyx"), form(&Impl::download));
        // Fills in a JSON body only when the handler left none, so refusals and other JSON answers
        // keep their own content. The HTTP status is reused as the code string.
        http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty())
                return;
            Json::Value v;
            v["code"] = std::to_string(res.status);
            v["msg"] = res.status == 404 ? "not found" : "error";
            res.set_content(JsonText(v), "application/json; charset=utf-8");
        });
        http->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            log(req.remote_addr + " " + req.method + " " + req.path + " " +
                std::to_string(res.status) + " " + std::to_string(res.body.size()));
        });
        // Before the answer is written, so a test sees the request once its
        // answer has arrived.
        http->set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            // The observer is copied under the lock and called outside it, so a slow observer does
            // not hold up setObserver. Routes served through a content reader report their body
            // from FormBody.
            std::function<void(const ObservedRequest&)> observe;
            {
                std::lock_guard lock(observerMutex);
                observe = observer;
            }
            if (observe) {
                ObservedRequest r{
                    req.method, req.path, {}, req.body.empty() ? FormBody() : req.body};
                r.headers.insert(req.headers.begin(), req.headers.end());
                observe(r);
            }
        });
    }
};

RecordServer::RecordServer(RecordServerOptions options) : d(std::make_unique<Impl>()) {
    d->o = std::move(options);
    d->letters =
        LetterPages(d->o.lettersDir.empty() ? d->dir("letters") : fs::path(d->o.lettersDir));
    if (!d->o.now)
        d->o.now = [] { return std::time(nullptr); };
    if (!d->o.log)
        d->o.log = [](const std::string& line) { std::cerr << line << std::endl; };
}

RecordServer::~RecordServer() {
    stop();
}

// The order matters: folders, then the store, then the bind, which gives the port that publicUrl
// and the upload base need, then routes, and only then the listener and the file port. Any failure
// returns false, with a message in error when one is given.
bool RecordServer::start(std::string* error) {
    // With a database the data folder holds only what the office configures
    // (letters, shared templates); every instance has its own copy of those.
    std::error_code ec;
    for (const char* sub : {"files", "letters", "templates"}) {
        // "files" is created only without a database; "letters" and "templates" are always
        // created.
        if (std::string(sub) != "files" || d->o.database.empty())
            fs::create_directories(d->dir(sub), ec);
    }
    if (ec) {
        if (error)
            *error = "cannot create " + d->o.dataDir + ": " + ec.message();
        return false;
    }
    StoreSettings settings;
    settings.database = d->o.database;
    settings.dataDir = d->o.dataDir;
    settings.durable = d->o.durableWrites;
    settings.connections = d->o.databaseConnections;
    settings.timeout = std::chrono::seconds(d->o.requestDeadlineSeconds);
    settings.log = [this](const std::string& line) { d->log(line); };
    d->store = OpenRecordStore(settings, error);
    if (!d->store)
        return false;

    HttpLimits limits;
    limits.requestDeadline = std::chrono::seconds(d->o.requestDeadlineSeconds);
    limits.idle = std::chrono::seconds(d->o.idleSeconds);
    limits.maxPerAddress = d->o.maxConnectionsPerAddress;
    limits.maxConnections = d->o.maxConnections;
    d->http = std::make_unique<GuardedHttpServer>(limits);
    d->http->setRefusalLog(
        [this](const std::string& peer) { d->log(peer + " HTTP refused: too many connections"); });
    d->http->set_payload_max_length(d->o.maxRequestBytes);
    d->port = d->http->bindTo(d->o.listenHost, d->o.port);
    if (d->port <= 0) {
        if (error)
            *error = "cannot listen on " + d->o.listenHost + ":" + std::to_string(d->o.port);
        return false;
    }
    // A configured upload base is used as given; otherwise it is the public URL of "/" on the
    // bound port.
    d->base = d->o.uploadBase.empty() ? d->publicUrl("/") : d->o.uploadBase;
    const auto scheme = d->base.find("://");
    const auto slash = d->base.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    d->uploadPath = slash == std::string::npos ? "/" : d->base.substr(slash);
    d->routes();
    // listen_after_bind uses the socket bound above, so port already holds the real port.
    d->listenThread = std::thread([this] { d->http->listen_after_bind(); });
    // Waits at most 1000 × 5 ms, five seconds, for the listener to run, then carries on either
    // way.
    for (int i = 0; i < 1000 && !d->http->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // A negative file port means no file server. The file server shares the store's files, token
    // window, clock, limits and log.
    if (d->o.filePort >= 0) {
        FilePortOptions f;
        f.bindHost = d->o.listenHost;
        f.port = d->o.filePort;
        f.files = &d->store->files();
        f.tokenWindowSeconds = d->o.tokenWindowSeconds;
        f.maxFileBytes = d->o.maxFileBytes;
        f.transferDeadlineSeconds = d->o.transferDeadlineSeconds;
        f.minTransferBytesPerSecond = d->o.minTransferBytesPerSecond;
        f.idleSeconds = d->o.idleSeconds;
        f.maxConnectionsPerAddress = d->o.maxConnectionsPerAddress;
        f.maxConnections = d->o.maxConnections;
        f.now = d->o.now;
        f.log = [this](const std::string& line) { d->log(line); };
        d->files = std::make_unique<FilePortServer>(f);
        // stop() also ends the HTTP listener started above, so a failed start leaves no thread
        // running.
        if (!d->files->start(error)) {
            stop();
            return false;
        }
    }
    return true;
}

// Stops the file port first, then the HTTP listener. Once joined, the thread is no longer
// joinable, so a later call, such as the destructor's, skips the HTTP side.
void RecordServer::stop() {
    if (d->files)
        d->files->stop();
    if (d->listenThread.joinable()) {
        d->http->stopServing();
        d->listenThread.join();
    }
}

int RecordServer::port() const {
    return d->port;
}
int RecordServer::filePort() const {
    // -1 when no file port was started.
    return d->files ? d->files->port() : -1;
}
std::string RecordServer::uploadBase() const {
    return d->base;
}
// Dereferences the store, which exists only after start has opened it.
RecordStore& RecordServer::store() {
    return *d->store;
}

void RecordServer::setObserver(std::function<void(const ObservedRequest&)> observer) {
    std::lock_guard lock(d->observerMutex);
    d->observer = std::move(observer);
}
