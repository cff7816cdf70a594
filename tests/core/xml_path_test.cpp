// Tests of the XPath-style location paths of XML nodes.
#include "xml/xml_path.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

using test::u8;

TEST(XmlPath, NamesEachLevelWithPositionsAmongNamesakes) {
    XmlDocument doc;
    ASSERT_TRUE(
        parseXmlText(doc, u"<!--top--><r><i/><i>t<!--in--><![CDATA[c]]>u</i><j k='1'><!--j--></j>"
                          u"<x:a/></r><?p?>"));
    // 0 doc, 1 comment, 2 r, 3 i, 4 i, 5 t, 6 comment, 7 cdata, 8 u, 9 j, 10 comment, 11 x:a,
    // 12 PI
    const std::pair<int32_t, const char16_t*> cases[] = {
        {0, u""},        {1, u""},        {2, u"/r"},
        {3, u"/r/i[1]"}, {4, u"/r/i[2]"}, {5, u"/r/i[2]/text()"},
        {6, u"/r/i[2]"}, {7, u"/r/i[2]"}, {8, u"/r/i[2]/text()"},
        {9, u"/r/j"},    {10, u"/r/j"},   {11, u"/r/x:a"},
        {12, u""},       {-1, u""},       {99, u""},
    };
    for (const auto& [node, path] : cases) {
        SCOPED_TRACE(node);
        EXPECT_EQ(u8(xPath(doc, node)), u8(path));
    }
}

TEST(XmlPath, CountsOnlyElementsOfExactlyTheSameName) {
    XmlDocument doc;
    ASSERT_TRUE(parseXmlText(doc, u"<r/><r><a/><A/><x:a/><a><b/></a></r>"));
    // 1 r, 2 r, 3 a, 4 A, 5 x:a, 6 a, 7 b
    EXPECT_EQ(xPath(doc, 1), u"/r[1]");
    EXPECT_EQ(xPath(doc, 4), u"/r[2]/A");
    EXPECT_EQ(xPath(doc, 5), u"/r[2]/x:a");
    EXPECT_EQ(xPath(doc, 7), u"/r[2]/a[2]/b");
}

} // namespace
} // namespace mv
