// OutlineTree: the shape of a JSON or XML node table as the outline walks it (parent, children,
// attributes, kind), so that each walk of the outline is written once for both formats.
#pragma once

#include "xml/xml_document.h"
#include "json/json_document.h"

#include <cstdint>

namespace mv {

class OutlineTree {
public:
    explicit OutlineTree(const JsonDocument* json) : json_(json) {}
    explicit OutlineTree(const XmlDocument* xml) : xml_(xml) {}

    bool isXml() const { return xml_ != nullptr; }
    int32_t nodeCount() const {
        if (json_ != nullptr) {
            return static_cast<int32_t>(json_->nodes.size());
        }
        return xml_ != nullptr ? static_cast<int32_t>(xml_->nodes.size()) : 0;
    }
    // The root when it is a node of the table, else -1.
    int32_t root() const {
        const int32_t r = json_ != nullptr ? json_->root : (xml_ != nullptr ? xml_->root : -1);
        return r >= 0 && r < nodeCount() ? r : -1;
    }
    int32_t parent(int32_t node) const {
        if (node < 0 || node >= nodeCount()) {
            return -1;
        }
        return json_ != nullptr ? json_->nodes[at(node)].parent : xml_->nodes[at(node)].parent;
    }
    int32_t firstChild(int32_t node) const {
        return json_ != nullptr ? json_->nodes[at(node)].firstChild
                                : xml_->nodes[at(node)].firstChild;
    }
    int32_t nextSibling(int32_t node) const {
        return json_ != nullptr ? json_->nodes[at(node)].nextSibling
                                : xml_->nodes[at(node)].nextSibling;
    }
    // The node's attributes are [first, end) of the attribute table; JSON has none.
    int32_t firstAttribute(int32_t node) const {
        return xml_ != nullptr ? xml_->nodes[at(node)].firstAttribute : 0;
    }
    int32_t attributeEnd(int32_t node) const {
        if (xml_ == nullptr) {
            return 0;
        }
        const XmlNode& n = xml_->nodes[at(node)];
        return n.firstAttribute + static_cast<int32_t>(n.attributeCount);
    }
    bool isArray(int32_t node) const {
        return json_ != nullptr && json_->nodes[at(node)].kind == JsonKind::Array;
    }
    // Rows would show under the node: JSON children; XML attributes or a child besides text.
    bool hasRowsBelow(int32_t node) const {
        if (json_ != nullptr) {
            return json_->nodes[at(node)].childCount >= 1;
        }
        const XmlNode& n = xml_->nodes[at(node)];
        if (n.attributeCount > 0) {
            return true;
        }
        for (int32_t c = n.firstChild; c >= 0; c = xml_->nodes[at(c)].nextSibling) {
            if (xml_->nodes[at(c)].kind != XmlKind::Text) {
                return true;
            }
        }
        return false;
    }
    // A node that opening a whole subtree opens: a JSON container with children, an XML
    // element.
    bool isBranch(int32_t node) const {
        return json_ != nullptr ? json_->nodes[at(node)].childCount > 0
                                : xml_->nodes[at(node)].kind == XmlKind::Element;
    }
    // What the load opens by rule: the root's children (for XML, its elements).
    bool isRootChild(int32_t node) const {
        const int32_t r = root();
        if (node == r || parent(node) != r) {
            return false;
        }
        return json_ != nullptr || xml_->nodes[at(node)].kind == XmlKind::Element;
    }

private:
    static size_t at(int32_t node) { return static_cast<size_t>(node); }

    const JsonDocument* json_ = nullptr;
    const XmlDocument* xml_ = nullptr;
};

} // namespace mv
