// XML value editing: edit targets, value checks, escaping and the splicing writer.
#pragma once

#include "xml/xml_document.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

enum class XmlEditKind : uint32_t {
    None = 0,                  // nothing editable: "READ ONLY"
    Attribute = 1,             // an attribute's value between its quotes
    Text = 2,                  // the whole content of a Text node
    Comment = 3,               // the body of a comment
    Cdata = 4,                 // the body of a CDATA section
    ProcessingInstruction = 5, // the data of a processing instruction
    ElementText = 6,           // the only Text or CDATA child of an element; `node` is the child
};

struct XmlEditTarget {
    XmlEditKind kind = XmlEditKind::None;
    int32_t node = -1;      // the node whose content is edited
    int32_t attribute = -1; // index into XmlDocument::attributes for an Attribute target
};

// A range of XmlDocument::text and the text that takes its place when writing.
struct SourceReplacement {
    uint32_t start = 0;
    uint32_t end = 0;
    std::u16string text;
};

XmlEditTarget editTargetForNode(const XmlDocument& document, int32_t node);
// `attribute` is the absolute index into XmlDocument::attributes.
XmlEditTarget editTargetForAttribute(const XmlDocument& document, int32_t element,
                                     int32_t attribute);
// The current value: empty for None, attributeValue for Attribute, else nodeValue of `node`.
std::u16string targetValue(const XmlDocument& document, const XmlEditTarget& target);
// Checks a new value for the target; on success fills the replacement with the range and the
// text as it would be written. On refusal returns false with the message in `error` when given.
bool checkXmlEdit(const XmlDocument& document, const XmlEditTarget& target,
                  std::u16string_view newText, SourceReplacement& replacement,
                  std::u16string* error = nullptr);
// Checks and stores a new value; an unchanged value succeeds without setting `modified`.
bool setXmlValue(XmlDocument& document, const XmlEditTarget& target, std::u16string_view newText,
                 std::u16string* error = nullptr);

// '&', '<' and '>' as entities.
std::u16string escapeXmlText(std::u16string_view text);
// escapeXmlText plus the delimiting quote as an entity.
std::u16string escapeXmlAttribute(std::u16string_view value, char16_t quote);

// The loaded text with every stored edit spliced in; unedited documents come back unchanged.
std::u16string writeXmlDocument(const XmlDocument& document);
// writeXmlDocument, encoded as loaded and written through a temporary file.
bool saveXmlDocument(const XmlDocument& document, std::u16string_view path);

} // namespace mv
