// JsonDocument: the decoded text of a JSON or JSON Lines file with its flat node table.
#pragma once

#include "text/text_encoding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mv {

enum class JsonKind : uint8_t {
    Null = 0,
    Boolean = 1,
    Number = 2,
    String = 3,
    Array = 4,
    Object = 5,
};

// One value; every offset is a UTF-16 code-unit index into JsonDocument::text.
struct JsonNode {
    JsonKind kind = JsonKind::Null;
    uint8_t hasKey = 0;     // a member of an object
    uint32_t keyStart = 0;  // the key's opening quote; 0 without a key
    uint32_t keyLength = 0; // both quotes included; 0 without a key
    uint32_t valueStart = 0;
    uint32_t valueLength = 0; // strings with quotes, containers bracket to bracket
    int32_t parent = -1;
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
    uint32_t childCount = 0;
};

struct JsonDocument {
    std::u16string text;
    std::vector<JsonNode> nodes; // document order, a container before its children
    int32_t root = -1;
    bool malformed = false; // built by chunk recovery from a text that is not valid JSON
    bool jsonLines = false; // read as JSON Lines: node 0 is a synthetic array of the lines
    bool modified = false;  // a value edit was stored since loading
    TextEncoding encoding{u"UTF-8", false, 0};
    std::unordered_map<int32_t, std::u16string> edits; // scalar node index -> replacement text
};

// Deepest accepted nesting level of a value (the top level is 0), so 513 nested containers.
constexpr int32_t maxJsonDepth = 512;

// Reads, decodes and parses a file; ".jsonl" and ".ndjson" (any case) are read as JSON Lines,
// anything else as JSON with JSON Lines as the fallback. `parseMode` is the `parse-mode`
// setting: non-zero tries chunk recovery before the fallback. On failure returns null with the
// reader's sentence or "Not a valid JSON document" in `error`. Running out of memory throws.
std::unique_ptr<JsonDocument> loadJsonDocument(std::u16string_view path, int64_t maxFileSize,
                                               int32_t parseMode, const DecodeOptions& options,
                                               std::u16string& error);
// Takes the text over and parses it into a fresh table; on failure the table is empty and
// `root` is -1 (the text stays in the document).
bool parseJsonText(JsonDocument& document, std::u16string text, bool jsonLines, int32_t parseMode);

namespace detail {
// JSON Lines over the document's text in rounds of at most `slices` slices of about
// `sliceUnits` units, cut after line feeds, each slice on a thread of its own: the same nodes in
// the same order as the one-threaded parse. parseJsonText takes it for JSON Lines with one slice
// per ParallelLinesUnits units of text (up to the thread budget) and slices of
// RoundSliceLinesUnits.
bool parseLinesSliced(JsonDocument& document, unsigned slices, size_t sliceUnits);
constexpr size_t ParallelLinesUnits = size_t(1) << 20;
constexpr size_t RoundSliceLinesUnits = size_t(1) << 19;
} // namespace detail

// The node's record; null when `node` is no index into the table.
inline const JsonNode* jsonNodeAt(const JsonDocument& document, int32_t node) {
    return node >= 0 && static_cast<size_t>(node) < document.nodes.size()
               ? &document.nodes[static_cast<size_t>(node)]
               : nullptr;
}

// The decoded key, empty when the node has none.
std::u16string keyText(const JsonDocument& document, int32_t node);
// The display value: decoded string (or its edit), "[Array]", "[Object]", or scalarText.
std::u16string valueText(const JsonDocument& document, int32_t node);
// The stored edit, else the exact source text of the value.
std::u16string scalarText(const JsonDocument& document, int32_t node);
// "NULL", "BOOLEAN", "NUMBER", "STRING", "ARRAY", "OBJECT"; empty for anything else.
std::u16string typeName(const JsonDocument& document, int32_t node);
// The content of the string token at [start, start + length) of the text, escapes decoded.
std::u16string unescapeJsonString(const JsonDocument& document, uint32_t start, uint32_t length);

} // namespace mv
