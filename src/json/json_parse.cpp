// The lenient JSON parser: plain JSON, chunk recovery and JSON Lines into the flat node table.
#include "json/json_document.h"

#include "doc/file_io.h"

#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mv {

namespace detail {

namespace {

inline bool isBlank(char16_t c) {
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}
inline bool isDigitUnit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
inline bool isHexUnit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

// The cursor over one stretch of the text; nothing at or beyond `end` is read. The recursion
// in parseValue/parseContainer is one pair of calls per nesting level, and both keep their
// state here so that a level costs little stack (513 levels must fit the loader thread).
class JsonParser {
public:
    JsonParser(const char16_t* text, uint32_t textLength, std::vector<JsonNode>& nodes)
        : text_(text), textLength_(textLength), nodes_(nodes) {}

    void setRange(uint32_t start, uint32_t end) {
        pos_ = start;
        end_ = end;
    }
    uint32_t pos() const { return pos_; }
    bool atEnd() const { return pos_ >= end_; }

    // Most calls find a token right away; only blanks and comments take the slow path.
    void skipSpaceAndComments() {
        if (pos_ < end_ && text_[pos_] > u' ' && text_[pos_] != u'/')
            return;
        skipSpaceAndCommentsSlow();
    }
    int32_t parseValue(int32_t parent, bool member, uint32_t keyStart, uint32_t keyLength,
                       int32_t depth);

private:
    void skipBlanks();
    void skipSpaceAndCommentsSlow();
    bool lexString();
    bool lexNumber();
    int32_t parseScalar(int32_t parent, bool member, uint32_t keyStart, uint32_t keyLength);
    uint32_t skipDigits(uint32_t p) const;
    bool parseContainer(int32_t index, bool isObject, int32_t depth);
    int32_t append(JsonKind kind, int32_t parent, bool member, uint32_t keyStart,
                   uint32_t keyLength, uint32_t valueStart, uint32_t valueLength);
    void grow();

    const char16_t* text_;
    uint32_t textLength_;
    std::vector<JsonNode>& nodes_;
    uint32_t pos_ = 0;
    uint32_t end_ = 0;
};

// Grows by extrapolating the node density seen so far, so that a large document usually
// reaches its final size in one or two moves; never less than doubling, and never more than
// eight times the nodes that really exist, so a text that only looks dense early cannot make
// us reserve wildly (the 1 GB run of '[' stops at the depth limit with a small table).
void JsonParser::grow() {
    const size_t size = nodes_.size();
    size_t target = size < 1024 ? 1024 : size * 2;
    if (pos_ > 0 && size >= 1024) {
        const double perUnit = double(size) / double(pos_);
        const size_t estimate = size_t(perUnit * double(textLength_) * 1.05) + 1024;
        if (estimate > target)
            target = estimate < size * 8 ? estimate : size * 8;
    }
    nodes_.reserve(target);
}

inline int32_t JsonParser::append(JsonKind kind, int32_t parent, bool member, uint32_t keyStart,
                                  uint32_t keyLength, uint32_t valueStart, uint32_t valueLength) {
    if (nodes_.size() == nodes_.capacity())
        grow();
    // Filled in place: a record built on the stack and copied in costs a store-forwarding
    // stall per node.
    JsonNode& node = nodes_.emplace_back();
    node.kind = kind;
    node.hasKey = member ? 1 : 0;
    node.keyStart = keyStart;
    node.keyLength = keyLength;
    node.valueStart = valueStart;
    node.valueLength = valueLength;
    node.parent = parent;
    return int32_t(nodes_.size() - 1);
}

// Blanks come in runs (indentation after a line break), so they are skipped eight at a time.
inline void JsonParser::skipBlanks() {
    // The one space after a colon of pretty-printed text.
    if (end_ - pos_ >= 2 && text_[pos_] == u' ' && text_[pos_ + 1] > u' ') {
        ++pos_;
        return;
    }
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi16(u' ');
    const __m128i lineFeed = _mm_set1_epi16(u'\n');
    const __m128i carriageReturn = _mm_set1_epi16(u'\r');
    const __m128i tab = _mm_set1_epi16(u'\t');
    while (end_ - pos_ >= 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_ + pos_));
        const __m128i blank = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(chunk, space), _mm_cmpeq_epi16(chunk, lineFeed)),
            _mm_or_si128(_mm_cmpeq_epi16(chunk, carriageReturn), _mm_cmpeq_epi16(chunk, tab)));
        const unsigned other = unsigned(_mm_movemask_epi8(blank)) ^ 0xFFFFu;
        if (other != 0) {
            pos_ += uint32_t(__builtin_ctz(other) / 2);
            return;
        }
        pos_ += 8;
    }
