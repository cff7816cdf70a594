// Conversions between the two trees for "Copy node as": XML nodes as JSON, JSON nodes as XML.
#pragma once

#include "xml/xml_document.h"
#include "json/json_document.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

// Appends the JSON form of an XML node at indentation `level`: an object of "@" attributes,
// "#text" and child elements (repeated names as arrays), or a string for a plain text.
void xmlToJson(const XmlDocument& document, std::u16string& output, int32_t node, int32_t level);
// Appends the XML form of a JSON node as an element named `elementName`: array elements are
// "item", object members are named by toXmlName of their keys.
void jsonToXml(const JsonDocument& document, std::u16string& output, int32_t node,
               std::u16string_view elementName, int32_t level);
// An element name made from a JSON key: other units than letters, digits, '_', '-' and '.'
// become '_', and a name that does not start with a letter or '_' gets one in front.
std::u16string toXmlName(std::u16string_view key);

} // namespace mv
