// XML value editing: edit targets, value checks, escaping, and the splicing writer.
#include "xml/xml_edit.h"
#include "text/sentences.h"

#include <algorithm>
#include <vector>

namespace mv {

namespace {

// An index of -1, which the tables use for "none", fails here just like one past the end, so
// callers can pass a link straight from a node.
bool validNode(const XmlDocument& document, int32_t node) {
    return node >= 0 && static_cast<size_t>(node) < document.nodes.size();
}

bool validAttribute(const XmlDocument& document, int32_t attribute) {
    return attribute >= 0 && static_cast<size_t>(attribute) < document.attributes.size();
}

// Returning false lets a check refuse in a single return statement. The message is dropped when
// the caller passes no place for it.
bool refuse(std::u16string* error, const char16_t* message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

// The kind of check and output for a node's content: Text, Comment, Cdata or PI; None otherwise.
XmlEditKind contentKind(const XmlDocument& document, int32_t node) {
    if (!validNode(document, node)) {
        return XmlEditKind::None;
    }
    switch (document.nodes[static_cast<size_t>(node)].kind) {
    case XmlKind::Text:
        return XmlEditKind::Text;
    case XmlKind::Comment:
        return XmlEditKind::Comment;
    case XmlKind::Cdata:
        return XmlEditKind::Cdata;
    case XmlKind::ProcessingInstruction:
        return XmlEditKind::ProcessingInstruction;
    // The Document, elements and a DOCTYPE have no content range of their own to replace.
    default:
        return XmlEditKind::None;
    }
}

} // namespace

// The target of an element names its only child, not the element: for <a>x</a> it is ElementText
// with the index of the text node. Nodes that cannot be edited get the target as constructed.
XmlEditTarget editTargetForNode(const XmlDocument& document, int32_t node) {
    XmlEditTarget target;
    if (!validNode(document, node)) {
        return target;
    }
    const XmlNode& n = document.nodes[static_cast<size_t>(node)];
    if (n.kind == XmlKind::Element) {
        // <a></a> has no content node to replace, and <a>x<!--c--></a> has two children, so
        // neither is editable as a whole.
        if (n.childCount == 1 && n.firstChild >= 0) {
            const XmlKind child = document.nodes[static_cast<size_t>(n.firstChild)].kind;
            if (child == XmlKind::Text || child == XmlKind::Cdata) {
                target.kind = XmlEditKind::ElementText;
                target.node = n.firstChild;
            }
        }
        return target;
    }
    const XmlEditKind kind = contentKind(document, node);
    if (kind != XmlEditKind::None) {
        target.kind = kind;
        target.node = node;
    }
    return target;
}

XmlEditTarget editTargetForAttribute(const XmlDocument& document, int32_t element,
                                     int32_t attribute) {
    XmlEditTarget target;
    if (!validAttribute(document, attribute)) {
        return target;
    }
    // The element index is carried along unchecked; the check and the store below use only the
    // attribute index.
    target.kind = XmlEditKind::Attribute;
    target.node = element;
    target.attribute = attribute;
    return target;
}

std::u16string targetValue(const XmlDocument& document, const XmlEditTarget& target) {
    switch (target.kind) {
    case XmlEditKind::None:
        return {};
    case XmlEditKind::Attribute:
        return attributeValue(document, target.attribute);
    // For ElementText the node is already the text or CDATA child, so this reads the child's
    // value.
    default:
        return nodeValue(document, target.node);
    }
}

// Turns a plain value into a source range and the text to put there, without changing the
// document. setXmlValue uses it as a gate, and writeXmlDocument runs it again on each stored
// value. A refusal leaves the replacement untouched.
bool checkXmlEdit(const XmlDocument& document, const XmlEditTarget& target,
                  std::u16string_view newText, SourceReplacement& replacement,
                  std::u16string* error) {
    if (target.kind == XmlEditKind::Attribute) {
        if (!validAttribute(document, target.attribute)) {
            return refuse(error, sentence::ReadOnly);
        }
        const XmlAttribute& a = document.attributes[static_cast<size_t>(target.attribute)];
        replacement.start = a.valueStart;
        // The range excludes both quotes: a value of 2 units starting at 10 gives 10 to 12, and
        // the closing quote at 12 stays.
        replacement.end = a.valueStart + a.valueLength;
        replacement.text = escapeXmlAttribute(newText, static_cast<char16_t>(a.quote));
        return true;
    }
    XmlEditKind kind = target.kind;
    if (kind == XmlEditKind::ElementText) {
        // The child's real kind decides between escaping (Text) and the terminator check (CDATA).
        kind = contentKind(document, target.node);
        if (kind != XmlEditKind::Text && kind != XmlEditKind::Cdata) {
            kind = XmlEditKind::None;
        }
    } else if (kind != XmlEditKind::None && contentKind(document, target.node) != kind) {
        // A target that does not describe its node edits nothing.
        kind = XmlEditKind::None;
    }
    switch (kind) {
    case XmlEditKind::Text:
        break;
    case XmlEditKind::Comment:
        // A trailing '-' is refused too, because it would join the closing mark: "a-" would be
        // written as <!--a--->, which XML does not allow.
        if (newText.find(u"--") != std::u16string_view::npos ||
            (!newText.empty() && newText.back() == u'-')) {
            return refuse(error, u"COMMENT CANNOT CONTAIN --");
        }
        break;
    case XmlEditKind::Cdata:
        // CDATA has no escapes, so this sequence would end the section early.
        if (newText.find(u"]]>") != std::u16string_view::npos) {
            return refuse(error, u"CDATA CANNOT CONTAIN ]]>");
        }
        break;
    case XmlEditKind::ProcessingInstruction:
        if (newText.find(u"?>") != std::u16string_view::npos) {
            return refuse(error, u"PI CANNOT CONTAIN ?>");
        }
        break;
    default:
        return refuse(error, sentence::ReadOnly);
    }
    const XmlNode& n = document.nodes[static_cast<size_t>(target.node)];
    replacement.start = n.contentStart;
    replacement.end = n.contentStart + n.contentLength;
    // Only character data gets entities; in a comment, CDATA section or PI they would be read back
    // literally.
    replacement.text = kind == XmlEditKind::Text ? escapeXmlText(newText) : std::u16string(newText);
    // `<?pi?>` has its empty data right after the target; spliced there, new data would become
    // part of the target, so it is written after a separating blank.
    if (kind == XmlEditKind::ProcessingInstruction && n.contentLength == 0 &&
        n.contentStart == n.nameStart + n.nameLength && !newText.empty()) {
        // With <?pi?> at offset 0 the name is 2 to 4 and the content starts at 4, so "x" becomes "
        // x" and gives <?pi x?>.
        replacement.text.insert(replacement.text.begin(), u' ');
    }
    return true;
}

// Stores the edit beside the source instead of in it, so the text and every offset into it stay
// valid.
bool setXmlValue(XmlDocument& document, const XmlEditTarget& target, std::u16string_view newText,
                 std::u16string* error) {
    SourceReplacement replacement;
    if (!checkXmlEdit(document, target, newText, replacement, error)) {
        return false;
    }
    // Compared after decoding, so confirming an unchanged "A" that the source spells &#65; stores
    // nothing and keeps that spelling.
    if (targetValue(document, target) == newText) {
        return true;
    }
    if (target.kind == XmlEditKind::Attribute) {
        // Stored unescaped, replacing any earlier edit of the same attribute; escaping waits until
        // the document is written.
        document.attributeEdits[target.attribute] = std::u16string(newText);
    } else {
        document.nodeEdits[target.node] = std::u16string(newText);
    }
    document.modified = true;
    return true;
}

// A single pass over the input never escapes its own output: "a<b" gives a&lt;b, while a typed
// &lt; becomes &amp;lt; and so reads back as typed.
std::u16string escapeXmlText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::u16string escapeXmlAttribute(std::u16string_view value, char16_t quote) {
    const std::u16string text = escapeXmlText(value);
    if (quote != u'"' && quote != u'\'') {
        return text;
    }
    // Quotes are replaced after the general escaping; the other order would turn &quot; into
    // &amp;quot;. The other kind of quote cannot end the value and stays as it is.
    const char16_t* entity = quote == u'"' ? u"&quot;" : u"&apos;";
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        if (c == quote) {
            out += entity;
        } else {
            out += c;
        }
    }
    return out;
}

// Everything outside the edited ranges is copied from the source unit for unit. The stored edits
// remain in the document.
std::u16string writeXmlDocument(const XmlDocument& document) {
    std::vector<SourceReplacement> replacements;
    replacements.reserve(document.nodeEdits.size() + document.attributeEdits.size());
    for (const auto& [node, value] : document.nodeEdits) {
        SourceReplacement replacement;
        // An ElementText edit was stored under its child, so it comes back here as a Text or CDATA
        // target. A value that fails the check is left out, and the source text stands.
        if (checkXmlEdit(document, editTargetForNode(document, node), value, replacement)) {
            replacements.push_back(std::move(replacement));
        }
    }
    for (const auto& [attribute, value] : document.attributeEdits) {
        XmlEditTarget target;
        target.kind = XmlEditKind::Attribute;
        target.attribute = attribute;
        SourceReplacement replacement;
        if (checkXmlEdit(document, target, value, replacement)) {
            replacements.push_back(std::move(replacement));
        }
    }
    // The edits come from unordered maps, while the splice below moves forward through the text
    // with one cursor.
    std::sort(
        replacements.begin(), replacements.end(),
        [](const SourceReplacement& a, const SourceReplacement& b) { return a.start < b.start; });

    const std::u16string& text = document.text;
    // The exact length, so that a long document is never copied again while it is written.
    size_t length = text.size() + 64;
    for (const SourceReplacement& r : replacements) {
        if (r.end >= r.start && r.end <= text.size()) {
            // Only growth counts: 3 units replaced by 7 add 4, 7 replaced by 3 add 0. The min
            // keeps the unsigned subtraction from wrapping.
            length += r.text.size() - std::min<size_t>(r.text.size(), r.end - r.start);
        }
    }
    std::u16string out;
    out.reserve(length);
    size_t cursor = 0;
    for (const SourceReplacement& r : replacements) {
        // Overlapping ranges cannot come from one tree; skip rather than corrupt the output.
        if (r.start < cursor || r.end < r.start || r.end > text.size()) {
            continue;
        }
        // For <a>x</a> with x edited to y&z, the range is 3 to 4: this copies <a>, then y&amp;z
        // follows, and the cursor moves to 4.
        out.append(text, cursor, r.start - cursor);
        out += r.text;
        cursor = r.end;
    }
    // Copies the rest after the last edit, or the whole text when there was none.
    out.append(text, cursor, std::u16string::npos);
    return out;
}

} // namespace mv
