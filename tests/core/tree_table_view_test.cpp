// TreeTableView: construction and automatic expansion, labels, values, summaries, expansion
// commands, filters, search, edits and source ranges, over JSON and XML.
#include "table/tree_table_view.h"

#include "platform/platform.h"
#include "xml/xml_document.h"
#include "json/json_document.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mv {
namespace {

// Parses a text and hands over the document that a TreeTableView is then built on. The view works
// on that document through a plain pointer and edits it in place, so a test must keep the document
// alive for as long as the view. Most tests then compare dump() of the visible rows, which shows
// indentation, expansion state, label and value at once, after toggling, filtering, searching or
// editing. EXPECT is used because an ASSERT cannot leave a function that returns a value.
std::unique_ptr<JsonDocument> json(const std::string& text, bool jsonLines = false) {
    auto document = std::make_unique<JsonDocument>();
    EXPECT_TRUE(parseJsonText(*document, test::u16(text), jsonLines, 1)) << text;
    return document;
}

// A malformed text such as "<r><i>" also passes this check: the parser recovers and sets the
// document's malformed flag, which a test has to look at itself.
std::unique_ptr<XmlDocument> xml(const std::string& text) {
    auto document = std::make_unique<XmlDocument>();
    EXPECT_TRUE(parseXmlText(*document, test::u16(text))) << text;
    return document;
}

// Each row as "<indent>label=value", two spaces per level; "+"/"-" marks a collapsed/expanded
// expander.
std::vector<std::string> dump(const TreeTableView& outline) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < outline.rowCount(); ++i) {
        const OutlineRow row = outline.rowAt(i);
        // Two blanks for each level, so the depth of a row is compared along with its text. A row
        // without children gets no mark, which tells a leaf from a closed container.
        std::string line(2 * row.depth, ' ');
        if (row.hasChildren) {
            line += row.expanded ? "-" : "+";
        }
        line += test::u8(outline.cellText(i, 0)) + "=" + test::u8(outline.cellText(i, 1));
        lines.push_back(line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

// Gives the first visible row with this label, so repeated names find the topmost one. Hidden rows
// are not found. The -1 for no match is a row the view answers with empty text, so a misspelt
// label can pass where an empty text is expected.
int32_t rowNamed(const TreeTableView& outline, std::u16string_view label) {
    for (int32_t i = 0; i < outline.rowCount(); ++i) {
        if (outline.cellText(i, 0) == label) {
            return i;
        }
    }
    return -1;
}

TEST(CollapseBreaksTest, Cases) {
    // A run of tabs and line breaks becomes one blank, and ordinary blanks stay as they are:
    // "a\t\t\n b" keeps the blank after the run and ends up with two. A run at the start is
    // dropped while leading blanks are kept. At the end both are removed.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"a\r\nb", u"a b"},    {u"a\t\t\n b", u"a  b"},
        {u"\n\tlead", u"lead"}, {u"  lead", u"  lead"},
        {u"trail  ", u"trail"}, {u"trail\r\n", u"trail"},
        {u"x \n ", u"x"},       {u"", u""},
        {u"\n\n", u""},         {u"in  side", u"in  side"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(collapseBreaks(in), out) << test::u8(in);
    }
}

TEST(TreeTableViewTest, XmlOpensWithDocumentAndRootElement) {
    // The XML declaration gets no row, but the comment before the root element does.
    auto doc = xml("<?xml version=\"1.0\"?><!--c--><r a=\"1\"><i><j>t</j></i><k>v</k></r>");
    const TreeTableView outline(doc.get(), 0 + 1);
    // The limit of 1 stops the automatic expansion at once: what shows is the construction.
    EXPECT_EQ(dump(outline),
              (Lines{"-#document=", "  #COMMENT=c", "  -r=", "    a=1", "    +i=", "    k=v"}));
    EXPECT_TRUE(outline.isCommentRow(1));
    EXPECT_FALSE(outline.isCommentRow(2));
    EXPECT_EQ(outline.rowAt(0).kind, OutlineKind::Document);
    EXPECT_EQ(outline.rowAt(3).kind, OutlineKind::Attribute);
    // For an attribute this is its position within the element, and an element row has -1. In a
    // JSON array it is the index of the element.
    EXPECT_EQ(outline.rowAt(3).subIndex, 0);
    EXPECT_EQ(outline.rowAt(4).subIndex, -1);
    // Tells whether a row is the last of its siblings, not the last one shown: the comment has the
    // root element after it, while "r" and "k" end their levels.
    EXPECT_TRUE(outline.rowAt(0).isLast);
    EXPECT_FALSE(outline.rowAt(1).isLast);
    EXPECT_TRUE(outline.rowAt(2).isLast);
    EXPECT_TRUE(outline.rowAt(5).isLast);

    auto broken = xml("<r><i>");
    // Parsing succeeded with recovery, and the label of the root row is what shows the user that
    // something was broken.
    ASSERT_TRUE(broken->malformed);
    EXPECT_EQ(TreeTableView(broken.get(), 120).cellText(0, 0), u"<<malformed>>");
}

TEST(TreeTableViewTest, JsonArrayOfObjectsOpensElementsAtConstruction) {
    std::string text = "[";
    for (int i = 0; i < 1000; ++i) {
        text += i ? "," : "";
        text += "{\"a\":1,\"b\":{\"x\":1},\"c\":3,\"d\":4,\"e\":5}";
    }
    text += "]";
    auto doc = json(text);
    const TreeTableView outline(doc.get(), 120);
    // The root and, for each of the 1000 objects, its own row and five members: 1 + 1000 * 6.
    // Construction opens the elements even though this exceeds the limit of 120 by far. The
    // automatic expansion then adds nothing, or the rows inside "b" would be counted too.
    EXPECT_EQ(outline.rowCount(), 6001);
    EXPECT_EQ(outline.cellText(0, 0), u"<<root>>");
    EXPECT_EQ(outline.cellText(1, 0), u"[0]");
    // The first object takes rows 1 to 6, so the second starts at row 7.
    EXPECT_EQ(outline.cellText(7, 0), u"[1]");
    EXPECT_EQ(outline.rowAt(7).subIndex, 1);
    EXPECT_FALSE(outline.rowAt(3).expanded); // "b" stays closed
    EXPECT_TRUE(outline.rowAt(3).hasChildren);
}

TEST(TreeTableViewTest, AutoExpandOpensLevelByLevel) {
    // Small: everything opens.
    auto small = json("{\"a\":{\"b\":{\"c\":1}},\"d\":[1,[2]],\"e\":3}");
    EXPECT_EQ(TreeTableView(small.get(), 120).rowCount(), 9);

    // A chain deeper than eight passes: construction shows 3 rows, each pass one more.
    std::string chain;
    for (int i = 0; i < 15; ++i) {
        chain += "{\"k\":";
    }
    chain += "1" + std::string(15, '}');
    auto deep = json(chain);
    // Three rows from construction and one from each of the eight passes. A limit of zero or less
    // removes both bounds, which shows all 16 rows: the root and 15 nested members.
    EXPECT_EQ(TreeTableView(deep.get(), 120).rowCount(), 11);
    EXPECT_EQ(TreeTableView(deep.get(), 0).rowCount(), 16);
    EXPECT_EQ(TreeTableView(deep.get(), -5).rowCount(), 16);

    // A level that would make more than four times the limit is taken back.
    std::string wide = "{\"a\":{\"b\":[";
    for (int i = 0; i < 100; ++i) {
        wide += i ? ",0" : "0";
    }
    wide += "]}}";
    auto wideDoc = json(wide);
    // Opening "b" would lead to 103 rows. With a limit of 5 that is above 4 * 5 = 20, so the level
    // is closed again. With 30 it is below 120 and stays, although it exceeds the limit itself.
    EXPECT_EQ(TreeTableView(wideDoc.get(), 5).rowCount(), 3);
    EXPECT_EQ(TreeTableView(wideDoc.get(), 30).rowCount(), 103);
}

TEST(TreeTableViewTest, JsonLabelsValuesAndSummaries) {
    auto doc = json("{\"s\":\"a\\nb  \",\"n\":1.50,\"t\":true,\"z\":null,\"e\":[],\"o\":{},"
                    "\"one\":[7],\"five\":[1,2,3,4,5]}");
    const TreeTableView outline(doc.get(), 0);
    // The string loses its line break and trailing blanks for display, and the number keeps the
    // spelling of the source, 1.50. The empty containers have no expander.
    EXPECT_EQ(dump(outline), (Lines{"-<<root>>=", "  s=a b", "  n=1.50", "  t=true", "  z=null",
                                    "  e=", "  o=", "  -one=", "    [0]=7", "  -five=", "    [0]=1",
                                    "    [1]=2", "    [2]=3", "    [3]=4", "    [4]=5"}));
    // Containers report their number of children, with a singular form for one and a pair of
    // brackets for none. Plain values have no summary.
    const std::pair<const char16_t*, const char16_t*> summaries[] = {
        {u"<<root>>", u"8 items"}, {u"e", u"[ ]"},        {u"o", u"{ }"},
        {u"one", u"1 item"},       {u"five", u"5 items"}, {u"s", u""},
    };
    for (const auto& [label, summary] : summaries) {
        EXPECT_EQ(outline.rowSummary(rowNamed(outline, label)), summary) << test::u8(label);
    }
    EXPECT_EQ(outline.rowAt(rowNamed(outline, u"e")).hasChildren, 0);
    const OutlineKind kinds[] = {OutlineKind::Object,  OutlineKind::String, OutlineKind::Number,
                                 OutlineKind::Boolean, OutlineKind::Null,   OutlineKind::Array};
    // The first six rows happen to cover one kind each, in the order of the dump above.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(outline.rowAt(i).kind, kinds[i]) << i;
    }
}

TEST(TreeTableViewTest, JsonLinesAndMalformedRoots) {
    // In lines mode each line becomes an element of a common root and is labelled with its index
    // like an array element.
    auto lines = json("{\"a\":1}\n{\"b\":2}\n", true);
    const TreeTableView outline(lines.get(), 120);
    EXPECT_EQ(dump(outline), (Lines{"-<<root>>=", "  -[0]=", "    a=1", "  -[1]=", "    b=2"}));
    auto recovered = std::make_unique<JsonDocument>();
    // Two values in a row without lines mode are recovered from, so the call succeeds and only the
    // flag and the root label report the problem.
    ASSERT_TRUE(parseJsonText(*recovered, u"{\"a\":1} {\"b\":2}", false, 1));
    ASSERT_TRUE(recovered->malformed);
    EXPECT_EQ(TreeTableView(recovered.get(), 120).cellText(0, 0), u"<<malformed>>");
}

TEST(TreeTableViewTest, XmlValuesAndSummaries) {
    auto doc = xml("<r><a id=\"7\" name=\"x\"/><b ID=\"7\"/><c Key=\"k\" other=\"o\"/>"
                   "<d>line\r\none</d><e>mixed<f/></e><g><![CDATA[cd]]><?pi data?></g></r>");
    const TreeTableView outline(doc.get(), 0);
    // The summary comes from an identifying attribute, whose name is matched without case. "name"
    // is preferred to "id" even though "id" stands first in the element.
    EXPECT_EQ(outline.rowSummary(rowNamed(outline, u"a")), u"x");
    EXPECT_EQ(outline.rowSummary(rowNamed(outline, u"b")), u"7");
    EXPECT_EQ(outline.rowSummary(rowNamed(outline, u"c")), u"k");
    EXPECT_EQ(outline.rowSummary(rowNamed(outline, u"d")), u"");
    EXPECT_EQ(outline.rowSummary(rowNamed(outline, u"id")), u""); // an attribute row
    EXPECT_EQ(outline.cellText(rowNamed(outline, u"d"), 1), u"line one");
    EXPECT_FALSE(outline.rowAt(rowNamed(outline, u"d")).hasChildren); // text only: a leaf
    // Text beside a child element gets a row of its own, so the value of "e" stays empty. Only an
    // element that holds nothing but text shows it as its own value.
    EXPECT_EQ(outline.cellText(rowNamed(outline, u"e"), 1), u"");
    EXPECT_EQ(outline.cellText(rowNamed(outline, u"#TEXT"), 1), u"mixed");
    EXPECT_EQ(outline.cellText(rowNamed(outline, u"#CDATA"), 1), u"cd");
    // A processing instruction is labelled with its target, and the value is the rest.
    EXPECT_EQ(outline.cellText(rowNamed(outline, u"pi"), 1), u"data");
    EXPECT_EQ(outline.rowAt(rowNamed(outline, u"pi")).kind, OutlineKind::ProcessingInstruction);
    EXPECT_EQ(outline.rowAt(rowNamed(outline, u"#CDATA")).kind, OutlineKind::Cdata);
}

TEST(TreeTableViewTest, ToggleCollapseExpandSubtree) {
    auto doc = json("{\"a\":{\"b\":{\"c\":{\"d\":1}}},\"x\":{\"y\":2}}");
    TreeTableView outline(doc.get(), 1);
    // The limit of 1 keeps the automatic expansion from opening anything, so the test starts from
    // the rows of the construction alone.
    ASSERT_EQ(dump(outline), (Lines{"-<<root>>=", "  -a=", "    +b=", "  -x=", "    y=2"}));
    EXPECT_TRUE(outline.toggleRow(1));
    EXPECT_EQ(dump(outline), (Lines{"-<<root>>=", "  +a=", "  -x=", "    y=2"}));
    EXPECT_FALSE(outline.toggleRow(3)); // a leaf
    EXPECT_FALSE(outline.toggleRow(-1));
    // Opens the row and everything below it, and leaves its siblings as they are. The result says
    // whether any row was opened, so a second call returns false.
    EXPECT_TRUE(outline.expandSubtree(1));
    EXPECT_EQ(dump(outline), (Lines{"-<<root>>=", "  -a=", "    -b=", "      -c=", "        d=1",
                                    "  -x=", "    y=2"}));
    EXPECT_FALSE(outline.expandSubtree(1)); // nothing left to open
    // The root stays open, so its direct children remain visible. It can still be closed by
    // toggling it, as the end of the test does.
    outline.collapseAll();
    EXPECT_EQ(dump(outline), (Lines{"-<<root>>=", "  +a=", "  +x="}));
    outline.expandAll();
    EXPECT_EQ(outline.rowCount(), 7);
    EXPECT_TRUE(outline.toggleRow(0));
    EXPECT_EQ(dump(outline), (Lines{"+<<root>>="}));
}

TEST(TreeTableViewTest, RevealAndNearestAncestor) {
    auto doc = xml("<r><a><b x=\"1\"><c>t</c></b></a><z/></r>");
    TreeTableView outline(doc.get(), 1);
    outline.collapseAll();
    ASSERT_EQ(dump(outline), (Lines{"-#document=", "  +r="}));
    int32_t c = -1, b = -1;
    // The node numbers are looked up by name, so the test does not depend on how the parser
    // numbers nodes.
    for (size_t i = 0; i < doc->nodes.size(); ++i) {
        if (rawName(*doc, static_cast<int32_t>(i)) == u"c")
            c = static_cast<int32_t>(i);
        if (rawName(*doc, static_cast<int32_t>(i)) == u"b")
            b = static_cast<int32_t>(i);
    }
    EXPECT_EQ(outline.rowOfNodeOrAncestor(c), 1); // r is the nearest shown ancestor
    // Opens each closed ancestor and returns the row where the node now is. The -1 asks for the
    // node itself and not for one of its attributes.
    const int32_t row = outline.revealNode(c, -1);
    EXPECT_EQ(outline.cellText(row, 0), u"c");
    EXPECT_EQ(outline.rowOfNodeOrAncestor(c), row);
    // An attribute is named by its index in the document, as firstAttribute gives it. Its element
    // has to be opened as well, since attribute rows sit below the element.
    const int32_t attributeRow = outline.revealNode(b, doc->nodes[b].firstAttribute);
    EXPECT_EQ(outline.rowAt(attributeRow).kind, OutlineKind::Attribute);
    EXPECT_EQ(outline.cellText(attributeRow, 0), u"x");
    EXPECT_EQ(outline.cellText(outline.revealNode(b, -1), 0), u"b");
    // A node that does not exist gives no row here, whereas rowOfNodeOrAncestor falls back to the
    // first row.
    EXPECT_EQ(outline.revealNode(-1, -1), -1);
    EXPECT_EQ(outline.revealNode(100000, -1), -1);
    EXPECT_EQ(outline.rowOfNodeOrAncestor(-1), 0);
}

TEST(TreeTableViewTest, NameAndValueFilters) {
    auto doc =
        json("{\"shop\":{\"items\":[{\"name\":\"a\",\"price\":5},{\"name\":\"b\",\"cost\":7}],"
             "\"unitPrice\":3},\"other\":{\"x\":1}}");
    TreeTableView outline(doc.get(), 1);
    // Closes one more row, so that the state saved next has closed and open rows to compare at the
    // end.
    outline.toggleRow(rowNamed(outline, u"other"));
    const Lines before = dump(outline);

    // The name filter finds parts of a name and ignores case here, so "unitPrice" matches too.
    // Ancestors of a match stay visible, and "items" shows open although its own flag is closed.
    // "[1]" has no matching member and disappears.
    outline.setOutlineFilter(0, u"price", false);
    EXPECT_EQ(dump(outline), (Lines{"-<<root>>=", "  -shop=", "    -items=", "      -[0]=",
                                    "        price=5", "    unitPrice=3"}));
    // Toggling while filtered only clears the flag; nothing visible changes.
    outline.toggleRow(1);
    EXPECT_EQ(outline.rowCount(), 6);
    outline.toggleRow(1); // a row that shows expanded asks to collapse: no change in the flag

    // Both filters must hold for the same row: "unitPrice" fits by name, but its 3 is not above 4.
    outline.setOutlineFilter(1, u">4", false);
    EXPECT_EQ(dump(outline),
              (Lines{"-<<root>>=", "  -shop=", "    -items=", "      -[0]=", "        price=5"}));
    // Alone, '>4' keeps 5 and 7 and, compared as text, the names a and b.
    outline.setOutlineFilter(0, u"", false);
    EXPECT_EQ(dump(outline),
              (Lines{"-<<root>>=", "  -shop=", "    -items=", "      -[0]=", "        name=a",
                     "        price=5", "      -[1]=", "        name=b", "        cost=7"}));
    // With both filters empty the view goes back to the expansion flags, which filtering did not
    // touch apart from the toggle above.
    outline.setOutlineFilter(1, u"", false);
    EXPECT_FALSE(outline.isFiltering());
    outline.toggleRow(1); // restore the shop flag cleared above
    EXPECT_EQ(dump(outline), before);

    // The last argument makes case count. With no match at all even the root row disappears.
    outline.setOutlineFilter(0, u"PRICE", true);
    EXPECT_EQ(outline.rowCount(), 0);
    outline.setOutlineFilter(0, u"[1]", false); // array elements are named as their rows show
    EXPECT_EQ(dump(outline), (Lines{"-<<root>>=", "  -shop=", "    -items=", "      [1]="}));
    // Only columns 0 and 1 have a filter. Any other column is ignored and leaves the current
    // filters alone.
    outline.setOutlineFilter(5, u"ignored", false);
    EXPECT_EQ(outline.nameFilter(), u"[1]");
}

TEST(TreeTableViewTest, XmlFilterThroughAttributes) {
    auto doc = xml("<r><a id=\"1\" k=\"target\" z=\"2\"><t>x</t></a><target q=\"1\" w=\"2\"/>"
                   "<b>no</b></r>");
    TreeTableView outline(doc.get(), 0);
    outline.setOutlineFilter(1, u"target", false);
    // a matches only through k: only that attribute row shows under it.
    EXPECT_EQ(dump(outline), (Lines{"-#document=", "  -r=", "    -a=", "      k=target"}));
    // Cleared first because the filters of the two columns combine, and the name filter is to be
    // seen on its own.
    outline.setOutlineFilter(1, u"", false);
    outline.setOutlineFilter(0, u"target", false);
    // The element matches itself: all its attribute rows show.
    EXPECT_EQ(dump(outline),
              (Lines{"-#document=", "  -r=", "    -target=", "      q=1", "      w=2"}));
    outline.setOutlineFilter(0, u"=b", false);
    // An element holding only text is a leaf, filtered or not.
    EXPECT_EQ(dump(outline), (Lines{"-#document=", "  -r=", "    b=no"}));
}

TEST(TreeTableViewTest, ExpandMatches) {
    auto doc = xml("<r><a><b note=\"Needle\"/></a><c><d>hay</d><e><f>NEEDLE</f></e></c></r>");
    TreeTableView outline(doc.get(), 1);
    outline.collapseAll();
    // Finds values without regard to case, in attributes as well as in text. For the attribute
    // match "b" itself is opened, because the matching row lies below it. "hay" shows only because
    // its parent had to open.
    EXPECT_TRUE(outline.expandMatches(u"needle"));
    EXPECT_EQ(dump(outline),
              (Lines{"-#document=", "  -r=", "    -a=", "      -b=", "        note=Needle",
                     "    -c=", "      d=hay", "      -e=", "        f=NEEDLE"}));
    // The result means that something was opened, not that something was found: the matches are
    // still there, but already visible.
    EXPECT_FALSE(outline.expandMatches(u"needle"));
    EXPECT_FALSE(outline.expandMatches(u"absent"));
}

// A document large enough to be tested on several threads: matches in every slice are found,
// and ancestors are kept or opened as on a small one.
TEST(TreeTableViewTest, FiltersAndSearchesOverALargeDocument) {
    const int count = 50000;
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        text += (i > 0 ? "," : "") + std::string("{\"n\":\"item ") + std::to_string(i) +
                "\",\"p\":" + std::to_string(i) + "}";
    }
    auto doc = json(text + "]");
    // Makes sure the document is over the threshold for several threads; below it the rest would
    // pass without testing them.
    ASSERT_GT(doc->nodes.size(), TreeTableView::ParallelNodes);
    TreeTableView outline(doc.get(), 1);

    outline.setOutlineFilter(0, u"p", false);
    // The root, and for each object its own row and its "p" member; the "n" members are filtered
    // out.
    EXPECT_EQ(outline.rowCount(), 1 + 2 * count);
    outline.setOutlineFilter(0, u"", false);
    // The first, a middle and the last element, so that matches lost at either end of the divided
    // range would be noticed.
    for (const int i : {0, count / 2, count - 1}) {
        const std::u16string wanted = u"=item " + mv::platform::fromUtf8(std::to_string(i));
        outline.setOutlineFilter(1, wanted, false);
        const std::string label = "[" + std::to_string(i) + "]";
        EXPECT_EQ(dump(outline),
                  (Lines{"-<<root>>=", "  -" + label + "=", "    n=item " + std::to_string(i)}));
    }
    outline.setOutlineFilter(1, u"", false);

    outline.collapseAll();
    const int32_t collapsed = outline.rowCount();
    // "item 3" is in 3, 30-39, 300-399, 3000-3999 and 30000-39999: each opens its object.
    EXPECT_TRUE(outline.expandMatches(u"ITEM 3"));
    // 1 + 10 + 100 + 1000 + 10000 = 11111 objects open, and each adds both of its members, not
    // just the matching one.
    EXPECT_EQ(outline.rowCount() - collapsed, 2 * 11111);
}

