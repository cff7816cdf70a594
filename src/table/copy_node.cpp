// copyNodeAs: the three "Copy node as" texts of an outline row, for JSON and XML documents.
#include "table/copy_node.h"

#include "table/tree_table_view.h"
#include "table/xml_json_convert.h"
#include "xml/xml_document.h"
#include "xml/xml_edit.h"
#include "xml/xml_path.h"
#include "json/json_document.h"
#include "json/json_path.h"
#include "json/json_writer.h"

namespace mv {

namespace {

// Builds the JSON, XML or path text of one outline row. copyNodeAs checks the row and format,
// fetches the row and hands it to the builder for the document the outline holds. The builders
// index the node list with row.node without a range check, so they must be reached through that
// check. An empty string means there is no text to copy.
std::u16string jsonNodeAs(const JsonDocument& document, const OutlineRow& row, int format) {
    const JsonNode& node = document.nodes[static_cast<size_t>(row.node)];
    switch (format) {
    case 0:
        return writePrettyNode(document, row.node);
    case 1: {
        // XML needs an element name: a keyed node uses its key made fit for XML, while one without
        // a key is "root" when subIndex is negative and "item" otherwise.
        const std::u16string name = node.hasKey()
                                        ? toXmlName(keyText(document, row.node))
                                        : std::u16string(row.subIndex < 0 ? u"root" : u"item");
        std::u16string out;
        jsonToXml(document, out, row.node, name, 0);
        return out;
    }
    case 2:
        return jsonPath(document, row.node);
    default:
        return std::u16string();
    }
}

// For an attribute row, row.node is the element that owns it and row.subIndex indexes the
// document's attribute list. Each format tests for such a row, as otherwise the whole element
// would be copied.
std::u16string xmlNodeAs(const XmlDocument& document, const OutlineRow& row, int format) {
    const bool attributeRow = row.kind == OutlineKind::Attribute && row.subIndex >= 0;
    const XmlNode& node = document.nodes[static_cast<size_t>(row.node)];
    switch (format) {
    case 0: {
        if (attributeRow) {
            // The "@" prefix marks the member as an attribute, so id="7" gets the name "@id", and
            // its value is written as a string even when it looks like a number.
            return wrapAsMember(u"@" + attributeName(document, row.subIndex),
                                escapeJsonString(attributeValue(document, row.subIndex)));
        }
        std::u16string out;
        // The document node has no name to serve as a key, so it is converted at depth 0 without
        // the enclosing object.
        if (node.kind == XmlKind::Document) {
            xmlToJson(document, out, row.node, 0);
            return out;
        }
        const std::u16string name = node.kind == XmlKind::Element ? rawName(document, row.node)
                                                                  : nodeName(document, row.node);
        // The node becomes the only member of an object. Its line is indented by two spaces, and
        // the value is converted at depth 1 to match that level.
        out = u"{\r\n  " + escapeJsonString(name) + u": ";
        xmlToJson(document, out, row.node, 1);
        out += u"\r\n}";
        return out;
    }
    case 1: {
        if (attributeRow) {
            const XmlAttribute& a = document.attributes[static_cast<size_t>(row.subIndex)];
            // The attribute's own quote character is reused, and the escaping is told which one it
            // is so that the value cannot end early.
            const char16_t quote = static_cast<char16_t>(a.quote);
            std::u16string out = attributeName(document, row.subIndex);
            out += u'=';
            out += quote;
            out += escapeXmlAttribute(attributeValue(document, row.subIndex), quote);
            out += quote;
            return out;
        }
        // The node's source is copied verbatim, keeping its formatting: a range from 10 to 25
        // gives 15 units. An empty or reversed range, or one past the end of the text, falls back
        // to the node's value.
        if (node.sourceEnd > node.sourceStart && node.sourceEnd <= document.text.size()) {
            return document.text.substr(node.sourceStart, node.sourceEnd - node.sourceStart);
        }
        return nodeValue(document, row.node);
    }
    case 2: {
        std::u16string path = xPath(document, row.node);
        if (attributeRow) {
            path += u"/@" + attributeName(document, row.subIndex);
        }
        // An empty path becomes "/", the XPath of the document itself. Attribute rows never get
        // here empty, since "/@" and the name were just added.
        return path.empty() ? std::u16string(u"/") : path;
    }
    default:
        return std::u16string();
    }
}

} // namespace

std::u16string copyNodeAs(const TreeTableView& outline, int32_t row, int format) {
    if (!outline.isValidRow(row) || format < 0 || format > 2) {
        return std::u16string();
    }
    const OutlineRow r = outline.rowAt(row);
    if (const JsonDocument* json = outline.jsonDocument()) {
        return jsonNodeAs(*json, r, format);
    }
    if (const XmlDocument* xml = outline.xmlDocument()) {
        return xmlNodeAs(*xml, r, format);
    }
    return std::u16string();
}

} // namespace mv
