// XPath-style location paths of XML nodes.
#pragma once

#include "xml/xml_document.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

// "/r/i[2]/text()"; the empty string for the Document node and for -1.
std::u16string xPath(const XmlDocument& document, int32_t node);

// The node (and attribute, -1 when none) that a path of the form xPath gives names, optionally
// ending in "/@name"; "/" is the Document node. A step without a position takes the first
// element of the name, "text()" the first text child. False when nothing matches.
bool findXPath(const XmlDocument& document, std::u16string_view path, int32_t& node,
               int32_t& attribute);

} // namespace mv
