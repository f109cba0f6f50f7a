/*
 * Serves notification letters from a folder as HTML pages and JSON answers. names lists .txt and
 * .docx files in sorted order. text reads one of them through ResolveStoragePath, so a name cannot
 * reach outside the folder. page and list build HTML from these with every file name and letter
 * line escaped. addRoutes binds four handlers: the two POST routes check the usersfz and token
 * form fields before answering, and /getgaobook maps a page address back to a letter name through
 * nameOfAddress.
 */
#include "LetterPages.h"

#include "FilePort.h"
#include "RecordServer.h"
#include "ServerTokens.h"
#include "print/LetterFile.h"

#include <httplib.h>
#include <json/json.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPagePath = "/gaobook/";

// Escapes the four characters that matter in element text and in double-quoted attributes; single
// quotes pass through.
std::string Escape(const std::string& text) {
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

// The extension is lowercased first, so "A.DOCX" counts.
bool IsLetterFile(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext == ".txt" || ext == ".docx";
}

// The name without its extension: "notice.txt" shows as "notice".
std::string Title(const std::string& name) {
    return fs::path(name).stem().string();
}

std::string Html(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Escape(title) +
           "</title></head><body>" + body + "</body></html>\n";
}

// The name is percent-encoded in the address and escaped in the link text, so a space or "&" in a
// file name survives in both.
std::string Link(const std::string& name) {
    return "<a href=\"" + std::string(kPagePath) + httplib::detail::encode_query_param(name) +
           "\">" + Escape(Title(name)) + "</a>";
}

std::string Field(const std::map<std::string, std::string>& fields, const char* name) {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

std::string JsonAnswer(const std::string& code, const std::string& msg, const std::string& data) {
    Json::Value v;
    v["code"] = code;
    v["msg"] = msg;
    v["data"] = data;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, v) + "\n";
}

} // namespace

std::vector<std::string> LetterPages::names() const {
    std::vector<std::string> names;
    std::error_code ec;
    // An unreadable folder sets ec and yields an empty list.
    for (const auto& entry : fs::directory_iterator(m_folder, ec)) {
        if (entry.is_regular_file(ec) && IsLetterFile(entry.path()))
            names.push_back(entry.path().filename().string());
    }
    // Sorting keeps the first letter stable for /gaobook1.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> LetterPages::text(const std::string& name) const {
    const auto path = ResolveStoragePath(m_folder, name);
    std::error_code ec;
    // An empty name would resolve to the folder itself. It is refused together with names outside
    // the folder and files of other types.
    if (name.empty() || !path || !fs::is_regular_file(*path, ec) || !IsLetterFile(*path))
        return std::nullopt;
    if (LetterFileKindOf(QString::fromStdString(path->string())) == LetterFileKind::Docx) {
        const LetterFileText docx = DocxText(QString::fromStdString(path->string()));
        if (!docx.ok)
            return std::nullopt;
        return docx.text.toStdString();
    }
    // Text letters are returned as their raw bytes, unchanged.
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string LetterPages::nameOfAddress(const std::string& address) {
    const auto at = address.rfind(kPagePath);
    if (at == std::string::npos)
        return {};
    return httplib::detail::decode_url(address.substr(at + std::string(kPagePath).size()), false);
}

std::string LetterPages::list() const {
    std::string body = "<h1>告知书</h1><ul>";
    for (const std::string& n : names())
        body += "<li>" + Link(n) + "</li>";
    return Html("告知书", body + "</ul>");
}

std::string LetterPages::page(const std::string& name, const std::string& text) const {
    std::string body;
    const std::vector<std::string> all = names();
    // Navigation appears only with two or more letters; the current letter is shown bold rather
    // than as a link.
    if (all.size() > 1) {
        body += "<p>";
        for (const std::string& n : all)
            body += (n == name ? "<b>" + Escape(Title(n)) + "</b>" : Link(n)) + "　";
        body += "</p><hr>";
    }
    // The letter's first line is its heading; blanks inside a line (a
    // signature line's spacing) are kept.
    std::istringstream lines(text);
    bool heading = true;
    // Trace for the lines "", "Notice", "", "Body": the blank is dropped while heading is still
    // true, "Notice" becomes the h1 and ends the heading, the next blank becomes <br> and "Body" a
    // paragraph.
    for (std::string line; std::getline(lines, line);) {
        // Strips the carriage return of files with CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (heading && !line.empty())
            body += "<h1 align=\"center\">" + Escape(line) + "</h1>";
        else if (!heading)
            body += line.empty() ? "<br>"
                                 : "<p style=\"white-space:pre-wrap\">" + Escape(line) + "</p>";
        heading = heading && line.empty();
    }
    return Html(Title(name), body);
}

void LetterPages::addRoutes(httplib::Server& http,
                            std::function<std::string(const std::string&)> publicUrl) {
    http.Post("/gaobook1", [this, publicUrl](const httplib::Request& req, httplib::Response& res) {
        const auto f = ParseFormBody(req.body);
        const std::vector<std::string> all = names();
        // The token is checked before the list is consulted, so a bad token gets 403 even when
        // there are no letters.
        if (!PlainTokenValid(Field(f, "usersfz"), Field(f, "token"))) {
            res.status = 403; // an empty answer: no page to show
            return;
        }
        if (all.empty()) {
            res.status = 404;
            return;
        }
        // publicUrl turns the page path into the address handed out, e.g. "/gaobook/a%20b.txt" for
        // a first letter named "a b.txt".
        res.set_content(publicUrl(kPagePath + httplib::detail::encode_query_param(all.front())),
                        "text/plain; charset=utf-8");
    });
    http.Post("/getgaobook", [this](const httplib::Request& req, httplib::Response& res) {
        const auto f = ParseFormBody(req.body);
        if (!PlainTokenValid(Field(f, "usersfz"), Field(f, "token"))) {
            res.status = 403;
            return res.set_content(JsonAnswer("1", "token error", ""), "application/json");
        }
        // A missing or foreign strUrl yields "", which text refuses, so the answer carries code
        // "1".
        const std::optional<std::string> letter = text(nameOfAddress(Field(f, "strUrl")));
        res.set_content(letter ? JsonAnswer("0", "ok", *letter) : JsonAnswer("1", "no letter", ""),
                        "application/json; charset=utf-8");
    });
    http.Get("/gaobook", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(list(), "text/html; charset=utf-8");
    });
    http.Get("/gaobook/(.+)", [this](const httplib::Request& req, httplib::Response& res) {
        // The captured rest of the path is the letter name. text refuses any name that does not
        // resolve to a letter file in the folder.
        const std::string name = req.matches[1];
        const std::optional<std::string> letter = text(name);
        if (!letter) {
            res.status = 404;
            return res.set_content(Html("告知书", "<p>没有这个告知书。</p>"),
                                   "text/html; charset=utf-8");
        }
        res.set_content(page(name, *letter), "text/html; charset=utf-8");
    });
}
