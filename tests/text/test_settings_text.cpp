// The reader of the key=value setting files that every installation setting
// shares: which lines count, and what a key and a value are.
#include "text/SettingsText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Collects each key/value pair in the order ForEachSetting reports it, repeats included, so a case
// can check both order and duplicates.
Pairs Read(std::string_view text) {
    Pairs out;
    ForEachSetting(text, [&](std::string_view k, std::string_view v) { out.emplace_back(k, v); });
    return out;
}

} // namespace

// Expected: blanks, tabs and a trailing \r are trimmed; # marks a comment only at the start of a
// line; a value keeps any later = or #.
TEST(SettingsText, LinesThatCount) {
    const struct {
        const char* text;
        Pairs expected;
    } cases[] = {
        {"", {}},
        {"host=10.0.0.1", {{"host", "10.0.0.1"}}},
        {"  host \t=  10.0.0.1  \r\nport=80\r\n", {{"host", "10.0.0.1"}, {"port", "80"}}},
        {"# host=x\n\n   \nno equals sign\n", {}},
        {"  # indented comment=1\nkey=", {{"key", ""}}},
        {"url=http://a/b?c=d", {{"url", "http://a/b?c=d"}}},
        {"library=lib#1.so", {{"library", "lib#1.so"}}},
        {"a=1\na=2", {{"a", "1"}, {"a", "2"}}},
        {"程序=语音输入.exe", {{"程序", "语音输入.exe"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.text), c.expected) << c.text;
}

TEST(SettingsText, FilesAndPaths) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    // A missing file gives an empty optional.
    EXPECT_FALSE(ReadSettingFile(d, "none.conf"));
    // The temporary stream is flushed and closed at the end of this statement, before the file is
    // read back; binary mode keeps the "\n" as written.
    std::ofstream(d + "/x.conf", std::ios::binary) << "a=1\n";
    EXPECT_EQ(ReadSettingFile(d, "x.conf"), std::optional<std::string>("a=1\n"));

    // An empty setting stays empty, an absolute path is kept, and a relative one is joined to d.
    EXPECT_EQ(SettingPath("", d), "");
    EXPECT_EQ(SettingPath("/usr/lib/x.so", d), "/usr/lib/x.so");
    EXPECT_EQ(SettingPath("lib/x.so", d), d + "/lib/x.so");
}
