// Parsing JSON that comes from outside the program (record-server answers,
// the card reader's decoded text). Such text may be anything: a parse never
// throws, whatever the input.
#pragma once

#include <json/json.h>

#include <optional>
#include <string_view>

// The JSON object `text` holds; nothing when it is not one, does not parse,
// or nests deeper than any answer of ours does.
std::optional<Json::Value> ParseJsonObject(std::string_view text);
