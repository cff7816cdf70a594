// "Copy node as" over outline rows: JSON, XML and path texts of JSON and XML documents.
#include "table/copy_node.h"

#include "table/tree_table_view.h"
#include "xml/xml_document.h"
#include "xml/xml_edit.h"
#include "json/json_document.h"
#include "json/json_writer.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace mv {
namespace {

// Checks the text copyNodeAs gives for an outline row, where the last argument picks the form: 0
// is JSON, 1 is XML and 2 is the path. Each test parses a literal, builds a TreeTableView over the
// document, finds rows by their label with rowNamed and compares the copied text. Expected texts
// of several lines are built with crlf, which puts a break between lines and none after the last.
std::u16string crlf(std::initializer_list<const char16_t*> lines) {
    std::u16string out;
    bool first = true;
    for (const char16_t* line : lines) {
        out += first ? u"" : u"\r\n";
        out += line;
        first = false;
    }
    return out;
}

// Finds a row by the label in column 0. The skip count goes down only on a matching label, so skip
// 1 gives the second match in outline order, at whatever depth it lies. Without a match the result
// is -1, for which copyNodeAs gives an empty text.
int32_t rowNamed(const TreeTableView& outline, std::u16string_view label, int skip = 0) {
    for (int32_t i = 0; i < outline.rowCount(); ++i) {
        if (outline.cellText(i, 0) == label && skip-- == 0) {
            return i;
        }
    }
    return -1;
}

TEST(CopyNodeTest, JsonDocument) {
    JsonDocument doc;
    ASSERT_TRUE(parseJsonText(doc, u"{\"k\":{\"a\":1},\"list\":[10,{\"x y\":\"a<b\"}],\"n\":null}",
                              false, 0));
    const TreeTableView outline(&doc, 0);
    const int32_t k = rowNamed(outline, u"k");
    // A member keeps its key and gets braces around it, since a key with its value alone is not a
    // JSON text.
    EXPECT_EQ(copyNodeAs(outline, k, 0),
              crlf({u"{", u"  \"k\": {", u"    \"a\": 1", u"  }", u"}"}));
    EXPECT_EQ(copyNodeAs(outline, k, 1), crlf({u"<k>", u"  <a>1</a>", u"</k>"}));
    EXPECT_EQ(copyNodeAs(outline, k, 2), u"$.k");
    // An array element has no key: JSON as it is, XML as an item, path with its position.
    const int32_t element = rowNamed(outline, u"[1]");
    EXPECT_EQ(copyNodeAs(outline, element, 0), crlf({u"{", u"  \"x y\": \"a<b\"", u"}"}));
    // The space in "x y" cannot stand in an XML name and becomes '_', and the '<' in the value is
    // escaped.
    EXPECT_EQ(copyNodeAs(outline, element, 1),
              crlf({u"<item>", u"  <x_y>a&lt;b</x_y>", u"</item>"}));
    EXPECT_EQ(copyNodeAs(outline, element, 2), u"$.list[1]");
    EXPECT_EQ(copyNodeAs(outline, rowNamed(outline, u"[0]"), 1), u"<item>10</item>");
    EXPECT_EQ(copyNodeAs(outline, 0, 2), u"$");
    EXPECT_EQ(copyNodeAs(outline, rowNamed(outline, u"n"), 1), u"<n/>");
    // Rows just outside either end and forms just outside 0 to 2 give an empty text.
    EXPECT_EQ(copyNodeAs(outline, -1, 0), u"");
    EXPECT_EQ(copyNodeAs(outline, outline.rowCount(), 0), u"");
    EXPECT_EQ(copyNodeAs(outline, 0, 3), u"");
    EXPECT_EQ(copyNodeAs(outline, 0, -1), u"");

    JsonDocument root;
    ASSERT_TRUE(parseJsonText(root, u"{\"a\":[1,2],\"b\":null,\"c\":{}}", false, 0));
    const TreeTableView rootOutline(&root, 0);
    // The top value has no key either but is named "root", not "item". Each array element becomes
    // an item inside <a>, and null and {} both end up as an empty tag.
    EXPECT_EQ(copyNodeAs(rootOutline, 0, 1),
              crlf({u"<root>", u"  <a>", u"    <item>1</item>", u"    <item>2</item>", u"  </a>",
                    u"  <b/>", u"  <c/>", u"</root>"}));
}

TEST(CopyNodeTest, JsonLinesRowsAreItems) {
    JsonDocument doc;
    ASSERT_TRUE(parseJsonText(doc, u"{\"a\":1}\n{\"a\":2}\n{\"a\":3}", true, 0));
    const TreeTableView outline(&doc, 0);
    // With the lines flag on, the three values act as elements of one array, so the third is
    // labelled "[2]".
    const int32_t third = rowNamed(outline, u"[2]");
    EXPECT_EQ(copyNodeAs(outline, third, 2), u"$[2]");
    EXPECT_EQ(copyNodeAs(outline, third, 1), crlf({u"<item>", u"  <a>3</a>", u"</item>"}));
}

TEST(CopyNodeTest, XmlDocument) {
    XmlDocument doc;
    ASSERT_TRUE(parseXmlText(doc, u"<!--top--><r><i/><i id='7'>t</i><j id=\"it's\"><!--c--></j>"
                                  u"<p id=\"7\">x<i>1</i><i>2</i></p><e/></r>"));
    const TreeTableView outline(&doc, 0);
    // The outline has four rows labelled "i". Skip 1 takes the second child of <r>, and its path
    // says [2] because only siblings count, not the two inside <p>.
    const int32_t secondI = rowNamed(outline, u"i", 1);
    EXPECT_EQ(copyNodeAs(outline, secondI, 2), u"/r/i[2]");
    EXPECT_EQ(copyNodeAs(outline, secondI, 1), u"<i id='7'>t</i>");
    // An element's attribute rows come directly below it. The assertion confirms this before the
    // row is used.
    const int32_t id = secondI + 1;
    ASSERT_EQ(outline.rowAt(id).kind, OutlineKind::Attribute);
    EXPECT_EQ(copyNodeAs(outline, id, 2), u"/r/i[2]/@id");
    EXPECT_EQ(copyNodeAs(outline, id, 1), u"id='7'");
    EXPECT_EQ(copyNodeAs(outline, id, 0), crlf({u"{", u"  \"@id\": \"7\"", u"}"}));
    const int32_t jId = rowNamed(outline, u"id", 1);
    // Each attribute keeps the quote it was loaded with: single for the 7, double here, where the
    // value holds an apostrophe.
    EXPECT_EQ(copyNodeAs(outline, jId, 1), u"id=\"it's\"");
    EXPECT_EQ(copyNodeAs(outline, rowNamed(outline, u"#TEXT"), 2), u"/r/i[2]/text()");
    // A comment takes its parent's path. For the one at the top that parent is the Document node,
    // for which xPath is empty and the copied path is "/".
    EXPECT_EQ(copyNodeAs(outline, rowNamed(outline, u"#COMMENT", 1), 2), u"/r/j");
    EXPECT_EQ(copyNodeAs(outline, rowNamed(outline, u"#COMMENT"), 2), u"/");
    EXPECT_EQ(copyNodeAs(outline, 0, 2), u"/");
    EXPECT_EQ(copyNodeAs(outline, 0, 1), doc.text);

    const int32_t p = rowNamed(outline, u"p");
    // Attributes get an "@" before the name, the text beside child elements goes under "#text",
    // and the two <i> elements share one key as an array. Values stay strings even when they look
    // like numbers.
    EXPECT_EQ(copyNodeAs(outline, p, 0),
              crlf({u"{", u"  \"p\": {", u"    \"@id\": \"7\",", u"    \"#text\": \"x\",",
                    u"    \"i\": [", u"      \"1\",", u"      \"2\"", u"    ]", u"  }", u"}"}));
    EXPECT_EQ(copyNodeAs(outline, rowNamed(outline, u"e"), 0),
              crlf({u"{", u"  \"e\": \"\"", u"}"}));
    EXPECT_EQ(copyNodeAs(outline, rowNamed(outline, u"#COMMENT"), 0),
              crlf({u"{", u"  \"#COMMENT\": \"top\"", u"}"}));

    // The markup is copied as loaded, also after an edit inside it; JSON shows the edit.
    std::u16string error;
    ASSERT_TRUE(setXmlValue(
        doc, editTargetForAttribute(doc, outline.rowAt(id).node, outline.rowAt(id).subIndex), u"8",
        &error));
    EXPECT_EQ(copyNodeAs(outline, secondI, 1), u"<i id='7'>t</i>");
    // An attribute is put together from its current value, so the edit shows here, still in the
    // loaded single quotes.
    EXPECT_EQ(copyNodeAs(outline, id, 1), u"id='8'");
}

} // namespace
} // namespace mv