#endif
    while (pos_ < end_ && isBlank(text_[pos_]))
        ++pos_;
}

void JsonParser::skipSpaceAndCommentsSlow() {
    for (;;) {
        skipBlanks();
        if (end_ - pos_ < 2 || text_[pos_] != u'/')
            return;
        const char16_t next = text_[pos_ + 1];
        if (next == u'/') {
            pos_ += 2;
            while (pos_ < end_ && text_[pos_] != u'\n')
                ++pos_;
        } else if (next == u'*') {
            pos_ += 2;
            for (;;) {
                if (end_ - pos_ < 2) {
                    pos_ = end_;
                    break;
                }
                if (text_[pos_] == u'*' && text_[pos_ + 1] == u'/') {
                    pos_ += 2;
                    break;
                }
                ++pos_;
            }
        } else {
            return;
        }
    }
}

bool JsonParser::lexString() {
    // At the opening quote.
    if (end_ - pos_ < 2)
        return false;
    uint32_t p = pos_ + 1;
    for (;;) {
#if defined(__SSE2__)
        // Jump over ordinary units eight at a time to the next quote or backslash.
        const __m128i quote = _mm_set1_epi16(u'"');
        const __m128i backslash = _mm_set1_epi16(u'\\');
        while (end_ - p >= 8) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_ + p));
            const int mask = _mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi16(chunk, quote), _mm_cmpeq_epi16(chunk, backslash)));
            if (mask != 0) {
                p += uint32_t(__builtin_ctz(unsigned(mask)) / 2);
                break;
            }
            p += 8;
        }
#endif
        while (p < end_ && text_[p] != u'"' && text_[p] != u'\\')
            ++p;
        if (p >= end_)
            return false;
        if (text_[p] == u'"') {
            pos_ = p + 1;
            return true;
        }
        // A backslash: it needs one more unit, and \u needs four hexadecimal digits.
        if (end_ - p < 2)
            return false;
        if (text_[p + 1] == u'u') {
            if (end_ - p < 6)
                return false;
            if (!isHexUnit(text_[p + 2]) || !isHexUnit(text_[p + 3]) || !isHexUnit(text_[p + 4]) ||
                !isHexUnit(text_[p + 5]))
                return false;
            p += 6;
        } else {
            p += 2;
        }
    }
}

// Fractions and long integers are runs of digits: eight at a time where the text allows.
inline uint32_t JsonParser::skipDigits(uint32_t p) const {
#if defined(__SSE2__)
    const __m128i zero = _mm_set1_epi16(u'0');
    const __m128i nine = _mm_set1_epi16(9);
    while (end_ - p >= 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_ + p));
        // c - '0' as an unsigned 16-bit value is at most 9 exactly for a digit.
        const __m128i over = _mm_subs_epu16(_mm_sub_epi16(chunk, zero), nine);
        const unsigned other =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128()))) ^ 0xFFFFu;
        if (other != 0)
            return p + uint32_t(__builtin_ctz(other) / 2);
        p += 8;
    }
#endif
    while (p < end_ && isDigitUnit(text_[p]))
        ++p;
    return p;
}

bool JsonParser::lexNumber() {
    uint32_t p = pos_;
    if (text_[p] == u'-')
        ++p;
    if (p >= end_ || !isDigitUnit(text_[p]))
        return false;
    if (text_[p] == u'0')
        ++p;
    else
        p = skipDigits(p + 1);
    if (p < end_ && text_[p] == u'.') {
        ++p;
        if (p >= end_ || !isDigitUnit(text_[p]))
            return false;
        p = skipDigits(p + 1);
    }
    if (p < end_ && (text_[p] == u'e' || text_[p] == u'E')) {
        ++p;
        if (p < end_ && (text_[p] == u'+' || text_[p] == u'-'))
            ++p;
        if (p >= end_ || !isDigitUnit(text_[p]))
            return false;
        p = skipDigits(p + 1);
    }
    pos_ = p;
    return true;
}

