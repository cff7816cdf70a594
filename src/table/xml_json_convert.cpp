// Conversions between the XML and JSON trees for "Copy node as".
#include "table/xml_json_convert.h"

#include "platform/platform.h"
#include "xml/xml_edit.h"
#include "json/json_writer.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace mv {

namespace {

// Turns XML subtrees into JSON text and JSON subtrees into XML text, both appended to the caller's
// string with CRLF line ends and two spaces per level. xmlToJson loops over a stack of steps:
// expand takes one node and either appends a plain value at once or pushes the object's text
// pieces and child nodes, which the loop then takes up in order. jsonToXml calls itself for each
// child, naming object members through toXmlName. Nodes are indexes into the document, and a
// negative index ends a chain of siblings.
void indent(std::u16string& output, int64_t level) {
    if (level > 0) {
        output.append(static_cast<size_t>(level) * 2, u' ');
    }
}

// One step of the XML-to-JSON writer: text to append, or a node to write at a level. XML can
// nest far deeper than a call stack allows, so the writer keeps its own stack of steps.
struct Step {
    int32_t node = -1; // -1: append `text`
    // Matters to node steps only: a text step already contains its indentation and is pushed with
    // 0.
    int32_t level = 0;
    std::u16string text;
};

// Decides whether an object gets a "#text" entry, so that mere line breaks and indentation between
// child elements do not produce one.
bool hasNonSpace(std::u16string_view text) {
    for (const char16_t c : text) {
        if (!platform::isSpace(c)) {
            return true;
        }
    }
    return false;
}

// Writes `node` directly when it is a plain value, else pushes the steps of its object.
void expand(const XmlDocument& document, std::u16string& output, const Step& step,
            std::vector<Step>& stack) {
    const int32_t node = step.node;
    const int32_t level = step.level;
    const XmlNode& n = document.nodes[static_cast<size_t>(node)];
    if (n.kind != XmlKind::Element && n.kind != XmlKind::Document) {
        output += escapeJsonString(nodeValue(document, node));
        return;
    }
    // Text and CDATA children are joined in document order: text a, an element, then text c give
    // "ac", and the element's place between them is lost.
    std::u16string text;
    std::vector<std::vector<int32_t>> groups;
    std::unordered_map<std::u16string_view, size_t> groupOf;
    for (int32_t c = n.firstChild; c >= 0; c = document.nodes[static_cast<size_t>(c)].nextSibling) {
        const XmlNode& child = document.nodes[static_cast<size_t>(c)];
        if (child.kind == XmlKind::Text || child.kind == XmlKind::Cdata) {
            text += nodeValue(document, c);
        } else if (child.kind == XmlKind::Element) {
            const std::u16string_view name =
                std::u16string_view(document.text).substr(child.nameStart, child.nameLength);
            // For children b, c, b the first two get groups 0 and 1, and the third finds b's
            // stored 0, giving {b, b} and {c}. The vector keeps the order of first appearance,
            // which the map does not.
            const auto [it, added] = groupOf.emplace(name, groups.size());
            if (added) {
                groups.emplace_back();
            }
            groups[it->second].push_back(c);
        }
    }
    // With no attributes and no child elements, an element is just its text as a string, spaces
    // included.
    if (n.attributeCount == 0 && groups.empty()) {
        output += n.kind == XmlKind::Element ? escapeJsonString(text) : std::u16string(u"\"\"");
        return;
    }

    // The object: its members' own text is written now, child elements become steps.
    std::vector<Step> steps;
    // Collects text until a child node has to come in between; it is then moved into a text step
    // and collecting starts afresh.
    std::u16string pending = u"{\r\n";
    bool first = true;
    auto startEntry = [&](std::u16string_view key) {
        if (!first) {
            pending += u",\r\n";
        }
        first = false;
        indent(pending, int64_t{level} + 1);
        pending += escapeJsonString(key);
        pending += u": ";
    };
    for (uint32_t k = 0; k < n.attributeCount; ++k) {
        const int32_t a = n.firstAttribute + static_cast<int32_t>(k);
        startEntry(u"@" + attributeName(document, a));
        pending += escapeJsonString(attributeValue(document, a));
    }
    // Spaces only decide whether the entry exists; the text itself is written untrimmed.
    if (hasNonSpace(text)) {
        startEntry(u"#text");
        pending += escapeJsonString(text);
    }
    for (const std::vector<int32_t>& group : groups) {
        startEntry(rawName(document, group.front()));
        if (group.size() == 1) {
            // A name that occurs once is a plain member, not an array of one. The pending text
            // ends in its key, so it has to go before the node.
            steps.push_back(Step{-1, 0, std::move(pending)});
            steps.push_back(Step{group.front(), level + 1, {}});
            // A moved-from string has no specified content, so it is emptied before reuse.
            pending.clear();
            continue;
        }
        pending += u"[\r\n";
        for (size_t m = 0; m < group.size(); ++m) {
            // At level 0 the items stand at four spaces and the closing bracket at two. The comma
            // after an item goes into the next text step, because the item's own output comes
            // first.
            indent(pending, int64_t{level} + 2);
            steps.push_back(Step{-1, 0, std::move(pending)});
            steps.push_back(Step{group[m], level + 2, {}});
            pending.clear();
            if (m + 1 < group.size()) {
                pending += u',';
            }
            pending += u"\r\n";
        }
        indent(pending, int64_t{level} + 1);
        pending += u']';
    }
    pending += u"\r\n";
    indent(pending, level);
    pending += u'}';
    steps.push_back(Step{-1, 0, std::move(pending)});
    // The stack gives back the last step pushed, so pushing in reverse makes the opening text come
    // out first. A child's own steps land above its later siblings, which completes it before they
    // start.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        stack.push_back(std::move(*it));
    }
}

} // namespace

