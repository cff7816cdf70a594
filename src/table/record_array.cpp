// findRecordArray: the largest array of objects, or the element with the most repeated children.
#include "table/record_array.h"

#include "xml/xml_document.h"
#include "json/json_document.h"

#include <string_view>
#include <unordered_map>

namespace mv {

RecordArray findRecordArray(const JsonDocument& document) {
    RecordArray best;
    const auto& nodes = document.nodes;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const JsonNode& n = nodes[i];
        if (n.kind() != JsonKind::Array || n.childCount() <= static_cast<uint32_t>(best.count)) {
            continue;
        }
        int32_t objects = 0;
        for (int32_t c = jsonFirstChild(document, static_cast<int32_t>(i)); c >= 0;
             c = jsonNextSibling(document, c)) {
            if (nodes[static_cast<size_t>(c)].kind() == JsonKind::Object) {
                ++objects;
            }
        }
        // At least two records that make up at least half of the array; a later array must
        // also hold more records than the one found so far, so the largest array wins.
        if (objects >= 2 && 2 * static_cast<int64_t>(objects) >= n.childCount() &&
            objects > best.count) {
            best.node = static_cast<int32_t>(i);
            best.count = objects;
        }
    }
    return best;
}

RecordArray findRecordArray(const XmlDocument& document) {
    RecordArray best;
    const auto& nodes = document.nodes;
    const std::u16string_view text(document.text);
    std::unordered_map<std::u16string_view, int32_t> counts;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const XmlNode& n = nodes[i];
        if (n.kind != XmlKind::Element || n.childCount <= static_cast<uint32_t>(best.count)) {
            continue;
        }
        counts.clear();
        int32_t most = 0;
        for (int32_t c = n.firstChild; c >= 0; c = nodes[static_cast<size_t>(c)].nextSibling) {
            const XmlNode& child = nodes[static_cast<size_t>(c)];
            if (child.kind != XmlKind::Element) {
                continue;
            }
            const int32_t count = ++counts[text.substr(child.nameStart, child.nameLength)];
            most = count > most ? count : most;
        }
        if (most >= 2 && most > best.count) {
            best.node = static_cast<int32_t>(i);
            best.count = most;
        }
    }
    return best;
}

} // namespace mv
