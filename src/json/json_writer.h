// JSON value editing and the writers: value checks, string escaping, pretty, compact, save.
#pragma once

#include "json/json_document.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

// Checks the text against the node's kind and stores it when it differs from the shown value.
// Refusals: "USE null", "USE true OR false", "INVALID NUMBER", "READ ONLY" (in `error` when
// given); the document is then unchanged.
bool setJsonValue(JsonDocument& document, int32_t node, std::u16string_view newText,
                  std::u16string* error = nullptr);
// The whole text is one JSON number (no blanks, no leading zeros).
bool isJsonNumber(std::u16string_view text);
// The string as a JSON string literal, quotes included.
std::u16string escapeJsonString(std::u16string_view text);

// Appends the node and its subtree, two spaces per level and CR LF line breaks.
void writePrettyJson(const JsonDocument& document, std::u16string& output, int32_t node,
                     int32_t level);
// Appends the node and its subtree without blanks or line breaks.
void writeCompactJson(const JsonDocument& document, std::u16string& output, int32_t node);
// The whole document with its edits: pretty, or one compact line per value for JSON Lines.
std::u16string writeJsonDocument(const JsonDocument& document);
// writeJsonDocument, encoded as loaded and written through a temporary file.
bool saveJsonDocument(const JsonDocument& document, std::u16string_view path);
// The pretty text of a node as "Copy node as" JSON gives it: a member (a node with a key) as a
// one-member object around it, the same text as wrapAsMember makes of it.
std::u16string writePrettyNode(const JsonDocument& document, int32_t node);
// A one-member object holding the (possibly multi-line) value under the key.
std::u16string wrapAsMember(std::u16string_view key, std::u16string_view valueText);

} // namespace mv
