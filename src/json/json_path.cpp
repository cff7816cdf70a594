// JSONPath-style location paths of JSON nodes, and the way back from a path to its node.
#include "json/json_path.h"

#include "platform/platform.h"
#include "text/plain_text.h"

namespace mv {

namespace {

// Decides whether jsonPath may write a key in dot form. A key such as "a.b" or "x[0]" must fail
// here, because nodeAtJsonPath ends a dot key at the next '.' or '['; it then goes through
// quoteJsonPathKey.
bool isPlainKey(std::u16string_view key) {
    if (key.empty())
        return false;
    if (key[0] != u'_' && !platform::isAlpha(key[0]))
        return false;
    for (const char16_t c : key)
        if (c != u'_' && !platform::isAlnum(c))
            return false;
    return true;
}

int32_t childWithKey(const JsonDocument& document, int32_t node, std::u16string_view key) {
    const JsonNode& record = document.nodes[size_t(node)];
    if (record.kind() != JsonKind::Object)
        return -1;
    for (int32_t child = jsonFirstChild(document, node); child >= 0;
         child = jsonNextSibling(document, child)) {
        if (keyText(document, child) == key)
            return child;
    }
    return -1;
}

// Walks the sibling links, so the cost grows with the position. A position past the last element
// runs off the chain and gives the negative end value.
int32_t childAt(const JsonDocument& document, int32_t node, uint64_t position) {
    const JsonNode& record = document.nodes[size_t(node)];
    if (record.kind() != JsonKind::Array)
        return -1;
    int32_t child = jsonFirstChild(document, node);
    for (uint64_t i = 0; child >= 0 && i < position; ++i)
        child = jsonNextSibling(document, child);
    return child;
}

} // namespace

std::u16string quoteJsonPathKey(std::u16string_view key) {
    std::u16string out = u"['";
    for (const char16_t c : key) {
        // The key it's becomes ['it\'s'], so the reader does not take the inner apostrophe for the
        // closing one.
        if (c == u'\'' || c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u"']";
    return out;
}

std::u16string jsonPath(const JsonDocument& document, int32_t node) {
    // Segments are collected leaf first and joined in reverse, so a deep node costs one pass.
    std::vector<std::u16string> segments;
    const size_t count = document.nodes.size();
    size_t steps = 0;
    // The step count bounds the climb even if parent links formed a loop. The root has no parent
    // and adds no segment, so the root and an invalid node both give "$".
    while (node >= 0 && size_t(node) < count && steps++ <= count) {
        const JsonNode& record = document.nodes[size_t(node)];
        if (record.parent() < 0 || size_t(record.parent()) >= count)
            break;
        if (record.hasKey()) {
            const std::u16string key = keyText(document, node);
            segments.push_back(isPlainKey(key) ? u"." + key : quoteJsonPathKey(key));
        } else {
            uint32_t position = 0;
            // The index is not read from the node but counted from the parent's first child: the
            // third element passes two siblings and gets [2].
            for (int32_t sibling = jsonFirstChild(document, record.parent());
                 sibling >= 0 && sibling != node; sibling = jsonNextSibling(document, sibling))
                ++position;
            segments.push_back(u"[" + decimalText(position) + u"]");
        }
        node = record.parent();
    }
    std::u16string path = u"$";
    for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment)
        path += *segment;
    return path;
}

int32_t nodeAtJsonPath(const JsonDocument& document, std::u16string_view path) {
    if (document.root < 0 || size_t(document.root) >= document.nodes.size())
        return -1;
    if (path.empty() || path[0] != u'$')
        return -1;
    int32_t node = document.root;
    size_t p = 1;
    // A failed lookup makes node negative and ends the loop, so the rest of the path is not
    // checked for form.
    while (p < path.size() && node >= 0) {
        if (path[p] == u'.') {
            size_t end = p + 1;
            while (end < path.size() && path[end] != u'.' && path[end] != u'[')
                ++end;
            // An empty dot key, as in "$..a" or "$.", is malformed; an empty key can only be
            // reached as [''].
            if (end == p + 1)
                return -1;
            node = childWithKey(document, node, path.substr(p + 1, end - p - 1));
            p = end;
        } else if (path[p] == u'[' && p + 1 < path.size() && path[p + 1] == u'\'') {
            std::u16string key;
            size_t q = p + 2;
            for (; q < path.size() && path[q] != u'\''; ++q) {
                // The unit after a backslash is taken literally, which undoes quoteJsonPathKey and
                // keeps an escaped apostrophe from ending the key.
                if (path[q] == u'\\' && q + 1 < path.size())
                    ++q;
                key += path[q];
            }
            if (q + 1 >= path.size() || path[q + 1] != u']')
                return -1;
            node = childWithKey(document, node, key);
            p = q + 2;
        } else if (path[p] == u'[') {
            size_t q = p + 1;
            uint64_t position = 0;
            for (; q < path.size() && path[q] >= u'0' && path[q] <= u'9'; ++q) {
                position = position * 10 + uint64_t(path[q] - u'0');
                // Checked after each digit, so position is at most UINT32_MAX before the next
                // multiplication and the 64-bit value cannot wrap.
                if (position > UINT32_MAX)
                    return -1;
            }
            // Rejects "[]", "[-1]" and an unclosed "[12".
            if (q == p + 1 || q >= path.size() || path[q] != u']')
                return -1;
            node = childAt(document, node, position);
            p = q + 1;
        } else {
            return -1;
        }
    }
    return node;
}

} // namespace mv
