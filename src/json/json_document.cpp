// Accessors of JsonDocument: keys, display values, source texts, type names, string decoding.
#include "json/json_document.h"

namespace mv {

namespace {

// Reads keys and values back out of a parsed document, whose nodes hold only offsets into the
// text. The getters look nodes up through jsonNodeAt, so an index outside the table gives an empty
// result; jsonNextSibling indexes directly and needs a valid one. A key's end is found again by
// scanning before unescapeJsonString decodes it, a step jsonKeyView saves for keys without
// escapes. Values come from the stored edits first, then from the text.
int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

std::u16string unescapeJsonString(const JsonDocument& document, uint32_t start, uint32_t length) {
    const size_t size = document.text.size();
    // The length is compared with what is left after `start`, because `start + length` could wrap
    // in 32 bits; testing `start` first keeps the subtraction from going below zero.
    if (length < 2 || start > size || length > size - start)
        return {};
    const char16_t* p = document.text.data() + start + 1;
    const char16_t* end = document.text.data() + start + length - 1;
    std::u16string out;
    // Decoding never lengthens the text (two or six units become one), so this one reservation is
    // enough.
    out.reserve(size_t(end - p));
    while (p < end) {
        const char16_t* run = p;
        while (p < end && *p != u'\\')
            ++p;
        out.append(run, size_t(p - run));
        if (p >= end)
            break;
        ++p; // the backslash
        if (p >= end)
            break;
        const char16_t c = *p++;
        switch (c) {
        case u'b':
            out += u'\b';
            break;
        case u'f':
            out += u'\f';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        case u't':
            out += u'\t';
            break;
        case u'u': {
            if (end - p >= 4) {
                const int a = hexValue(p[0]), b = hexValue(p[1]), d = hexValue(p[2]),
                          e = hexValue(p[3]);
                if (a >= 0 && b >= 0 && d >= 0 && e >= 0) {
                    out += char16_t((a << 12) | (b << 8) | (d << 4) | e);
                    p += 4;
                    break;
                }
            }
            out += u'u';
            break;
        }
        // Quote, backslash and slash stand for themselves, and so does any unknown escaped unit.
        default:
            out += c;
            break;
        }
    }
    return out;
}

int32_t jsonNextSibling(const JsonDocument& document, int32_t node) {
    const JsonNodeTable& nodes = document.nodes;
    const size_t size = nodes.size();
    const JsonNode& record = nodes[size_t(node)];
    size_t next = size_t(node) + 1;
    if (record.childCount() != 0) {
        // The synthetic array of JSON Lines and recovered chunks holds the whole table.
        if (record.valueLength() == 0)
            return -1;
        // The subtree is the run of nodes that start before the closing bracket. It holds at
        // least one node per child, so the search starts at the last node that must be in it
        // and gallops on from there: one probe for an array of scalars, a few for a record.
        const uint32_t end = record.valueStart() + record.valueLength();
        // Example: an array at node 10 holds two objects of three scalars each, so its subtree is
        // nodes 11 to 18. The search starts at 12, finds 13 and 15 inside and 19 outside, then
        // halves the gap through 17 and 18 and stops with 19 as the next node.
        size_t inside = size_t(node) + record.childCount();
        size_t step = 1;
        size_t probe = inside + step;
        while (probe < size && nodes[probe].valueStart() < end) {
            inside = probe;
            step *= 2;
            probe = inside + step;
        }
        // A probe beyond the table is clamped to its size, which serves as an outside position and
        // is never read.
        size_t outside = probe < size ? probe : size;
        // nodes[inside] starts inside, nodes[outside] (or the end of the table) does not.
        while (outside - inside > 1) {
            const size_t middle = inside + (outside - inside) / 2;
            if (nodes[middle].valueStart() < end)
                inside = middle;
            else
                outside = middle;
        }
        next = outside;
    }
    // After a last child, the next node belongs to some container further out, so its parent
    // differs and the answer is -1.
    return next < size && nodes[next].parent() == record.parent() ? int32_t(next) : -1;
}

uint32_t jsonKeyLength(const JsonDocument& document, int32_t node) {
    const JsonNode* record = jsonNodeAt(document, node);
    if (!record || !record->hasKey() || record->keyStart() >= document.text.size())
        return 0;
    const char16_t* start = document.text.data() + record->keyStart();
    const char16_t* end = detail::jsonStringEnd(start, document.text.data() + document.text.size());
    // A length of 0 makes unescapeJsonString return an empty key, since it needs at least the two
    // quotes.
    return end != nullptr ? uint32_t(end - start) : 0;
}

std::u16string_view jsonKeyView(const JsonDocument& document, int32_t node,
                                std::u16string& scratch) {
    const JsonNode* record = jsonNodeAt(document, node);
    if (!record || !record->hasKey() || record->keyStart() >= document.text.size())
        return {};
    const char16_t* start = document.text.data() + record->keyStart() + 1;
    const char16_t* end = document.text.data() + document.text.size();
    const char16_t* stop = detail::jsonQuoteOrEscape(start, end);
    // Reaching the quote first means there was no escape, so the view points straight into the
    // document's text and holds only while that text is unchanged.
    if (stop < end && *stop == u'"')
        return std::u16string_view(start, size_t(stop - start));
    // This view is tied to `scratch`: reusing the same string for another key can invalidate it.
    scratch = keyText(document, node);
    return scratch;
}

std::u16string keyText(const JsonDocument& document, int32_t node) {
    const JsonNode* record = jsonNodeAt(document, node);
    if (!record || !record->hasKey())
        return {};
    return unescapeJsonString(document, record->keyStart(), jsonKeyLength(document, node));
}

std::u16string scalarText(const JsonDocument& document, int32_t node) {
    const JsonNode* record = jsonNodeAt(document, node);
    if (!record)
        return {};
    // Unedited documents skip the hash lookup.
    if (!document.edits.empty()) {
        const auto edit = document.edits.find(node);
        if (edit != document.edits.end())
            return edit->second;
    }
    const size_t size = document.text.size();
    if (record->valueStart() > size || record->valueLength() > size - record->valueStart())
        return {};
    return document.text.substr(record->valueStart(), record->valueLength());
}

std::u16string valueText(const JsonDocument& document, int32_t node) {
    const JsonNode* record = jsonNodeAt(document, node);
    if (!record)
        return {};
    switch (record->kind()) {
    case JsonKind::String: {
        if (!document.edits.empty()) {
            const auto edit = document.edits.find(node);
            // An edit is returned as stored, without unescaping; only source text goes through the
            // decoder.
            if (edit != document.edits.end())
                return edit->second;
        }
        return unescapeJsonString(document, record->valueStart(), record->valueLength());
    }
    case JsonKind::Array:
        return u"[Array]";
    case JsonKind::Object:
        return u"[Object]";
    default:
        // Numbers, booleans and null keep their spelling from the source, so 1.50 is shown as
        // 1.50.
        return scalarText(document, node);
    }
}

std::u16string typeName(const JsonDocument& document, int32_t node) {
    const JsonNode* record = jsonNodeAt(document, node);
    if (!record)
        return {};
    switch (record->kind()) {
    case JsonKind::Null:
        return u"NULL";
    case JsonKind::Boolean:
        return u"BOOLEAN";
    case JsonKind::Number:
        return u"NUMBER";
    case JsonKind::String:
        return u"STRING";
    case JsonKind::Array:
        return u"ARRAY";
    case JsonKind::Object:
        return u"OBJECT";
    }
    // Reached only when the stored kind is none of the enumerators, as kind() casts a scalar's
    // count field unchecked.
    return {};
}

} // namespace mv
