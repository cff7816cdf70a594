// Accessors of JsonDocument: keys, display values, source texts, type names, string decoding.
#include "json/json_document.h"

namespace mv {

namespace {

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
    if (length < 2 || start > size || length > size - start)
        return {};
    const char16_t* p = document.text.data() + start + 1;
    const char16_t* end = document.text.data() + start + length - 1;
    std::u16string out;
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
        default:
            out += c;
            break;
        }
    }
    return out;
}

std::u16string keyText(const JsonDocument& document, int32_t node) {
    const JsonNode* record = jsonNodeAt(document, node);
    if (!record || !record->hasKey)
        return {};
    return unescapeJsonString(document, record->keyStart, record->keyLength);
}

std::u16string scalarText(const JsonDocument& document, int32_t node) {
    const JsonNode* record = jsonNodeAt(document, node);
    if (!record)
        return {};
    if (!document.edits.empty()) {
        const auto edit = document.edits.find(node);
        if (edit != document.edits.end())
            return edit->second;
    }
    const size_t size = document.text.size();
    if (record->valueStart > size || record->valueLength > size - record->valueStart)
        return {};
    return document.text.substr(record->valueStart, record->valueLength);
}

std::u16string valueText(const JsonDocument& document, int32_t node) {
    const JsonNode* record = jsonNodeAt(document, node);
    if (!record)
        return {};
    switch (record->kind) {
    case JsonKind::String: {
        if (!document.edits.empty()) {
            const auto edit = document.edits.find(node);
            if (edit != document.edits.end())
                return edit->second;
        }
        return unescapeJsonString(document, record->valueStart, record->valueLength);
    }
    case JsonKind::Array:
        return u"[Array]";
    case JsonKind::Object:
        return u"[Object]";
    default:
        return scalarText(document, node);
    }
}

std::u16string typeName(const JsonDocument& document, int32_t node) {
    const JsonNode* record = jsonNodeAt(document, node);
    if (!record)
        return {};
    switch (record->kind) {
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
    return {};
}

} // namespace mv
