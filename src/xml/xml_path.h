// XPath-style location paths of XML nodes.
#pragma once

#include "xml/xml_document.h"

#include <cstdint>
#include <string>

namespace mv {

// "/r/i[2]/text()"; the empty string for the Document node and for -1.
std::u16string xPath(const XmlDocument& document, int32_t node);

} // namespace mv