void xmlToJson(const XmlDocument& document, std::u16string& output, int32_t node, int32_t level) {
    if (node < 0 || static_cast<size_t>(node) >= document.nodes.size()) {
        output += u"\"\"";
        return;
    }
    std::vector<Step> stack;
    stack.push_back(Step{node, level, {}});
    while (!stack.empty()) {
        // Taken off the stack before expand runs, since expand pushes to the same vector and may
        // move its elements.
        Step step = std::move(stack.back());
        stack.pop_back();
        if (step.node < 0) {
            output += step.text;
        } else {
            expand(document, output, step, stack);
        }
    }
}

void jsonToXml(const JsonDocument& document, std::u16string& output, int32_t node,
               std::u16string_view elementName, int32_t level) {
    // The element indents its own first line but ends without a line break; the caller adds that.
    indent(output, level);
    if (node < 0 || static_cast<size_t>(node) >= document.nodes.size()) {
        output += u"<";
        output += elementName;
        output += u"/>";
        return;
    }
    const JsonNode& n = document.nodes[static_cast<size_t>(node)];
    const bool container = n.kind() == JsonKind::Array || n.kind() == JsonKind::Object;
    // Null and empty containers become a self-closing element, while any other scalar gets an
    // opening and a closing tag.
    if (n.kind() == JsonKind::Null || (container && n.childCount() == 0)) {
        output += u"<";
        output += elementName;
        output += u"/>";
        return;
    }
    output += u"<";
    output += elementName;
    output += u">";
    if (container) {
        output += u"\r\n";
        // JSON nesting is bounded by the parser's depth limit, so this recursion is too.
        for (int32_t c = jsonFirstChild(document, node); c >= 0; c = jsonNextSibling(document, c)) {
            const std::u16string childName = n.kind() == JsonKind::Array
                                                 ? std::u16string(u"item")
                                                 : toXmlName(keyText(document, c));
            jsonToXml(document, output, c, childName, level + 1);
            output += u"\r\n";
        }
        indent(output, level);
    } else {
        output += escapeXmlText(valueText(document, node));
    }
    output += u"</";
    output += elementName;
    output += u">";
}

// Works on a copy, unit by unit: "2nd key" becomes "2nd_key" and then "_2nd_key", and an empty key
// becomes "_". Different keys can meet in one name, as "a b" and "a/b" both give "a_b".
std::u16string toXmlName(std::u16string_view key) {
    std::u16string name(key);
    for (char16_t& c : name) {
        if (!platform::isAlnum(c) && c != u'_' && c != u'-' && c != u'.') {
            c = u'_';
        }
    }
    if (name.empty() || !(platform::isAlpha(name[0]) || name[0] == u'_')) {
        name.insert(name.begin(), u'_');
    }
    return name;
}

} // namespace mv