// A scalar at the cursor (not at the end); -1 when the token is not a value.
inline int32_t JsonParser::parseScalar(int32_t parent, bool member, uint32_t keyStart,
                                       uint32_t keyLength) {
    const uint32_t start = pos_;
    const char16_t c = text_[start];
    switch (c) {
    case u'"':
        if (!lexString())
            return -1;
        return append(JsonKind::String, parent, member, keyStart, keyLength, start, pos_ - start);
    case u't':
        if (end_ - pos_ >= 4 && text_[pos_ + 1] == u'r' && text_[pos_ + 2] == u'u' &&
            text_[pos_ + 3] == u'e') {
            pos_ += 4;
            return append(JsonKind::Boolean, parent, member, keyStart, keyLength, start, 4);
        }
        return -1;
    case u'f':
        if (end_ - pos_ >= 5 && text_[pos_ + 1] == u'a' && text_[pos_ + 2] == u'l' &&
            text_[pos_ + 3] == u's' && text_[pos_ + 4] == u'e') {
            pos_ += 5;
            return append(JsonKind::Boolean, parent, member, keyStart, keyLength, start, 5);
        }
        return -1;
    case u'n':
        if (end_ - pos_ >= 4 && text_[pos_ + 1] == u'u' && text_[pos_ + 2] == u'l' &&
            text_[pos_ + 3] == u'l') {
            pos_ += 4;
            return append(JsonKind::Null, parent, member, keyStart, keyLength, start, 4);
        }
        return -1;
    default:
        if (c == u'-' || isDigitUnit(c)) {
            if (!lexNumber())
                return -1;
            return append(JsonKind::Number, parent, member, keyStart, keyLength, start,
                          pos_ - start);
        }
        return -1;
    }
}

int32_t JsonParser::parseValue(int32_t parent, bool member, uint32_t keyStart, uint32_t keyLength,
                               int32_t depth) {
    if (depth > maxJsonDepth || pos_ >= end_)
        return -1;
    const uint32_t start = pos_;
    const char16_t c = text_[start];
    if (c != u'{' && c != u'[')
        return parseScalar(parent, member, keyStart, keyLength);
    const bool isObject = c == u'{';
    const int32_t index = append(isObject ? JsonKind::Object : JsonKind::Array, parent, member,
                                 keyStart, keyLength, start, 0);
    if (!parseContainer(index, isObject, depth))
        return -1;
    nodes_[size_t(index)].valueLength = pos_ - start;
    return index;
}

// At the opening bracket of the node `index`; on success the cursor is past its closer.
bool JsonParser::parseContainer(int32_t index, bool isObject, int32_t depth) {
    const char16_t closer = isObject ? u'}' : u']';
    ++pos_;
    skipSpaceAndComments();
    if (pos_ < end_ && text_[pos_] == closer) {
        ++pos_;
        return true;
    }
    int32_t previous = -1;
    uint32_t count = 0;
    for (;;) {
        uint32_t keyStart = 0;
        uint32_t keyLength = 0;
        if (isObject) {
            skipSpaceAndComments();
            if (pos_ >= end_ || text_[pos_] != u'"')
                return false;
            keyStart = pos_;
            if (!lexString())
                return false;
            keyLength = pos_ - keyStart;
            skipSpaceAndComments();
            if (pos_ >= end_ || text_[pos_] != u':')
                return false;
            ++pos_;
        }
        skipSpaceAndComments();
        // Scalars are handled here rather than one call deeper: most children are scalars.
        int32_t child = -1;
        if (pos_ < end_ && text_[pos_] != u'{' && text_[pos_] != u'[') {
            if (depth + 1 <= maxJsonDepth)
                child = parseScalar(index, isObject, keyStart, keyLength);
        } else {
            child = parseValue(index, isObject, keyStart, keyLength, depth + 1);
        }
        if (child < 0)
            return false;
        if (previous < 0)
            nodes_[size_t(index)].firstChild = child;
        else
            nodes_[size_t(previous)].nextSibling = child;
        previous = child;
        nodes_[size_t(index)].childCount = ++count;
        skipSpaceAndComments();
        if (pos_ >= end_)
            return false;
        if (text_[pos_] == u',') {
            ++pos_;
            skipSpaceAndComments();
            if (pos_ < end_ && text_[pos_] == closer) {
                ++pos_;
                return true;
            }
            continue;
        }
        if (text_[pos_] != closer)
            return false;
        ++pos_;
        return true;
    }
}