TEST(TreeTableViewTest, EditsAndSourceRanges) {
    auto doc = json("{\"n\":1,\"o\":{\"s\":\"x\"}}");
    TreeTableView outline(doc.get(), 120);
    std::u16string error;
    // Only the value column of a plain value can be edited, not its name and not a container.
    EXPECT_TRUE(outline.isEditable(1, 1));
    EXPECT_FALSE(outline.isEditable(1, 0));
    EXPECT_FALSE(outline.isEditable(2, 1)); // an object
    // A rejected value fills in the error text and changes nothing.
    EXPECT_FALSE(outline.setRowValue(1, u"abc", error));
    EXPECT_EQ(error, u"INVALID NUMBER");
    EXPECT_TRUE(outline.setRowValue(1, u"2", error));
    EXPECT_EQ(outline.cellText(1, 1), u"2");
    EXPECT_TRUE(doc->modified);
    uint32_t start = 0, end = 0;
    // The range of a member covers its name and its value, and the end is exclusive.
    ASSERT_TRUE(outline.rowSourceRange(3, start, end));
    EXPECT_EQ(doc->text.substr(start, end - start), u"\"s\":\"x\"");
    ASSERT_TRUE(outline.rowSourceRange(0, start, end));
    // The ranges refer to the text as loaded. The edit above changes the value a row shows but not
    // this text, so the offsets keep fitting.
    EXPECT_EQ(end - start, doc->text.size());
    EXPECT_FALSE(outline.rowSourceRange(4, start, end));

    auto x = xml("<r a='1'><t>v</t><u>w<v/></u><!--c--></r>");
    TreeTableView xo(x.get(), 120);
    ASSERT_EQ(dump(xo), (Lines{"-#document=", "  -r=", "    a=1", "    t=v",
                               "    -u=", "      #TEXT=w", "      v=", "    #COMMENT=c"}));
    EXPECT_TRUE(xo.isEditable(2, 1));
    EXPECT_TRUE(xo.isEditable(3, 1));
    // "u" holds text and an element, so its text is edited in the row below it. The empty element
    // "v" cannot be edited either.
    EXPECT_FALSE(xo.isEditable(4, 1));
    EXPECT_FALSE(xo.isEditable(6, 1));
    EXPECT_TRUE(xo.isEditable(7, 1));
    EXPECT_FALSE(xo.isEditable(0, 1));
    EXPECT_TRUE(xo.setRowValue(2, u"it's", error));
    EXPECT_TRUE(xo.setRowValue(3, u"new", error));
    // XML forbids two hyphens in a row inside a comment, so such a text could not be written out
    // as a valid document.
    EXPECT_FALSE(xo.setRowValue(7, u"a--b", error));
    EXPECT_EQ(error, u"COMMENT CANNOT CONTAIN --");
    EXPECT_FALSE(xo.setRowValue(4, u"x", error));
    EXPECT_EQ(dump(xo)[2], "    a=it's");
    EXPECT_EQ(dump(xo)[3], "    t=new");
    ASSERT_TRUE(xo.rowSourceRange(2, start, end));
    // The row already shows the new value, while its range still gives the source as it was
    // loaded.
    EXPECT_EQ(x->text.substr(start, end - start), u"a='1'");
    ASSERT_TRUE(xo.rowSourceRange(3, start, end));
    EXPECT_EQ(x->text.substr(start, end - start), u"<t>v</t>");
}

