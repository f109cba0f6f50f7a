// The installation setting files of the program directory (server.conf,
// cardreader.conf, dictation.conf, camera.conf, print.conf ...): UTF-8 lines
// "key=value". Blanks around key and value do not count; empty lines, lines
// starting with "#" and lines without "=" are skipped. What a key means, and
// what a key given twice does, is up to each file's reader.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

using SettingVisitor = std::function<void(std::string_view key, std::string_view value)>;

// Calls `visit` for every setting line of `text`, in order.
void ForEachSetting(std::string_view text, const SettingVisitor& visit);

// The whole file `name` of `programDir`; nullopt when it cannot be read.
std::optional<std::string> ReadSettingFile(const std::string& programDir, std::string_view name);

// A path given in a setting: absolute as written, otherwise relative to the
// program directory; empty stays empty.
std::string SettingPath(std::string_view path, const std::string& programDir);
