// XPath-style location paths of XML nodes, built by walking up the parent links.
#include "xml/xml_path.h"

#include "text/plain_text.h"

#include <string>
#include <vector>

namespace mv {

// Turns a node index into a location path and such a path back into indexes. xPath climbs the
// parent links, collects one segment per element or text node and joins them in reverse, so the
// outermost element comes first. findXPath works from node 0 downwards and lets childAt pick one
// child per step. Both count same-named siblings along the firstChild/nextSibling chain, so a
// position means the same element in both directions. Text nodes get no position from xPath, so
// the path of a second text child finds the first one.
std::u16string xPath(const XmlDocument& document, int32_t node) {
    const auto& nodes = document.nodes;
    std::vector<std::u16string> segments;
    // A start of -1 or past the array adds no segment, which gives the empty path.
    for (int32_t at = node; at >= 0 && static_cast<size_t>(at) < nodes.size();
         at = nodes[static_cast<size_t>(at)].parent) {
        const XmlNode& n = nodes[static_cast<size_t>(at)];
        if (n.kind == XmlKind::Document) {
            break;
        }
        if (n.kind == XmlKind::Text) {
            segments.push_back(u"/text()");
            continue;
        }
        if (n.kind != XmlKind::Element) {
            continue; // comments, CDATA, PIs and DOCTYPEs take the path of their parent
        }
        const std::u16string_view name =
            std::u16string_view(document.text).substr(n.nameStart, n.nameLength);
        // The whole chain is walked even after the node is found, because the total decides
        // whether a position is written. For children i, j, i and the last one as the node,
        // sameNamed ends at 2 and position is 2, giving "/i[2]".
        uint32_t sameNamed = 0;
        uint32_t position = 0;
        if (n.parent >= 0) {
            for (int32_t c = nodes[static_cast<size_t>(n.parent)].firstChild; c >= 0;
                 c = nodes[static_cast<size_t>(c)].nextSibling) {
                const XmlNode& sibling = nodes[static_cast<size_t>(c)];
                if (sibling.kind == XmlKind::Element &&
                    std::u16string_view(document.text)
                            .substr(sibling.nameStart, sibling.nameLength) == name) {
                    ++sameNamed;
                    if (c == at) {
                        position = sameNamed;
                    }
                }
            }
        }
        std::u16string segment = u"/";
        segment += name;
        if (sameNamed >= 2) {
            segment += u'[' + decimalText(position) + u']';
        }
        segments.push_back(std::move(segment));
    }
    std::u16string path;
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        path += *it;
    }
    return path;
}

namespace {

// The child of `parent` of the kind (and name, for elements) at 1-based `position`, or -1.
int32_t childAt(const XmlDocument& document, int32_t parent, bool text, std::u16string_view name,
                uint32_t position) {
    uint32_t seen = 0;
    for (int32_t c = document.nodes[static_cast<size_t>(parent)].firstChild; c >= 0;
         c = document.nodes[static_cast<size_t>(c)].nextSibling) {
        const XmlNode& n = document.nodes[static_cast<size_t>(c)];
        const bool match =
            text ? n.kind == XmlKind::Text
                 : n.kind == XmlKind::Element &&
                       std::u16string_view(document.text).substr(n.nameStart, n.nameLength) == name;
        // The count moves only on a match, so siblings of other names or kinds do not shift the
        // position.
        if (match && ++seen == position) {
            return c;
        }
    }
    return -1;
}

} // namespace

bool findXPath(const XmlDocument& document, std::u16string_view path, int32_t& node,
               int32_t& attribute) {
    // Both results are reset first and set only on success, so a refused path leaves -1 in each.
    node = -1;
    attribute = -1;
    if (document.nodes.empty() || path.empty() || path[0] != u'/') {
        return false;
    }
    // For "/" the loop does not run and node 0, the Document node, is the answer.
    int32_t at = 0;
    size_t i = 1;
    while (i < path.size()) {
        size_t next = path.find(u'/', i);
        if (next == std::u16string_view::npos) {
            next = path.size();
        }
        std::u16string_view step = path.substr(i, next - i);
        // A slash at the very end is accepted: "/r/" leaves i at 3, its length. A doubled slash
        // gives an empty step and is refused.
        i = next + 1;
        if (step.empty()) {
            return false;
        }
        if (step[0] == u'@') {
            if (next != path.size()) {
                return false; // an attribute ends the path
            }
            const XmlNode& element = document.nodes[static_cast<size_t>(at)];
            for (uint32_t k = 0; k < element.attributeCount; ++k) {
                // An element's attributes are one consecutive run, so this is the absolute index
                // that editTargetForAttribute takes.
                const int32_t a = element.firstAttribute + static_cast<int32_t>(k);
                if (attributeName(document, a) == step.substr(1)) {
                    node = at;
                    attribute = a;
                    return true;
                }
            }
            return false;
        }
        uint32_t position = 1;
        if (step.back() == u']') {
            const size_t open = step.rfind(u'[');
            // At least one character must stand between the brackets: "i[]" has open 1 and size 3
            // and is refused, "i[2]" has size 4 and passes.
            if (open == std::u16string_view::npos || open + 2 >= step.size()) {
                return false;
            }
            uint64_t value = 0;
            for (size_t k = open + 1; k + 1 < step.size(); ++k) {
                // Checking before the multiplication keeps the 64-bit value from wrapping. The
                // last digit can still pass 32 bits, hence the second check below.
                if (step[k] < u'0' || step[k] > u'9' || value > 0xFFFFFFFFu) {
                    return false;
                }
                value = value * 10 + (step[k] - u'0');
            }
            if (value == 0 || value > 0xFFFFFFFFu) {
                return false;
            }
            position = static_cast<uint32_t>(value);
            step = step.substr(0, open);
        }
        // The position is already cut off here, so "text()[2]" also works and takes the second
        // text child.
        at = childAt(document, at, step == u"text()", step, position);
        if (at < 0) {
            return false;
        }
    }
    node = at;
    return true;
}

} // namespace mv
