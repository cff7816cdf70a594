// JSON value editing and the writers: value checks, string escaping, pretty, compact, save.
#include "json/json_writer.h"

#include "text/file_io.h"
#include "text/sentences.h"

#include <charconv>
#include <string>
#include <system_error>

namespace mv {

namespace {

inline bool isDigitUnit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
inline bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

void appendHexEscape(std::u16string& out, char16_t c) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    const char16_t escape[6] = {
        u'\\',         u'u', digits[(c >> 12) & 15], digits[(c >> 8) & 15], digits[(c >> 4) & 15],
        digits[c & 15]};
    out.append(escape, 6);
}

// A surrogate that is not part of a pair is written as its \u escape: raw, the encoder would
// turn it into U+FFFD and saving would change the value.
void appendEscaped(std::u16string& out, std::u16string_view text) {
    out += u'"';
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    while (p < end) {
        const char16_t* run = p;
        while (p < end && *p >= 0x20 && *p != u'"' && *p != u'\\' && (*p < 0xD800 || *p > 0xDFFF))
            ++p;
        out.append(run, size_t(p - run));
        if (p >= end)
            break;
        const char16_t c = *p++;
        switch (c) {
        case u'\b':
            out += u"\\b";
            break;
        case u'\t':
            out += u"\\t";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\f':
            out += u"\\f";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'"':
            out += u"\\\"";
            break;
        case u'\\':
            out += u"\\\\";
            break;
        default:
            if (c < 0x20) {
                appendHexEscape(out, c);
            } else if (isHighSurrogate(c) && p < end && isLowSurrogate(*p)) {
                out += c;
                out += *p++;
            } else {
                appendHexEscape(out, c); // a lone surrogate
            }
            break;
        }
    }
    out += u'"';
}

// A quoted token of the source appended as it stands, when it holds nothing that writing would
// change (no escape, no control character, no surrogate); false when it must be decoded and
// escaped again.
bool appendCleanToken(const std::u16string& text, std::u16string& out, uint32_t start,
                      uint32_t length) {
    if (length < 2 || start > text.size() || length > text.size() - start)
        return false;
    const char16_t* token = text.data() + start;
    const char16_t* p = token + 1;
    const char16_t* end = token + length - 1;
    while (p < end && *p >= 0x20 && *p != u'\\' && (*p < 0xD800 || *p > 0xDFFF))
        ++p;
    if (p != end)
        return false;
    out.append(token, length);
    return true;
}

void appendStringNode(const JsonDocument& document, std::u16string& out, int32_t node,
                      const JsonNode& record) {
    const bool edited =
        !document.edits.empty() && document.edits.find(node) != document.edits.end();
    if (!edited && appendCleanToken(document.text, out, record.valueStart(), record.valueLength()))
        return;
    appendEscaped(out, valueText(document, node));
}

void appendScalar(const JsonDocument& document, std::u16string& out, int32_t node,
                  const JsonNode& record) {
    if (!document.edits.empty()) {
        const auto edit = document.edits.find(node);
        if (edit != document.edits.end()) {
            out += edit->second;
            return;
        }
    }
    const size_t size = document.text.size();
    if (record.valueStart() <= size && record.valueLength() <= size - record.valueStart())
        out.append(document.text, record.valueStart(), record.valueLength());
}

void appendKey(const JsonDocument& document, std::u16string& out, int32_t node) {
    // Keys are never edited: the same fast path as for strings.
    const uint32_t keyStart = document.nodes[size_t(node)].keyStart();
    const uint32_t keyLength = jsonKeyLength(document, node);
    if (appendCleanToken(document.text, out, keyStart, keyLength))
        return;
    appendEscaped(out, unescapeJsonString(document, keyStart, keyLength));
}

void appendIndent(std::u16string& out, int32_t level) {
    if (level > 0)
        out.append(size_t(level) * 2, u' ');
}

// The length of the written form of a subtree, exact for the structure and taking every
// token at its source length (escapes written differently change it by a few units). Edited
// values are added on top, so the estimate errs on the large side. A key is taken with what
// separates it from its value in the source (at least the colon), which errs the same way.
// `after` receives the first node after the subtree: in document order the next sibling, when it
// has the same parent.
size_t subtreeSizeEstimate(const JsonDocument& document, int32_t node, int32_t level, bool pretty,
                           int32_t& after) {
    const JsonNode& record = document.nodes[size_t(node)];
    after = node + 1;
    if (!record.isContainer())
        return record.valueLength();
    if (record.childCount() == 0)
        return 2;
    const bool isObject = record.kind() == JsonKind::Object;
    size_t size = pretty ? 3 + size_t(level) * 2 + 1 : 2;
    const size_t count = document.nodes.size();
    for (int32_t child = node + 1; child >= 0;) {
        if (pretty)
            size += size_t(level + 1) * 2 + 3; // indentation, comma, line break
        else
            size += 1; // comma or, for JSON Lines, "\r\n"
        const JsonNode& childRecord = document.nodes[size_t(child)];
        if (isObject)
            size += childRecord.valueStart() - childRecord.keyStart() + 1;
        size += subtreeSizeEstimate(document, child, level + 1, pretty, after);
        child =
            size_t(after) < count && document.nodes[size_t(after)].parent() == node ? after : -1;
    }
    return size;
}

size_t writtenSizeEstimate(const JsonDocument& document, int32_t node, int32_t level, bool pretty) {
    if (!jsonNodeAt(document, node))
        return 0;
    size_t size = 0;
    if (level == 0) {
        for (const auto& edit : document.edits)
            size += edit.second.size() + 2;
    }
    int32_t after = 0;
    return size + subtreeSizeEstimate(document, node, level, pretty, after);
}

} // namespace

