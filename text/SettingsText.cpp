/*
 * Splits setting text into trimmed key/value pairs line by line, reads a setting file of the
 * program directory whole, and resolves paths given in settings against that directory.
 */
#include "text/SettingsText.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

void ForEachSetting(std::string_view text, const SettingVisitor& visit) {
    std::size_t pos = 0;
    // The `<=` lets a last line without a newline still be read; text ending in "\n" gets one more
    // empty pass, which is skipped.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        // Only the first "=" splits, so "k=a=b" gives key "k" and value "a=b".
        const auto eq = line.find('=');
        if (line.empty() || line.front() == '#' || eq == std::string_view::npos)
            continue;
        visit(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
}

std::optional<std::string> ReadSettingFile(const std::string& programDir, std::string_view name) {
    // Read in binary, so "\r\n" endings stay and Trim drops the "\r".
    std::ifstream in(programDir + "/" + std::string(name), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string SettingPath(std::string_view path, const std::string& programDir) {
    if (path.empty() || std::filesystem::path(path).is_absolute())
        return std::string(path);
    return programDir + "/" + std::string(path);
}
