// The notification letters the record server hands out, from one folder: a
// letter per file, UTF-8 text (.txt) or a Word document (.docx), named by
// its file name.
//   POST "/gaobook1"      the address of the first letter's page (plain text)
//   POST "/getgaobook"    {"code":"0","msg":"ok","data":text} of the letter
//                         whose page address "strUrl" names
//   GET  "/gaobook"       a list of the letters
//   GET  "/gaobook/NAME"  the page of one letter, with links to the others
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

class LetterPages {
public:
    explicit LetterPages(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    const std::filesystem::path& folder() const { return m_folder; }
    // The letter files (.txt and .docx), sorted by name.
    std::vector<std::string> names() const;
    // The text of the letter `name`; nullopt when there is no such letter.
    std::optional<std::string> text(const std::string& name) const;
    // The letter a page address names ("…/gaobook/NAME"), or "".
    static std::string nameOfAddress(const std::string& address);

    // Adds the four routes. `publicUrl(path)` forms the addresses handed out.
    void addRoutes(httplib::Server& http, std::function<std::string(const std::string&)> publicUrl);

private:
    std::string page(const std::string& name, const std::string& text) const;
    std::string list() const;

    std::filesystem::path m_folder;
};
