// XPath-style location paths of XML nodes, built by walking up the parent links.
#include "xml/xml_path.h"

#include <string>
#include <vector>

namespace mv {

std::u16string xPath(const XmlDocument& document, int32_t node) {
    const auto& nodes = document.nodes;
    std::vector<std::u16string> segments;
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
            const std::string digits = std::to_string(position);
            segment += u'[';
            segment.append(digits.begin(), digits.end());
            segment += u']';
        }
        segments.push_back(std::move(segment));
    }
    std::u16string path;
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        path += *it;
    }
    return path;
}

} // namespace mv