namespace {

void appendSyntheticArray(std::vector<JsonNode>& nodes) {
    JsonNode node;
    node.kind = JsonKind::Array;
    nodes.push_back(node);
}

// Links `child` as the next child of node 0; `last` is the previous child or -1.
void linkToSyntheticArray(std::vector<JsonNode>& nodes, int32_t child, int32_t& last) {
    nodes[size_t(child)].parent = 0;
    if (last < 0)
        nodes[0].firstChild = child;
    else
        nodes[size_t(last)].nextSibling = child;
    last = child;
    ++nodes[0].childCount;
}

void clearNodes(std::vector<JsonNode>& nodes) {
    // Release the memory too: a failed parse of a huge text should not keep its table.
    std::vector<JsonNode>().swap(nodes);
}

bool parsePlain(JsonDocument& document, JsonParser& parser) {
    const uint32_t length = uint32_t(document.text.size());
    parser.setRange(0, length);
    parser.skipSpaceAndComments();
    const int32_t value = parser.parseValue(-1, false, 0, 0, 0);
    if (value < 0)
        return false;
    parser.skipSpaceAndComments();
    if (!parser.atEnd())
        return false;
    document.root = value;
    return true;
}

// The end of the balanced chunk whose opening bracket is at `start` (one past its closer), or
// 0 when the text ends first. Brackets of both types count alike and comments are not seen.
uint32_t balancedChunkEnd(const char16_t* text, uint32_t length, uint32_t start) {
    int64_t depth = 0;
    bool inString = false;
    for (uint32_t p = start; p < length; ++p) {
        const char16_t c = text[p];
        if (inString) {
            if (c == u'\\')
                ++p;
            else if (c == u'"')
                inString = false;
            continue;
        }
        switch (c) {
        case u'"':
            inString = true;
            break;
        case u'{':
        case u'[':
            ++depth;
            break;
        case u'}':
        case u']':
            if (--depth == 0)
                return p + 1;
            break;
        default:
            break;
        }
    }
    return 0;
}

bool recoverChunks(JsonDocument& document, JsonParser& parser) {
    std::vector<JsonNode>& nodes = document.nodes;
    nodes.clear(); // keeps the reservation made for the plain parse
    appendSyntheticArray(nodes);
    const char16_t* text = document.text.data();
    const uint32_t length = uint32_t(document.text.size());
    int32_t last = -1;
    uint32_t scan = 0;
    for (;;) {
        uint32_t open = scan;
        while (open < length && text[open] != u'{' && text[open] != u'[')
            ++open;
        if (open >= length)
            break;
        const uint32_t chunkEnd = balancedChunkEnd(text, length, open);
        if (chunkEnd == 0)
            break;
        const size_t mark = nodes.size();
        parser.setRange(open, chunkEnd);
        const int32_t value = parser.parseValue(0, false, 0, 0, 0);
        bool whole = false;
        if (value >= 0) {
            parser.skipSpaceAndComments();
            whole = parser.atEnd();
        }
        if (whole)
            linkToSyntheticArray(nodes, value, last);
        else
            nodes.resize(mark);
        scan = chunkEnd;
    }
    if (nodes[0].childCount == 0) {
        clearNodes(nodes);
        return false;
    }
    document.malformed = true;
    if (nodes[0].childCount == 1) {
        const int32_t only = nodes[0].firstChild;
        nodes[size_t(only)].parent = -1;
        document.root = only;
    } else {
        document.root = 0;
    }
    return true;
}

const char16_t* findLineFeed(const char16_t* from, const char16_t* end) {
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi16(u'\n');
    while (end - from >= 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, lineFeed));
        if (mask != 0)
            return from + __builtin_ctz(unsigned(mask)) / 2;
        from += 8;
    }
#endif
    while (from < end && *from != u'\n')
        ++from;
    return from;
}

bool parseLines(JsonDocument& document, JsonParser& parser) {
    std::vector<JsonNode>& nodes = document.nodes;
    nodes.clear();
    appendSyntheticArray(nodes);
    const char16_t* text = document.text.data();
    const char16_t* textEnd = text + document.text.size();
    int32_t last = -1;
    const char16_t* lineStart = text;
    for (;;) {
        const char16_t* lineFeed = findLineFeed(lineStart, textEnd);
        const char16_t* first = lineStart;
        const char16_t* stop = lineFeed;
        while (first < stop && isBlank(*first))
            ++first;
        while (stop > first && isBlank(stop[-1]))
            --stop;
        if (first < stop) {
            parser.setRange(uint32_t(first - text), uint32_t(stop - text));
            parser.skipSpaceAndComments();
            const int32_t value = parser.parseValue(0, false, 0, 0, 0);
            if (value < 0)
                return false;
            parser.skipSpaceAndComments();
            if (!parser.atEnd())
                return false;
            linkToSyntheticArray(nodes, value, last);
        }
        if (lineFeed >= textEnd)
            break;
        lineStart = lineFeed + 1;
    }
    if (nodes[0].childCount == 0)
        return false;
    document.root = 0;
    return true;
}

