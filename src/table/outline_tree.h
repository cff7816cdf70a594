// OutlineTree: the shape of a JSON or XML node table as the outline walks it (parent, children,
// attributes, kind), so that each walk of the outline is written once for both formats.
#pragma once

#include "xml/xml_document.h"
#include "json/json_document.h"

#include <cstdint>

namespace mv {

enum class OutlineKind : uint8_t {
    Document = 0,
    Element = 1, // also any other XML kind value
    Attribute = 2,
    Text = 3,
    Comment = 4,
    Cdata = 5,
    ProcessingInstruction = 6,
    Doctype = 7,
    Object = 8,
    Array = 9,
    String = 10,
    Number = 11,
    Boolean = 12,
    Null = 13, // also any other JSON kind value
};

inline OutlineKind jsonOutlineKind(JsonKind kind) {
    switch (kind) {
    case JsonKind::Object:
        return OutlineKind::Object;
    case JsonKind::Array:
        return OutlineKind::Array;
    case JsonKind::String:
        return OutlineKind::String;
    case JsonKind::Number:
        return OutlineKind::Number;
    case JsonKind::Boolean:
        return OutlineKind::Boolean;
    default:
        return OutlineKind::Null;
    }
}

inline OutlineKind xmlOutlineKind(XmlKind kind) {
    switch (kind) {
    case XmlKind::Document:
        return OutlineKind::Document;
    case XmlKind::Text:
        return OutlineKind::Text;
    case XmlKind::Comment:
        return OutlineKind::Comment;
    case XmlKind::Cdata:
        return OutlineKind::Cdata;
    case XmlKind::ProcessingInstruction:
        return OutlineKind::ProcessingInstruction;
    case XmlKind::Doctype:
        return OutlineKind::Doctype;
    default:
        return OutlineKind::Element;
    }
}

// What a row needs to know of its node, read from the node table once.
struct OutlineEntry {
    OutlineKind kind = OutlineKind::Document;
    bool isArray = false;
    bool hasRowsBelow = false;
    int32_t firstChild = -1;
    int32_t firstAttribute = 0; // the attributes are [firstAttribute, attributeEnd)
    int32_t attributeEnd = 0;
};

class OutlineTree {
public:
    OutlineTree() = default;
    explicit OutlineTree(const JsonDocument* json) : json_(json) { root_ = findRoot(); }
    explicit OutlineTree(const XmlDocument* xml) : xml_(xml) { root_ = findRoot(); }

    bool isXml() const { return xml_ != nullptr; }
    int32_t nodeCount() const {
        if (json_ != nullptr) {
            return static_cast<int32_t>(json_->nodes.size());
        }
        return xml_ != nullptr ? static_cast<int32_t>(xml_->nodes.size()) : 0;
    }
    // The root when it is a node of the table, else -1. The shape of a document does not
    // change after loading (edits change values only), so it is found once.
    int32_t root() const { return root_; }
    int32_t parent(int32_t node) const {
        if (node < 0 || node >= nodeCount()) {
            return -1;
        }
        return json_ != nullptr ? json_->nodes[at(node)].parent() : xml_->nodes[at(node)].parent;
    }
    int32_t firstChild(int32_t node) const {
        return json_ != nullptr ? jsonFirstChild(*json_, node) : xml_->nodes[at(node)].firstChild;
    }
    int32_t nextSibling(int32_t node) const {
        return json_ != nullptr ? jsonNextSibling(*json_, node) : xml_->nodes[at(node)].nextSibling;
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
    OutlineEntry entry(int32_t node) const {
        OutlineEntry e;
        if (json_ != nullptr) {
            const JsonNode& n = json_->nodes[at(node)];
            e.kind = jsonOutlineKind(n.kind());
            e.isArray = n.kind() == JsonKind::Array;
            e.hasRowsBelow = n.childCount() >= 1;
            e.firstChild = jsonFirstChild(*json_, node);
            return e;
        }
        const XmlNode& n = xml_->nodes[at(node)];
        e.kind = xmlOutlineKind(n.kind);
        e.hasRowsBelow = hasRowsBelow(node);
        e.firstChild = n.firstChild;
        e.firstAttribute = n.firstAttribute;
        e.attributeEnd = n.firstAttribute + static_cast<int32_t>(n.attributeCount);
        return e;
    }
    bool isArray(int32_t node) const {
        return json_ != nullptr && json_->nodes[at(node)].kind() == JsonKind::Array;
    }
    // Rows would show under the node: JSON children; XML attributes or a child besides text.
    bool hasRowsBelow(int32_t node) const {
        if (json_ != nullptr) {
            return json_->nodes[at(node)].childCount() >= 1;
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
        return json_ != nullptr ? json_->nodes[at(node)].childCount() > 0
                                : xml_->nodes[at(node)].kind == XmlKind::Element;
    }
    // What the load opens by rule: the root's children (for XML, its elements).
    bool isRootChild(int32_t node) const {
        if (node == root_) {
            return false;
        }
        if (json_ != nullptr) {
            return json_->nodes[at(node)].parent() == root_;
        }
        const XmlNode& n = xml_->nodes[at(node)];
        return n.parent == root_ && n.kind == XmlKind::Element;
    }

private:
    static size_t at(int32_t node) { return static_cast<size_t>(node); }
    int32_t findRoot() const {
        const int32_t r = json_ != nullptr ? json_->root : (xml_ != nullptr ? xml_->root : -1);
        return r >= 0 && r < nodeCount() ? r : -1;
    }

    const JsonDocument* json_ = nullptr;
    const XmlDocument* xml_ = nullptr;
    int32_t root_ = -1;
};

} // namespace mv