bool isJsonNumber(std::u16string_view text) {
    size_t p = 0;
    const size_t n = text.size();
    if (p < n && text[p] == u'-')
        ++p;
    if (p >= n || !isDigitUnit(text[p]))
        return false;
    if (text[p] == u'0') {
        ++p;
    } else {
        while (p < n && isDigitUnit(text[p]))
            ++p;
    }
    if (p < n && text[p] == u'.') {
        ++p;
        if (p >= n || !isDigitUnit(text[p]))
            return false;
        while (p < n && isDigitUnit(text[p]))
            ++p;
    }
    if (p < n && (text[p] == u'e' || text[p] == u'E')) {
        ++p;
        if (p < n && (text[p] == u'+' || text[p] == u'-'))
            ++p;
        if (p >= n || !isDigitUnit(text[p]))
            return false;
        while (p < n && isDigitUnit(text[p]))
            ++p;
    }
    return p == n;
}

namespace detail {

// The text (already a JSON number) converts to a finite double. std::from_chars does not
// depend on the user's locale; it reports overflow and underflow alike as out of range, so
// the sign of the number's decimal order tells the two apart (underflow to zero is accepted).
bool isFiniteJsonNumber(std::u16string_view text) {
    std::string ascii(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        ascii[i] = char(text[i]);
    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (result.ec == std::errc())
        return true;
    if (result.ec != std::errc::result_out_of_range)
        return false;

    // Decimal order of the first significant digit, saturated so huge exponents cannot wrap.
    size_t p = ascii[0] == '-' ? 1 : 0;
    int64_t order = 0;
    bool seenSignificant = false;
    int64_t intDigits = 0;
    for (; p < ascii.size() && ascii[p] >= '0' && ascii[p] <= '9'; ++p) {
        if (ascii[p] != '0')
            seenSignificant = true;
        if (seenSignificant)
            ++intDigits;
    }
    if (seenSignificant) {
        order = intDigits - 1;
    } else if (p < ascii.size() && ascii[p] == '.') {
        int64_t zeros = 0;
        for (++p; p < ascii.size() && ascii[p] == '0'; ++p)
            ++zeros;
        order = -(zeros + 1);
    }
    while (p < ascii.size() && ascii[p] != 'e' && ascii[p] != 'E')
        ++p;
    if (p < ascii.size()) {
        ++p;
        bool negative = false;
        if (ascii[p] == '+' || ascii[p] == '-')
            negative = ascii[p++] == '-';
        int64_t exponent = 0;
        for (; p < ascii.size(); ++p) {
            if (exponent < INT64_C(1000000000000))
                exponent = exponent * 10 + (ascii[p] - '0');
        }
        order += negative ? -exponent : exponent;
    }
    return order < 0;
}

} // namespace detail

std::u16string escapeJsonString(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + 2);
    appendEscaped(out, text);
    return out;
}

bool setJsonValue(JsonDocument& document, int32_t node, std::u16string_view newText,
                  std::u16string* error) {
    const JsonNode* record = jsonNodeAt(document, node);
    auto refuse = [&](const char16_t* message) {
        if (error)
            *error = message;
        return false;
    };
    if (!record)
        return refuse(sentence::ReadOnly);
    switch (record->kind()) {
    case JsonKind::Null:
        if (newText != u"null")
            return refuse(u"USE null");
        break;
    case JsonKind::Boolean:
        if (newText != u"true" && newText != u"false")
            return refuse(u"USE true OR false");
        break;
    case JsonKind::Number:
        if (!isJsonNumber(newText) || !detail::isFiniteJsonNumber(newText))
            return refuse(sentence::InvalidNumber);
        break;
    case JsonKind::String:
        break;
    default:
        return refuse(sentence::ReadOnly);
    }
    if (valueText(document, node) == newText)
        return true;
    document.edits[node] = std::u16string(newText);
    document.modified = true;
    return true;
}