bool extensionSelectsLines(std::u16string_view path) {
    const size_t dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    const std::u16string_view extension = path.substr(dot);
    auto equalsNoCase = [&](std::u16string_view expected) {
        if (extension.size() != expected.size())
            return false;
        for (size_t i = 0; i < expected.size(); ++i) {
            char16_t c = extension[i];
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
            if (c != expected[i])
                return false;
        }
        return true;
    };
    return equalsNoCase(u".jsonl") || equalsNoCase(u".ndjson");
}

// Every node but the root follows an opening bracket or a comma (and, in JSON Lines, a line
// feed), so counting those gives an upper bound that is close for real documents. Reserving
// it at once spares the copies of a growing table and the pages they touch. The bound can be
// large for a hostile text (a run of '['), so the reservation is only a wish: when the memory
// is not there, the table grows as the parse really needs it.
void reserveNodes(std::vector<JsonNode>& nodes, const std::u16string& text, bool jsonLines) {
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    size_t count = 1;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi16(u',');
    // '[' and '{' differ only in bit 0x20, so one compare finds both.
    const __m128i caseBit = _mm_set1_epi16(0x20);
    const __m128i opener = _mm_set1_epi16(u'{');
    const __m128i lineFeed = _mm_set1_epi16(u'\n');
    // Matches count into eight 16-bit lanes (a match is -1), emptied before they can overflow.
    while (end - p >= 8) {
        const char16_t* stop = end - p >= 8 * 0x7FFF ? p + 8 * 0x7FFF : p + ((end - p) & ~7);
        __m128i lanes = _mm_setzero_si128();
        for (; p < stop; p += 8) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(chunk, comma),
                                       _mm_cmpeq_epi16(_mm_or_si128(chunk, caseBit), opener));
            if (jsonLines)
                hit = _mm_or_si128(hit, _mm_cmpeq_epi16(chunk, lineFeed));
            lanes = _mm_sub_epi16(lanes, hit);
        }
        alignas(16) uint16_t counts[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(counts), lanes);
        for (const uint16_t lane : counts)
            count += lane;
    }
#endif
    for (; p < end; ++p) {
        const char16_t c = *p;
        count += (c == u',' || c == u'[' || c == u'{' || (jsonLines && c == u'\n')) ? 1 : 0;
    }
    // Real documents rarely hold more than one node per four units; denser ones (arrays of
    // single digits) grow once more. The cap keeps a hostile run of brackets from asking for
    // much more than the text itself takes.
    const size_t ceiling = text.size() / 4 + 2;
    if (count > ceiling)
        count = ceiling;
    if (count <= nodes.capacity())
        return;
    try {
        nodes.reserve(count);
    } catch (const std::bad_alloc&) {
        // Not an error: the parse grows the table itself.
    }
}

} // namespace
} // namespace detail

bool parseJsonText(JsonDocument& document, std::u16string text, bool jsonLines, int32_t parseMode) {
    document.text = std::move(text);
    document.nodes.clear();
    document.edits.clear();
    document.root = -1;
    document.malformed = false;
    document.jsonLines = jsonLines;
    document.modified = false;
    // Offsets are 32-bit; the file reader keeps texts far below this.
    if (document.text.size() >= size_t(INT32_MAX))
        return false;

    detail::reserveNodes(document.nodes, document.text, jsonLines);
    detail::JsonParser parser(document.text.data(), uint32_t(document.text.size()), document.nodes);
    bool ok = false;
    if (jsonLines) {
        ok = detail::parseLines(document, parser);
    } else {
        ok = detail::parsePlain(document, parser);
        if (!ok) {
            document.root = -1;
            if (parseMode != 0)
                ok = detail::recoverChunks(document, parser);
        }
    }
    if (!ok) {
        document.root = -1;
        document.malformed = false;
        detail::clearNodes(document.nodes);
    }
    return ok;
}

std::unique_ptr<JsonDocument> loadJsonDocument(std::u16string_view path, int64_t maxFileSize,
                                               int32_t parseMode, const DecodeOptions& options,
                                               std::u16string& error) {
    std::string bytes;
    if (!readWholeFile(path, maxFileSize, bytes, error))
        return nullptr;
    auto document = std::make_unique<JsonDocument>();
    std::u16string text = decodeText(bytes.data(), bytes.size(), options, document->encoding);
    std::string().swap(bytes); // the raw bytes are not needed once decoded

    const bool linesByExtension = detail::extensionSelectsLines(path);
    if (parseJsonText(*document, std::move(text), linesByExtension, parseMode))
        return document;
    if (!linesByExtension) {
        text = std::move(document->text);
        if (parseJsonText(*document, std::move(text), true, parseMode))
            return document;
    }
    error = u"Not a valid JSON document";
    return nullptr;
}

} // namespace mv