TEST(TreeTableViewTest, OutOfRangeAnswers) {
    auto doc = json("[1]");
    const TreeTableView outline(doc.get(), 120);
    // One value below and one above the valid range, for the row and for the column.
    for (const auto& [row, column] : std::vector<std::pair<int32_t, int32_t>>{
             {-1, 0}, {0, -1}, {0, 2}, {outline.rowCount(), 0}}) {
        EXPECT_EQ(outline.cellText(row, column), u"");
        EXPECT_FALSE(outline.isEditable(row, column));
        EXPECT_FALSE(outline.isCommentRow(row));
    }
    EXPECT_EQ(outline.columnCount(), 2);
    // An invalid row yields an empty row whose node is 0, which is also the number of the root.
    // Callers have to ask isValidRow to tell the two apart.
    EXPECT_EQ(outline.rowAt(5).node, 0);
    EXPECT_EQ(outline.rowAt(5).subIndex, 0);
    EXPECT_FALSE(outline.isValidRow(5));
    EXPECT_EQ(outline.rowSummary(5), u"");

    // A document that was never parsed has no nodes, so there is not even a root row to fall back
    // to.
    JsonDocument empty;
    const TreeTableView none(&empty, 120);
    EXPECT_EQ(none.rowCount(), 0);
    EXPECT_EQ(none.rowOfNodeOrAncestor(0), -1);
}

