// XmlDocument: the decoded text of an XML file with its flat node and attribute tables.
#pragma once

#include "text/text_encoding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mv {

enum class XmlKind : uint8_t {
    Document = 0,              // one per document, index 0, covering the whole text
    Element = 1,               // a start tag or empty-element tag
    Text = 2,                  // a run of character data that is not only blanks
    Comment = 3,               // <!-- ... -->
    Cdata = 4,                 // <![CDATA[ ... ]]>
    ProcessingInstruction = 5, // <?target data?> other than the XML declaration
    Doctype = 6,               // <!DOCTYPE ... > with its internal subset
};

// One node; every offset is a UTF-16 code-unit index into XmlDocument::text.
struct XmlNode {
    XmlKind kind = XmlKind::Document;
    uint32_t nameStart = 0; // element name or PI target; 0 for other kinds
    uint32_t nameLength = 0;
    uint32_t contentStart = 0; // text run, comment or CDATA body, PI data; 0 for other kinds
    uint32_t contentLength = 0;
    uint32_t sourceStart = 0; // the node's first character (the '<' of markup)
    uint32_t sourceEnd = 0;   // just after the node's last character
    int32_t parent = -1;
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
    uint32_t childCount = 0;
    int32_t firstAttribute = -1; // index into XmlDocument::attributes, -1 when none
    uint32_t attributeCount = 0; // consecutive from firstAttribute
};

struct XmlAttribute {
    uint32_t nameStart = 0;
    uint32_t nameLength = 0;
    uint32_t valueStart = 0;  // just after the opening quote
    uint32_t valueLength = 0; // up to the closing quote
    uint16_t quote = u'"';    // '"' or '\''
};

// The allocator of the node and attribute tables: a record made from no arguments (by resize,
// or emplace_back()) is left unwritten, the storage as it was allocated (the records are
// aggregates, which such storage holds), because the scan's slices write each record of a
// sized table themselves, on their own threads, where a filling resize would first have
// touched the whole table on one thread. A record appended from a record (push_back,
// emplace_back(record)) is copied as usual.
template <typename T> struct UnfilledAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = UnfilledAllocator<U>; };
    UnfilledAllocator() = default;
    template <typename U> UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
    template <typename U> void construct(U*) noexcept {}
    template <typename U, typename... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

struct XmlDocument {
    std::u16string text;
    std::vector<XmlNode, UnfilledAllocator<XmlNode>> nodes; // resize leaves records unwritten
    std::vector<XmlAttribute, UnfilledAllocator<XmlAttribute>> attributes; // so does this one's
    int32_t root = -1;      // the Document node (0) after a successful parse
    bool malformed = false; // an end tag matched no open element, or elements were left open
    bool modified = false;  // a value edit was stored since loading
    TextEncoding encoding{u"UTF-8", false, 0};
    std::unordered_map<int32_t, std::u16string> nodeEdits;      // node index -> new value
    std::unordered_map<int32_t, std::u16string> attributeEdits; // attribute index -> new value
};

// Reads, decodes and scans a file. On failure returns null with the reader's sentence or
// "Not a valid XML document" in `error`. Running out of memory throws.
std::unique_ptr<XmlDocument> loadXmlDocument(std::u16string_view path, int64_t maxFileSize,
                                             const DecodeOptions& options, std::u16string& error);
// Takes the text over and scans it; fails (with empty tables) when no element is at the top level.
bool parseXmlText(XmlDocument& document, std::u16string text);

// "#DOCUMENT", "#TEXT", "#COMMENT", "#CDATA", else the raw name (empty for a DOCTYPE).
std::u16string nodeName(const XmlDocument& document, int32_t node);
// The same as a view into the document (or of a static text), for callers that only look.
std::u16string_view nodeNameView(const XmlDocument& document, int32_t node);
// The exact text of the name range.
std::u16string rawName(const XmlDocument& document, int32_t node);
std::u16string attributeName(const XmlDocument& document, int32_t attribute);
// The stored edit, else the value with its entities decoded.
std::u16string attributeValue(const XmlDocument& document, int32_t attribute);
// The stored edit, else by kind: element text, decoded text, comment/CDATA/PI content as
// written, empty for the Document and a DOCTYPE.
std::u16string nodeValue(const XmlDocument& document, int32_t node);
// Text and CDATA of the element and its descendants, in order, without separators.
std::u16string elementText(const XmlDocument& document, int32_t element);
std::vector<int32_t> childIndices(const XmlDocument& document, int32_t node);
// True when any child is not a Text node.
bool hasNonTextChild(const XmlDocument& document, int32_t element);
// The first Element child of the Document node, -1 when none.
int32_t rootElement(const XmlDocument& document);
// Replaces the five predefined entities and numeric character references, in one pass.
std::u16string decodeXmlEntities(std::u16string_view text);

namespace detail {
// From this many units on, parseXmlText scans the text in slices on several threads.
constexpr size_t SlicedScanUnits = size_t(1) << 23;
// parseXmlText with the scan cut into at most `slices` slices, each on a thread of its own;
// `used` is how many were scanned so, 1 when the whole text was scanned on this thread (as
// for `slices` 1, or when the slices could not be trusted). For the tests that hold the two
// ways equal.
bool parseXmlTextInSlices(XmlDocument& document, std::u16string text, int32_t slices,
                          int32_t& used);
} // namespace detail

} // namespace mv
