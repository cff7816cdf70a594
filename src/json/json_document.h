// JsonDocument: the decoded text of a JSON or JSON Lines file with its flat node table.
#pragma once

#include "text/text_encoding.h"
#include "json/json_scan.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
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

// One value in 20 bytes; every offset is a UTF-16 code-unit index into JsonDocument::text.
// The table is in document order with a container before its contents, so the links are
// derived rather than stored: a container's first child is the node after it, and a node's
// next sibling is the first node after its subtree when that node has the same parent
// (jsonFirstChild, jsonNextSibling). The key's length is found again from its quotes
// (jsonKeyLength). Offsets and counts stay below 2^31 (the text is shorter than INT32_MAX
// units), which leaves the top bits for the kind: bit 31 of the value length marks a
// container, whose count holds "object" in its bit 31; a scalar's count field holds its kind.
// A node made by default holds nothing defined (the table's growth leaves it to the parser, which
// writes every node whole); JsonNode{} is a null scalar at 0 whose parent is node 0.
struct JsonNode {
    JsonKind kind() const {
        if ((valueLength_ & containerBit) == 0)
            return JsonKind(count_);
        return (count_ & objectBit) != 0 ? JsonKind::Object : JsonKind::Array;
    }
    bool isContainer() const { return (valueLength_ & containerBit) != 0; }
    bool hasKey() const { return keyStart_ != 0; }  // a member of an object
    uint32_t keyStart() const { return keyStart_; } // the key's opening quote; 0 without a key
    uint32_t valueStart() const { return valueStart_; }
    // Strings with quotes, containers bracket to bracket (0 for the synthetic array).
    uint32_t valueLength() const { return valueLength_ & ~containerBit; }
    int32_t parent() const { return parent_; }
    uint32_t childCount() const { return isContainer() ? count_ & ~objectBit : 0; }

    // The parser's side. A member's key starts after its object's opening bracket, never at 0.
    void setScalar(JsonKind kind, uint32_t keyStart, uint32_t valueStart, uint32_t valueLength,
                   int32_t parent) {
        keyStart_ = keyStart;
        valueStart_ = valueStart;
        valueLength_ = valueLength;
        parent_ = parent;
        count_ = uint32_t(kind);
    }
    // A container opened at `valueStart`; closeContainer completes it.
    void openContainer(bool object, uint32_t keyStart, uint32_t valueStart, int32_t parent) {
        keyStart_ = keyStart;
        valueStart_ = valueStart;
        valueLength_ = containerBit;
        parent_ = parent;
        count_ = object ? objectBit : 0;
    }
    void closeContainer(uint32_t childCount, uint32_t valueLength) {
        count_ = (count_ & objectBit) | childCount;
        valueLength_ = containerBit | valueLength;
    }
    void addChildren(uint32_t more) { count_ += more; }
    void setParent(int32_t parent) { parent_ = parent; }
    friend bool operator==(const JsonNode& a, const JsonNode& b) {
        return a.keyStart_ == b.keyStart_ && a.valueStart_ == b.valueStart_ &&
               a.valueLength_ == b.valueLength_ && a.parent_ == b.parent_ && a.count_ == b.count_;
    }
    friend bool operator!=(const JsonNode& a, const JsonNode& b) { return !(a == b); }

private:
    static constexpr uint32_t containerBit = 0x80000000u;
    static constexpr uint32_t objectBit = 0x80000000u;
    uint32_t keyStart_;
    uint32_t valueStart_;
    uint32_t valueLength_;
    int32_t parent_;
    uint32_t count_; // a scalar's kind, or a container's children and object bit
};
static_assert(sizeof(JsonNode) == 20, "the node table's size is part of the memory budget");
static_assert(std::is_trivially_default_constructible_v<JsonNode>);

// Makes the elements a vector grows by without writing them. Growing the node table ahead of
// the parser then costs no pass over memory that the parser writes anyway, and the pages of a
// table filled by slices are first touched by the slices, on their own threads.
template <typename T> struct UnwrittenAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = UnwrittenAllocator<U>; };
    UnwrittenAllocator() = default;
    template <typename U> UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using JsonNodeTable = std::vector<JsonNode, UnwrittenAllocator<JsonNode>>;

struct JsonDocument {
    std::u16string text;
    JsonNodeTable nodes; // document order, a container before its children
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
// Plain JSON with the elements of its long arrays (the top level's, or those a level or two
// below it) parsed in rounds of at most `slices` slices of about `sliceUnits` units, each on a
// thread of its own: the same nodes in the same order as the one-threaded parse, and the same
// failure. This entry slices arrays from their third element on; parseJsonText only once
// ProbePlainUnits units of an array have been parsed on one thread and ParallelPlainUnits units
// are left, with one slice per ParallelPlainUnits units of text (up to the thread budget), each
// taking RoundSlicePlainUnits a round.
bool parsePlainSliced(JsonDocument& document, unsigned slices, size_t sliceUnits);
constexpr size_t ParallelPlainUnits = size_t(1) << 20;
constexpr size_t RoundSlicePlainUnits = size_t(1) << 19;
constexpr size_t ProbePlainUnits = size_t(1) << 16;
// Plain JSON on one thread through the structural index made by `fill` (parseJsonText tries it
// first on every plain text, with bestJsonIndexFill, and hands the rest of a text, with the
// nodes made so far, to the slicing parse at the first array that parse would slice): the nodes
// of the parse that follows the text itself, or false when the text is not JSON or holds
// comments, which only that parse reads.
bool parsePlainIndexed(JsonDocument& document, JsonIndexFill fill);
// As parseJsonText takes a large plain text, on a text of any size: through the index of
// bestJsonIndexFill, handing the rest over at the first array that parsePlainSliced's parse
// slices once `probeUnits` units of it are parsed. The nodes and the failure of that parse.
bool parsePlainIndexedSliced(JsonDocument& document, unsigned slices, size_t sliceUnits,
                             size_t probeUnits);
// The units whose index the indexed parse makes at a time.
constexpr size_t IndexWindowUnits = size_t(1) << 14;
// At a string's opening quote: past its closing quote, or null when the text ends first or an
// escape is incomplete.
const char16_t* jsonStringEnd(const char16_t* p, const char16_t* end);
// The first quote or backslash in [p, end), or `end`.
const char16_t* jsonQuoteOrEscape(const char16_t* p, const char16_t* end);
} // namespace detail

// The node's record; null when `node` is no index into the table.
inline const JsonNode* jsonNodeAt(const JsonDocument& document, int32_t node) {
    return node >= 0 && static_cast<size_t>(node) < document.nodes.size()
               ? &document.nodes[static_cast<size_t>(node)]
               : nullptr;
}

// The first child of a container, or -1. `node` must be an index into the table.
inline int32_t jsonFirstChild(const JsonDocument& document, int32_t node) {
    return document.nodes[size_t(node)].childCount() != 0 ? node + 1 : -1;
}
// The next child of the node's parent, or -1. `node` must be an index into the table.
int32_t jsonNextSibling(const JsonDocument& document, int32_t node);
// The length of the node's key with both quotes, 0 without a key.
uint32_t jsonKeyLength(const JsonDocument& document, int32_t node);

// The key without its quotes: a view of the text when it holds no escape, else decoded into
// `scratch` and a view of that; empty when the node has none. One pass over a plain key.
std::u16string_view jsonKeyView(const JsonDocument& document, int32_t node,
                                std::u16string& scratch);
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
