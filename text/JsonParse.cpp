#include "text/JsonParse.h"

#include <exception>
#include <memory>

namespace {
// Deep enough for every answer we read (two or three levels), shallow enough
// that the reader's recursion stays small.
constexpr int kMaxDepth = 64;
} // namespace

std::optional<Json::Value> ParseJsonObject(std::string_view text) {
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = kMaxDepth;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        // JsonCpp throws instead of failing when the nesting passes the limit.
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) ||
            !root.isObject())
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return root;
}
