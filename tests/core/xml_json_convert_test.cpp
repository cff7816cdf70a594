// Tests of the conversions between the trees: XML nodes as JSON, JSON nodes as XML.
#include "table/xml_json_convert.h"

#include "xml/xml_edit.h"
#include "json/json_document.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace mv {
namespace {

using test::u8;

// Converts short XML and JSON texts to the other format and compares the complete output, CRLF
// line ends and indentation included. xmlJson and jsonXml both parse into a local document, append
// to an empty string and return it, so a case needs only its source text, a node or name, and a
// level. A failed parse is recorded without stopping the helper, so one bad input can show up as
// two failures.
std::u16string xmlJson(const char16_t* xml, int32_t node, int32_t level) {
    XmlDocument doc;
    EXPECT_TRUE(parseXmlText(doc, xml));
    std::u16string out;
    xmlToJson(doc, out, node, level);
    return out;
}

TEST(XmlToJson, ObjectsOfAttributesTextAndGroupedChildren) {
    const struct {
        const char16_t* xml;
        int32_t node;
        int32_t level;
        const char16_t* json;
    } cases[] = {
        {u"<p id=\"7\">x<i>1</i><i>2</i></p>", 1, 1,
         u"{\r\n    \"@id\": \"7\",\r\n    \"#text\": \"x\",\r\n    \"i\": [\r\n      \"1\",\r\n"
         u"      \"2\"\r\n    ]\r\n  }"},
        {u"<e/>", 1, 1, u"\"\""},
        {u"<e> a&amp;b </e>", 1, 0, u"\" a&b \""},
        {u"<r a='1' b=\"&lt;\"/>", 0, 0,
         u"{\r\n  \"r\": {\r\n    \"@a\": \"1\",\r\n    \"@b\": \"<\"\r\n  }\r\n}"},
        // Blank text beside elements is left out; comments and PIs are ignored.
        {u"<r>\n <a/><!--c--><?p d?>\n <b>t</b><a>u</a></r>", 1, 0,
         u"{\r\n  \"a\": [\r\n    \"\",\r\n    \"u\"\r\n  ],\r\n  \"b\": \"t\"\r\n}"},
        // Text and CDATA collect into one "#text", untrimmed; a blank-only run is no text node.
        {u"<r>x <![CDATA[<y>]]> <k/></r>", 1, 0,
         u"{\r\n  \"#text\": \"x <y>\",\r\n  \"k\": \"\"\r\n}"},
        {u"<r><!--c\"--></r>", 2, 0, u"\"c\\\"\""},
        {u"<!DOCTYPE r><r/>", 1, 0, u"\"\""},
        {u"<r>t\tq</r>", 2, 3, u"\"t\\tq\""},
        {u"<r/>", -1, 0, u"\"\""},
    };
    // Level 1 indents the members by four spaces and the closing brace by two, but not the opening
    // brace, which continues the caller's line. Node 0 wraps the result in an object keyed by the
    // root's name, and node -1 gives an empty string value.
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.xml));
        EXPECT_EQ(u8(xmlJson(c.xml, c.node, c.level)), u8(c.json));
    }
}

TEST(XmlToJson, ReadsTheEditedValues) {
    XmlDocument doc;
    ASSERT_TRUE(parseXmlText(doc, u"<r k='v'><a>x</a></r>"));
    // The new value ends in a quote, so the expected JSON also shows that an edited value is
    // escaped.
    ASSERT_TRUE(setXmlValue(doc, editTargetForAttribute(doc, 1, 0), u"w\""));
    ASSERT_TRUE(setXmlValue(doc, editTargetForNode(doc, 2), u"y"));
    // The string starts out filled to prove that the conversion appends and keeps what is there.
    std::u16string out = u"prefix ";
    xmlToJson(doc, out, 1, 0);
    EXPECT_EQ(out, u"prefix {\r\n  \"@k\": \"w\\\"\",\r\n  \"a\": \"y\"\r\n}");
}

std::u16string jsonXml(const char16_t* json, const char16_t* name, int32_t level) {
    JsonDocument doc;
    EXPECT_TRUE(parseJsonText(doc, json, false, 0));
    std::u16string out;
    jsonToXml(doc, out, doc.root, name, level);
    return out;
}

TEST(JsonToXml, NestsElementsTwoSpacesALevel) {
    EXPECT_EQ(u8(jsonXml(u"{\"a\":[1,2],\"b\":null,\"c\":{}}", u"root", 0)),
              u8(u"<root>\r\n  <a>\r\n    <item>1</item>\r\n    <item>2</item>\r\n  </a>\r\n"
                 u"  <b/>\r\n  <c/>\r\n</root>"));
    // Here the level indents the opening tag too: level 1 puts two spaces before it and four
    // before its children. The number keeps its trailing zero, so 1.50 is not reformatted.
    EXPECT_EQ(jsonXml(u"{\"x y\":\"a<b & c>\",\"1st\":true,\"n\":1.50}", u"item", 1),
              u"  <item>\r\n    <x_y>a&lt;b &amp; c&gt;</x_y>\r\n    <_1st>true</_1st>\r\n"
              u"    <n>1.50</n>\r\n  </item>");
    EXPECT_EQ(jsonXml(u"[]", u"root", 0), u"<root/>");
    EXPECT_EQ(jsonXml(u"\"q\\\"\"", u"root", 0), u"<root>q\"</root>");
}

TEST(JsonToXml, MakesElementNamesFromKeys) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"first name", u"first_name"},
        {u"1st", u"_1st"},
        {u"", u"_"},
        {u"a.b-c", u"a.b-c"},
        {u"_x", u"_x"},
        {u"-x", u"_-x"},
        {u"a:b/c", u"a_b_c"},
        {u"caf\u00e9", u"caf\u00e9"},
    };
    // A leading digit or hyphen is kept behind an added underscore, while a space, colon or slash
    // is replaced by one.
    for (const auto& [key, name] : cases) {
        SCOPED_TRACE(u8(key));
        EXPECT_EQ(toXmlName(key), name);
    }
}

} // namespace
} // namespace mv