namespace {

// Pretty output puts every member on a line of its own, indented two spaces a level; compact
// output has no white space at all. Returns the first node after the subtree: in document order
// the next sibling, when it has the same parent.
int32_t writeJson(const JsonDocument& document, std::u16string& output, int32_t node, int32_t level,
                  bool pretty) {
    const JsonNode* record = jsonNodeAt(document, node);
    if (!record)
        return -1;
    switch (record->kind()) {
    case JsonKind::String:
        appendStringNode(document, output, node, *record);
        return node + 1;
    case JsonKind::Array:
    case JsonKind::Object: {
        const bool isObject = record->kind() == JsonKind::Object;
        if (record->childCount() == 0) {
            output += isObject ? u"{}" : u"[]";
            return node + 1;
        }
        output += isObject ? u'{' : u'[';
        if (pretty)
            output += u"\r\n";
        const size_t count = document.nodes.size();
        int32_t after = node + 1;
        for (int32_t child = node + 1; child >= 0;) {
            if (pretty)
                appendIndent(output, level + 1);
            if (isObject) {
                appendKey(document, output, child);
                output += pretty ? u": " : u":";
            }
            after = writeJson(document, output, child, level + 1, pretty);
            child = after >= 0 && size_t(after) < count &&
                            document.nodes[size_t(after)].parent() == node
                        ? after
                        : -1;
            if (child >= 0)
                output += u',';
            if (pretty)
                output += u"\r\n";
        }
        if (pretty)
            appendIndent(output, level);
        output += isObject ? u'}' : u']';
        return after;
    }
    default:
        appendScalar(document, output, node, *record);
        return node + 1;
    }
}

} // namespace

void writePrettyJson(const JsonDocument& document, std::u16string& output, int32_t node,
                     int32_t level) {
    writeJson(document, output, node, level, true);
}

void writeCompactJson(const JsonDocument& document, std::u16string& output, int32_t node) {
    writeJson(document, output, node, 0, false);
}

std::u16string writeJsonDocument(const JsonDocument& document) {
    std::u16string output;
    const JsonNode* root = jsonNodeAt(document, document.root);
    if (!root)
        return output;
    // Sized up front: a growing string would copy the whole output near the end.
    const bool lines = document.jsonLines && root->kind() == JsonKind::Array;
    output.reserve(writtenSizeEstimate(document, document.root, 0, !lines) +
                   (lines ? root->childCount() : 0)); // "\r\n" between lines, not ","
    if (lines) {
        for (int32_t child = jsonFirstChild(document, document.root); child >= 0;) {
            writeCompactJson(document, output, child);
            child = jsonNextSibling(document, child);
            if (child >= 0)
                output += u"\r\n";
        }
        return output;
    }
    writePrettyJson(document, output, document.root, 0);
    return output;
}

bool saveJsonDocument(const JsonDocument& document, std::u16string_view path) {
    std::string bytes;
    {
        const std::u16string text = writeJsonDocument(document);
        if (!encodeText(text, document.encoding, bytes))
            return false;
    }
    return writeFileSafely(path, bytes);
}

std::u16string writePrettyNode(const JsonDocument& document, int32_t node) {
    std::u16string out;
    const JsonNode* record = jsonNodeAt(document, node);
    if (!record)
        return out;
    // Sized up front and written at the member's depth in one pass: a 100 MB subtree is
    // neither copied by a growing string nor indented again by wrapAsMember.
    const bool member = record->hasKey();
    const int32_t level = member ? 1 : 0;
    size_t size = writtenSizeEstimate(document, node, level, true);
    if (member) {
        for (const auto& edit : document.edits)
            size += edit.second.size() + 2;
        size += jsonKeyLength(document, node) + 10;
    }
    out.reserve(size);
    if (member) {
        out += u"{\r\n  ";
        appendEscaped(out, keyText(document, node));
        out += u": ";
    }
    writePrettyJson(document, out, node, level);
    if (member)
        out += u"\r\n}";
    return out;
}

std::u16string wrapAsMember(std::u16string_view key, std::u16string_view valueText) {
    std::u16string out = u"{\r\n  ";
    appendEscaped(out, key);
    out += u": ";
    for (const char16_t c : valueText) {
        out += c;
        if (c == u'\n')
            out += u"  ";
    }
    out += u"\r\n}";
    return out;
}

} // namespace mv