TEST(TreeTableViewTest, RowCapAndDeepDocuments) {
    // 2,000,001 visible rows after expand all: exactly MaxOutlineRows with capped set.
    std::string text;
    text.reserve(4100000);
    text += "[0";
    for (int i = 1; i < 2000000; ++i) {
        text += ",0";
    }
    text += "]";
    auto big = json(text);
    TreeTableView outline(big.get(), 120);
    // Two million elements and the root are one row more than the view will hold.
    EXPECT_EQ(outline.rowCount(), MaxOutlineRows);
    EXPECT_TRUE(outline.capped());
    // Closing the root rebuilds the rows, and the flag is cleared with them: it describes the
    // current rows, not the document.
    EXPECT_TRUE(outline.toggleRow(0));
    EXPECT_EQ(outline.rowCount(), 1);
    EXPECT_FALSE(outline.capped());
    outline.expandAll();
    EXPECT_EQ(outline.rowCount(), MaxOutlineRows);
    EXPECT_TRUE(outline.capped());

    // Nesting far beyond any recursion budget: every operation is iterative.
    const int depth = 100000;
    std::string nested;
    for (int i = 0; i < depth; ++i) {
        nested += "<e>";
    }
    nested += "x";
    for (int i = 0; i < depth; ++i) {
        nested += "</e>";
    }
    auto deep = xml(nested);
    TreeTableView deepOutline(deep.get(), 0);
    // The document row and 100000 elements. The innermost element shows its text as its own value,
    // so no text row is added.
    EXPECT_EQ(deepOutline.rowCount(), depth + 1);
    // The real depth of 100000 does not fit in 16 bits; wrapping around would give 34464 and draw
    // the row far too shallow.
    EXPECT_EQ(deepOutline.rowAt(depth).depth, 0xFFFF); // saturated, never wrapped
    deepOutline.collapseAll();
    EXPECT_TRUE(deepOutline.expandSubtree(0));
    EXPECT_EQ(deepOutline.rowCount(), depth + 1);
    // The only match is the innermost element, and all its ancestors have to be kept to reach it.
    deepOutline.setOutlineFilter(1, u"x", false);
    EXPECT_EQ(deepOutline.rowCount(), depth + 1);
    // Node numbers and rows agree here because node 0 is the document and each element has just
    // one element below it. The filter is still set, so revealing works on the filtered rows.
    EXPECT_EQ(deepOutline.revealNode(depth, -1), depth);
}

} // namespace
} // namespace mv
