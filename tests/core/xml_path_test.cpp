// Tests of the XPath-style location paths of XML nodes.
#include "xml/xml_path.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

using test::u8;

// Builds location paths for nodes and looks nodes up by path, checking the two directions against
// fixed strings and against each other. Nodes are numbered in document order with the document
// itself as 0, which is what the numbers in the tests rely on. An element gets a position, counted
// from 1, only when a sibling has the same name.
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
    // Text nodes 5 and 8 share a path because text() carries no position. Comments and CDATA take
    // their parent's path, and numbers outside the tree give an empty one.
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
    // Node 6 is the fourth child of its parent but the second named a, hence a[2].
    EXPECT_EQ(xPath(doc, 7), u"/r[2]/a[2]/b");
}

TEST(XmlPath, FindsTheNodeOfAPath) {
    XmlDocument doc;
    ASSERT_TRUE(
        parseXmlText(doc, u"<r><i/><i a='1' b='2'>t<!--c-->u</i><j/><x:a/><i><k/></i></r><r/>"));
    // Every element and text node is found again from its own path.
    for (size_t n = 1; n < doc.nodes.size(); ++n) {
        const XmlKind kind = doc.nodes[n].kind;
        if (kind != XmlKind::Element && kind != XmlKind::Text) {
            continue;
        }
        const std::u16string path = xPath(doc, static_cast<int32_t>(n));
        SCOPED_TRACE(u8(path));
        // The value -2 is neither a node nor the "none" result, so an output left unset is
        // noticed.
        int32_t node = -2;
        int32_t attribute = -2;
        ASSERT_TRUE(findXPath(doc, path, node, attribute));
        // Only the path is compared here, since the texts t and u share one and the lookup may
        // return either.
        EXPECT_EQ(xPath(doc, node), path);
        EXPECT_EQ(attribute, -1);
        if (kind == XmlKind::Element) {
            EXPECT_EQ(node, static_cast<int32_t>(n));
        }
    }
    int32_t node = -2;
    int32_t attribute = -2;
    ASSERT_TRUE(findXPath(doc, u"/", node, attribute));
    EXPECT_EQ(node, 0);
    ASSERT_TRUE(findXPath(doc, u"/r[1]/i[2]/@b", node, attribute));
    EXPECT_EQ(node, 3);
    // Attributes count from 0, unlike the positions in the path, so the second one is 1.
    EXPECT_EQ(attribute, 1);
    ASSERT_TRUE(findXPath(doc, u"/r/j", node, attribute));
    EXPECT_EQ(rawName(doc, node), u"j");
    // The outputs still hold earlier results, so the checks for -1 show that a failed lookup
    // resets both.
    for (const char16_t* bad : {u"", u"r", u"/q", u"/r[3]", u"/r[0]", u"/r[x]", u"/r[]",
                                u"/r/i[2]/@c", u"/r/@a/i", u"/r//i", u"/r/i[99999999999]"}) {
        SCOPED_TRACE(u8(bad));
        EXPECT_FALSE(findXPath(doc, bad, node, attribute));
        EXPECT_EQ(node, -1);
        EXPECT_EQ(attribute, -1);
    }
}

} // namespace
} // namespace mv
