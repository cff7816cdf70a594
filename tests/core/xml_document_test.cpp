// Tests of the XML scanner, its node and attribute tables and the value accessors.
#include "xml/xml_document.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mv {
namespace {

using test::u16;
using test::u8;

// A compact picture of a tree: elements as name(attributes)[children], other nodes as
// kind:content, siblings separated by blanks.
std::string describe(const XmlDocument& doc, int32_t node) {
    // Indexing is unchecked, so the caller must pass the index of an existing node. Children are
    // described by recursion, so this suits the small trees of the tables here and not the
    // million-level text further down.
    const XmlNode& n = doc.nodes[static_cast<size_t>(node)];
    std::string out;
    switch (n.kind) {
    case XmlKind::Document:
        out = "#doc";
        break;
    case XmlKind::Element: {
        out = u8(rawName(doc, node));
        if (n.attributeCount > 0) {
            out += "(";
            for (uint32_t k = 0; k < n.attributeCount; ++k) {
                // An element's attributes lie side by side in the table, so the k-th one is
                // firstAttribute + k. firstAttribute is used only once attributeCount is known to
                // be above zero.
                const int32_t a = n.firstAttribute + static_cast<int32_t>(k);
                const char quote = static_cast<char>(doc.attributes[static_cast<size_t>(a)].quote);
                // The value range excludes the quotes, so the stored quote unit is put back on
                // both sides: b='1' and c="2" keep their own kind. The text is cut straight from
                // the source, with entities undecoded.
                out += (k > 0 ? "," : "") + u8(attributeName(doc, a)) + "=" + quote +
                       u8(doc.text.substr(doc.attributes[static_cast<size_t>(a)].valueStart,
                                          doc.attributes[static_cast<size_t>(a)].valueLength)) +
                       quote;
            }
            out += ")";
        }
        break;
    }
    case XmlKind::Text:
        out = "T:";
        break;
    case XmlKind::Comment:
        out = "C:";
        break;
    case XmlKind::Cdata:
        out = "D:";
        break;
    case XmlKind::ProcessingInstruction:
        out = "P:" + u8(rawName(doc, node)) + ":";
        break;
    case XmlKind::Doctype:
        out = "DOCTYPE";
        break;
    }
    // Content is printed as written, so the text &e; stays &e; in the picture. A DOCTYPE shows
    // only its keyword, which means these cases do not check its content range.
    if (n.kind != XmlKind::Document && n.kind != XmlKind::Element && n.kind != XmlKind::Doctype) {
        out += u8(doc.text.substr(n.contentStart, n.contentLength));
    }
    // A negative firstChild means no children. The brackets are then left out, so an element whose
    // blank text was dropped reads the same as an empty one.
    if (n.firstChild >= 0) {
        out += "[";
        for (int32_t c = n.firstChild; c >= 0; c = doc.nodes[static_cast<size_t>(c)].nextSibling) {
            out += describe(doc, c);
            if (doc.nodes[static_cast<size_t>(c)].nextSibling >= 0) {
                out += " ";
            }
        }
        out += "]";
    }
    return out;
}

// The structural promises every parsed document keeps, whatever the input.
void expectConsistent(const XmlDocument& doc) {
    const uint32_t length = static_cast<uint32_t>(doc.text.size());
    // The lines below index nodes[0], so an empty table has to stop here. ASSERT returns from this
    // helper only; the calling test goes on.
    ASSERT_FALSE(doc.nodes.empty());
    EXPECT_EQ(doc.nodes[0].kind, XmlKind::Document);
    // The document node reaches the end of the text even when the scan found the text malformed.
    EXPECT_EQ(doc.nodes[0].sourceEnd, length);
    EXPECT_EQ(doc.nodes[0].parent, -1);
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        const XmlNode& n = doc.nodes[i];
        EXPECT_LE(n.sourceStart, n.sourceEnd);
        EXPECT_LE(n.sourceEnd, length);
        EXPECT_LE(n.nameStart + n.nameLength, length);
        EXPECT_LE(n.contentStart + n.contentLength, length);
        if (i > 0) {
            EXPECT_GE(n.parent, 0);
            // A parent is stored before its children. Following parent links therefore lowers the
            // index at each step and must end at node 0, so the links cannot form a cycle.
            EXPECT_LT(n.parent, static_cast<int32_t>(i));
        }
        uint32_t count = 0;
        // Walks the sibling list of direct children. Each must point back to node i and their
        // number must match childCount, which ties together three records of the same relation.
        for (int32_t c = n.firstChild; c >= 0; c = doc.nodes[static_cast<size_t>(c)].nextSibling) {
            EXPECT_EQ(doc.nodes[static_cast<size_t>(c)].parent, static_cast<int32_t>(i));
            ++count;
        }
        EXPECT_EQ(count, n.childCount);
        // A negative firstAttribute stands for no attributes and has no range to check.
        if (n.firstAttribute >= 0) {
            EXPECT_LE(n.firstAttribute + n.attributeCount, doc.attributes.size());
        }
    }
    for (const XmlAttribute& a : doc.attributes) {
        EXPECT_LE(a.nameStart + a.nameLength, length);
        EXPECT_LE(a.valueStart + a.valueLength, length);
    }
}

// xml is UTF-8 that the test widens with u16, tree is the picture expected from describe, and
// malformed is the flag expected beside it. The flag is separate because a malformed text still
// yields a tree.
struct TreeCase {
    const char* xml;
    const char* tree;
    bool malformed;
};

TEST(XmlScanner, BuildsTheTreesOfTheseTexts) {
    // Text made only of blanks yields no node, while " x " keeps its blanks. The XML declaration
    // is dropped in either case of its letters, but xml-stylesheet is an ordinary processing
    // instruction. An attribute without a quoted value is skipped: of b='1' c="2" d e=f only b and
    // c remain. In `<r/><!-->` the body starts right after the two dashes and never ends, so its
    // content is ">".
    const TreeCase cases[] = {
        {"<a/>", "#doc[a]", false},
        {"<a>x</a>", "#doc[a[T:x]]", false},
        {"<a>  </a>", "#doc[a]", false},
        {"<a>\t\r\n </a>", "#doc[a]", false},
        {"<a> x </a>", "#doc[a[T: x ]]", false},
        {"<a><b></a>", "#doc[a[b]]", false},
        {"<a></b></a>", "#doc[a]", true},
        {"<a>", "#doc[a]", true},
        {"<a></A>", "#doc[a]", true},
        {"<a><b><c></b>t</a>", "#doc[a[b[c] T:t]]", false},
        {"<a></ a ></a>", "#doc[a]", true},
        {"<x:a xmlns:x=\"u\"/>", "#doc[x:a(xmlns:x=\"u\")]", false},
        {"<?xml version=\"1.0\"?><r/>", "#doc[r]", false},
        {"<?XML version=\"1.0\"?><r/>", "#doc[r]", false},
        {"<?xml-stylesheet href=\"s\"?><r/>", "#doc[P:xml-stylesheet:href=\"s\" r]", false},
        {"<?pi?><r/>", "#doc[P:pi: r]", false},
        {"<r><?pi   a b ?></r>", "#doc[r[P:pi:a b ]]", false},
        {"<!DOCTYPE r [<!ENTITY e \"x>\">]><r>&e;</r>", "#doc[DOCTYPE r[T:&e;]]", false},
        {"<!ELEMENT r ANY><r/>", "#doc[r]", false},
        // Quotes inside comments and PIs of the internal subset do not open a literal.
        {"<!DOCTYPE r [<!-- doesn't --><?p it's?><!ENTITY e '>'>]><r/>", "#doc[DOCTYPE r]", false},
        {"<!DOCTYPE r [<!-- x ]> --> ]><r/>", "#doc[DOCTYPE r]", false},
        {"<r/><!DOCTYPE r [<!-- open", "#doc[r DOCTYPE]", false},
        {"<a b='1' c=\"2\" d e=f/>", "#doc[a(b='1',c=\"2\")]", false},
        {"<a b = '1'/>", "#doc[a(b='1')]", false},
        // Names end only at blanks, '/', '=', '>' (and attribute names at quotes): control
        // units, units whose low byte is '>' and names longer than a step are name units.
        {"<a\x01z b\x7f\x02='1'/>", "#doc[a\x01z(b\x7f\x02='1')]", false},
        {"<\xe8\x80\x80\xc3\xa9 \xe9\xbe\x8d=\"v\"/>",
         "#doc[\xe8\x80\x80\xc3\xa9(\xe9\xbe\x8d=\"v\")]", false},
        {"<a\xef\xbc\x9e\xc4\xbe\xc4\xbd\xc4\xafz/>",
         "#doc[a\xef\xbc\x9e\xc4\xbe\xc4\xbd\xc4\xafz]", false},
        {"<abcdefghijklmnopqrstuvwxyz0123 "
         "a-name-longer-than-sixteen='1'>t</abcdefghijklmnopqrstuvwxyz0123>",
         "#doc[abcdefghijklmnopqrstuvwxyz0123(a-name-longer-than-sixteen='1')[T:t]]", false},
        {"<abcdefghijklmnop\x1fq "
         "r\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14=\"1\"/>",
         "#doc[abcdefghijklmnop\x1fq("
         "r\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14=\"1\")]",
         false},
        {"<a b='x>y' c=\"'\">t</a>", "#doc[a(b='x>y',c=\"'\")[T:t]]", false},
        {"<a =b x='1'/>", "#doc[a(x='1')]", false},
        {"<a>1<!--c-->2</a>", "#doc[a[T:1 C:c T:2]]", false},
        {"<a><![CDATA[<&>]]></a>", "#doc[a[D:<&>]]", false},
        {"<!--c--><r/>tail<?p d?><!--e-->", "#doc[C:c r T:tail P:p:d C:e]", false},
        {"<r/><s/>", "#doc[r s]", false},
        {"</x><r/>", "#doc[r]", true},
        {"<a b=\"1\"/ >", "#doc[a(b=\"1\")]", false},
        {"<a/ b>", "#doc[a]", true},
        // Unterminated constructs run to the end of the text, the body with them.
        {"<r/><!-- abc", "#doc[r C: abc]", false},
        {"<r/><![CDATA[abc", "#doc[r D:abc]", false},
        {"<r/><?pi data", "#doc[r P:pi:data]", false},
        {"<r/><!DOCTYPE x [ <!ENTITY", "#doc[r DOCTYPE]", false},
        {"<r/><a b=\"x>", "#doc[r a(b=\"x>\")]", true},
        {"<r/><a", "#doc[r a]", true},
        {"<r/><!-->", "#doc[r C:>]", false},
        {"<r/><", "#doc[r ]", true},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.xml);
        XmlDocument doc;
        // Success means only that the text holds an element, so malformed cases pass here too. A
        // refused text leaves no nodes, and describe would then index an empty table; ASSERT ends
        // the test first.
        ASSERT_TRUE(parseXmlText(doc, u16(c.xml)));
        // root is the index of the document node, not of the outermost element, which rootElement
        // looks up.
        EXPECT_EQ(doc.root, 0);
        EXPECT_EQ(describe(doc, 0), c.tree);
        // The flag marks an end tag that matches no open element and an element still open at the
        // end of the text. `<a><b></a>` is not malformed, because closing a ends b as well, and
        // neither is an unterminated comment, CDATA section, processing instruction or DOCTYPE.
        EXPECT_EQ(doc.malformed, c.malformed);
        expectConsistent(doc);
    }
}

TEST(XmlScanner, RefusesTextsWithoutAnElement) {
    // Tags inside a comment or a CDATA section do not count as elements, and neither does a lone
    // end tag.
    for (const char* text :
         {"", "just text", "<!-- only a comment -->", "  \r\n", "<?xml version=\"1.0\"?>",
          "<!DOCTYPE r>", "<![CDATA[<a/>]]>", "</a>", "<!--<a>-->"}) {
        SCOPED_TRACE(text);
        XmlDocument doc;
        EXPECT_FALSE(parseXmlText(doc, u16(text)));
        // A refused text leaves nothing behind: the nodes of its comments or text are not kept
        // either, and root is -1 rather than 0.
        EXPECT_EQ(doc.root, -1);
        EXPECT_TRUE(doc.nodes.empty());
        EXPECT_TRUE(doc.attributes.empty());
        EXPECT_EQ(rootElement(doc), -1);
    }
}

TEST(XmlScanner, KeepsSourceRanges) {
    // <a><b></a>: b ends with its start tag, a with its end tag.
    XmlDocument doc;
    ASSERT_TRUE(parseXmlText(doc, u"<a><b></a>"));
    // Ends are exclusive offsets: `<a>` covers 0 to 3, `<b>` 3 to 6 and `</a>` 6 to 10.
    EXPECT_EQ(doc.nodes[1].sourceStart, 0u);
    EXPECT_EQ(doc.nodes[1].sourceEnd, 10u);
    EXPECT_EQ(doc.nodes[2].sourceStart, 3u);
    EXPECT_EQ(doc.nodes[2].sourceEnd, 6u);

    ASSERT_TRUE(parseXmlText(doc, u"<r>\n  <i k='v'>t</i><!--c--><!DOCTYPE x [ > ]></r>"));
    const std::u16string& t = doc.text;
    // Starts at 1 because the document node has no tag of its own. The line break and blanks after
    // `<r>` give no node, so the one text node is "t". The '>' inside the brackets of the DOCTYPE
    // must not end its range early.
    for (size_t i = 1; i < doc.nodes.size(); ++i) {
        const XmlNode& n = doc.nodes[i];
        const std::u16string source = t.substr(n.sourceStart, n.sourceEnd - n.sourceStart);
        SCOPED_TRACE(u8(source));
        if (n.kind == XmlKind::Text) {
            EXPECT_EQ(source, u"t");
        } else {
            EXPECT_EQ(source[0], u'<');
            EXPECT_EQ(source.back(), u'>');
        }
    }
    // sourceEnd can serve as the length here only because r starts at offset 0.
    EXPECT_EQ(t.substr(doc.nodes[1].sourceStart, doc.nodes[1].sourceEnd), t);
    // `<a>` left open runs to the end of the text.
    ASSERT_TRUE(parseXmlText(doc, u"<a>xyz"));
    EXPECT_EQ(doc.nodes[1].sourceEnd, 6u);
    EXPECT_TRUE(doc.malformed);
    // A new parse forgets everything of the old one.
    doc.nodeEdits[1] = u"x";
    doc.modified = true;
    // The previous text left malformed set, and the lines above add an edit and the modified flag,
    // so each reset checked below has something to clear.
    ASSERT_TRUE(parseXmlText(doc, u"<b/>"));
    EXPECT_TRUE(doc.nodeEdits.empty());
    EXPECT_FALSE(doc.modified);
    EXPECT_FALSE(doc.malformed);
    // The document node and b; the text node of the earlier parse is gone.
    EXPECT_EQ(doc.nodes.size(), 2u);
}

TEST(XmlScanner, NestsAMillionElementsWithoutRecursion) {
    const size_t depth = 1000000;
    std::u16string text;
    // Each level takes seven units, three for `<a>` and four for `</a>`.
    text.reserve(depth * 7);
    for (size_t i = 0; i < depth; ++i) {
        text += u"<a>";
    }
    text += u"x";
    for (size_t i = 0; i < depth; ++i) {
        text += u"</a>";
    }
    XmlDocument doc;
    ASSERT_TRUE(parseXmlText(doc, text));
    EXPECT_FALSE(doc.malformed);
    // One document node, a million elements and one text node. As parents come first, the elements
    // take indices 1 to depth, and the text, stored last, has the innermost one as its parent.
    ASSERT_EQ(doc.nodes.size(), depth + 2);
    EXPECT_EQ(doc.nodes[1].sourceEnd, text.size());
    EXPECT_EQ(doc.nodes.back().kind, XmlKind::Text);
    EXPECT_EQ(doc.nodes.back().parent, static_cast<int32_t>(depth));
    // The only text lies beneath every level, so elementText too has to get through the full
    // depth.
    EXPECT_EQ(elementText(doc, 1), u"x");
}

TEST(XmlScanner, StrayEndTagsUnderADeepStackStayCheap) {
    // Each stray end tag must not walk the whole open stack.
    const size_t depth = 200000;
    std::u16string text;
    for (size_t i = 0; i < depth; ++i) {
        text += u"<a>";
    }
    // No open element is named b, so a search of the whole stack for each tag would cost 200,000
    // times 200,000 steps, or 40 billion. Nothing here measures time; a regression shows as a test
    // that hardly finishes.
    for (size_t i = 0; i < depth; ++i) {
        text += u"</b>";
    }
    XmlDocument doc;
    ASSERT_TRUE(parseXmlText(doc, text));
    EXPECT_TRUE(doc.malformed);
    // The stray tags close nothing, so the outermost a stays open and runs to the end of the text.
    EXPECT_EQ(doc.nodes[1].sourceEnd, text.size());
}

// The records of two scans, field by field.
void expectSameTables(const XmlDocument& a, const XmlDocument& b) {
    // Both tables are indexed with the same i below, so different sizes must stop the comparison
    // first.
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    ASSERT_EQ(a.attributes.size(), b.attributes.size());
    EXPECT_EQ(a.malformed, b.malformed);
    EXPECT_EQ(a.root, b.root);
    for (size_t i = 0; i < a.nodes.size(); ++i) {
        const XmlNode& x = a.nodes[i];
        const XmlNode& y = b.nodes[i];
        // int64_t holds the signed indices, with their -1, as well as the unsigned offsets.
        // Comparing whole vectors makes a failure print all the fields of both nodes.
        const std::vector<int64_t> left = {
            int64_t(x.kind), x.nameStart,      x.nameLength,    x.contentStart, x.contentLength,
            x.sourceStart,   x.sourceEnd,      x.parent,        x.firstChild,   x.nextSibling,
            x.childCount,    x.firstAttribute, x.attributeCount};
        const std::vector<int64_t> right = {
            int64_t(y.kind), y.nameStart,      y.nameLength,    y.contentStart, y.contentLength,
            y.sourceStart,   y.sourceEnd,      y.parent,        y.firstChild,   y.nextSibling,
            y.childCount,    y.firstAttribute, y.attributeCount};
        ASSERT_EQ(left, right) << "node " << i;
    }
    for (size_t i = 0; i < a.attributes.size(); ++i) {
        const XmlAttribute& x = a.attributes[i];
        const XmlAttribute& y = b.attributes[i];
        // The extra parentheses are needed: without them the preprocessor would take the commas
        // inside the braces as separators of macro arguments.
        ASSERT_EQ((std::vector<uint32_t>{x.nameStart, x.nameLength, x.valueStart, x.valueLength,
                                         x.quote}),
                  (std::vector<uint32_t>{y.nameStart, y.nameLength, y.valueStart, y.valueLength,
                                         y.quote}))
            << "attribute " << i;
    }
}

// A scan cut into slices gives the tables of the scan of the whole text, for every number of
// slices: where the slices start on a tag of their own, and where a cut falls inside a
// construct or an end tag closes an element of an earlier slice (the slices are then either
// joined or given up for the whole text's scan). `sliced` says the slices must have been used.
TEST(XmlScanner, SlicedScanGivesTheTablesOfTheWholeScan) {
    struct SliceCase {
        std::u16string text;
        bool sliced;
    };
    // Balanced records with a tag at the start of every line, so cuts can fall between whole
    // constructs.
    std::u16string records = u"<?xml version=\"1.0\"?>\n<!-- head -->\n<list kind=\"r\">\n";
    for (int i = 0; i < 40; ++i) {
        const std::u16string n = u16(std::to_string(i));
        records += u"  <item id=\"" + n + u"\" name='x" + n + u"'>\n    <v>" + n +
                   u" &amp; more</v>\n    <e/>\n  </item>\n";
    }
    records += u"</list>\n<?pi after?>\n";
    // Thirty levels open in the first half and close in the second, so end tags in later slices
    // must close elements opened in earlier ones. This text still has to be sliced at least once.
    std::u16string deep;
    for (int i = 0; i < 30; ++i) {
        deep += u"<d>\n";
    }
    deep += u"text\n";
    for (int i = 0; i < 30; ++i) {
        deep += u"</d>\n";
    }
    // Lines that look like tags sit inside a comment, a CDATA section and an attribute value. A
    // slice starting on one of them would read `<c>`, `<x>` or `<q>` as an element that the whole
    // scan does not have.
    std::u16string traps = u"<r>\n";
    for (int i = 0; i < 12; ++i) {
        traps += u"<!--\n<c>in a comment</c>\n-->\n<![CDATA[\n<x>in cdata</x>\n]]>\n"
                 u"<a v=\"\n<q>in a value</q>\n\"/>\n<p>mixed <b>bold</b> tail\n</p>\n";
    }
    traps += u"</r>\n";
    // Adds end tags that match nothing, one `</s>` too many, and t and u left open, so the
    // malformed flag and the open ends must also come out the same.
    std::u16string strays = u"<s>\n";
    for (int i = 0; i < 20; ++i) {
        strays += u"<o>\n<i>x</i>\n</nothing>\n</o>\n";
    }
    strays += u"</s>\n</s>\n<t>\n<u>\n";
    const SliceCase cases[] = {
        {records, true},
        {deep, true},
        {traps, false},
        {strays, false},
        {u"<a>\n<b>\n</a>\n<c/>\n</b>\n<d>\n", false},
        {u"text\n<a/>\n", false},
        {u"<!-- only -->\n<!-- comments -->\n", false},
    };
    for (const SliceCase& c : cases) {
        XmlDocument whole;
        int32_t used = 0;
        // One slice gives the reference result. The return value is kept as well, because the text
        // of comments alone is refused and must be refused for every number of slices.
        const bool parsed = detail::parseXmlTextInSlices(whole, c.text, 1, used);
        EXPECT_EQ(used, 1);
        bool anySliced = false;
        for (const int32_t slices : {2, 3, 5, 8, 13}) {
            SCOPED_TRACE(testing::Message() << u8(c.text.substr(0, 24)) << ", slices " << slices);
            XmlDocument doc;
            EXPECT_EQ(detail::parseXmlTextInSlices(doc, c.text, slices, used), parsed);
            // used reports how many slices the scan really used. One of the five counts being
            // sliced is enough, since others may fall back to the whole scan.
            anySliced = anySliced || used > 1;
            expectSameTables(whole, doc);
        }
        // Reads as "if sliced is expected, it happened". The cases marked false may be sliced or
        // not; only their tables matter.
        EXPECT_TRUE(anySliced || !c.sliced) << u8(c.text.substr(0, 24));
    }
}

// parseXmlText slices a long text on several cores; one thread gives the same tables.
TEST(XmlScanner, LongTextScansAlikeOnOneThreadAndMany) {
    std::u16string text = u"<catalog>\n";
    // Runs to a quarter beyond SlicedScanUnits so that the text counts as long.
    while (text.size() < detail::SlicedScanUnits + detail::SlicedScanUnits / 4) {
        // The text grows with each round, so its size gives every item a different id.
        const std::u16string n = u16(std::to_string(text.size()));
        text += u"  <item id=\"" + n + u"\">\n    <title>T &lt;" + n +
                u"&gt;</title><!-- c --><![CDATA[<b>]]>\n  </item>\n";
    }
    text += u"</catalog>\n";
    XmlDocument many;
    ASSERT_TRUE(parseXmlText(many, text));
    XmlDocument one;
    {
        // The budget needs a name to live until the end of the block; an unnamed temporary would
        // be gone before the parse.
        const test::ThreadBudget budget("1");
        ASSERT_TRUE(parseXmlText(one, text));
    }
    expectSameTables(one, many);
    EXPECT_FALSE(many.malformed);
}

TEST(XmlScanner, ClosesTheNearestOpenElementOfTheName) {
    XmlDocument doc;
    ASSERT_TRUE(parseXmlText(doc, u"<a><b><a><c></a>t</b></a>"));
    // The first `</a>` closes the inner a, node 3, and with it the still open c. The text t that
    // follows therefore belongs to b, not to c or to either a.
    EXPECT_EQ(describe(doc, 0), "#doc[a[b[a[c] T:t]]]");
    EXPECT_FALSE(doc.malformed);
    EXPECT_EQ(doc.nodes[3].sourceEnd, 16u); // the inner a closes at the first </a>
    EXPECT_EQ(doc.nodes[4].sourceEnd, 12u); // c keeps the end of its start tag
}

TEST(XmlEntities, DecodesPredefinedAndNumericReferences) {
    // Decoding is a single pass: &amp;lt; becomes &lt; and is not decoded again. Names are matched
    // by case, so &AMP; stays, though the hex marker may be x or X. In &&amp; the first '&' starts
    // no reference and is kept, and the second still decodes. Whatever cannot be decoded is
    // returned unchanged.
    const std::pair<const char16_t*, std::u16string> cases[] = {
        {u"A &amp; B", u"A & B"},
        {u"&lt;&gt;&quot;&apos;", u"<>\"'"},
        {u"&#65;&#x41;&#X41;&#0065;", u"AAAA"},
        {u"&#x1F600;", u"\U0001F600"},
        {u"&#x10FFFF;", u"\U0010FFFF"},
        {u"&amp;lt;", u"&lt;"},
        {u"&nbsp;", u"&nbsp;"},
        {u"AT&T", u"AT&T"},
        {u"&#x;", u"&#x;"},
        {u"&#;", u"&#;"},
        {u"&#12a;", u"&#12a;"},
        {u"&#xG;", u"&#xG;"},
        {u"&AMP;", u"&AMP;"},
        {u"&", u"&"},
        {u"x&", u"x&"},
        {u"&&amp;", u"&&"},
        {u"&e;", u"&e;"},
        // Above U+10FFFF there is no character: the reference stays as written.
        {u"&#x110000;", u"&#x110000;"},
        {u"&#1114112;", u"&#1114112;"},
        {u"&#99999999999999999999;", u"&#99999999999999999999;"},
        {u"&#xFFFFFFFFFFFFFFFFFFFF41;", u"&#xFFFFFFFFFFFFFFFFFFFF41;"},
        // The name between '&' and ';' is at most 31 units.
        {u"&#000000000000000000000000000065;", u"A"},
        {u"&#0000000000000000000000000000065;", u"&#0000000000000000000000000000065;"},
        {u"no references", u"no references"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(u8(in));
        EXPECT_EQ(decodeXmlEntities(in), out);
    }
}

TEST(XmlAccessors, AnswerNamesAndValues) {
    XmlDocument doc;
    ASSERT_TRUE(parseXmlText(
        doc, u"<!DOCTYPE r><r a='x &amp; y'>1<!--c-->2<?p d?><![CDATA[&amp;]]><i>3<j>4</j></i>"
             u"</r>"));
    const int32_t r = rootElement(doc);
    // The DOCTYPE takes index 1, so the root element is node 2.
    ASSERT_EQ(r, 2);
    EXPECT_EQ(nodeName(doc, 0), u"#DOCUMENT");
    EXPECT_EQ(nodeName(doc, 1), u"");
    EXPECT_EQ(nodeValue(doc, 1), u"");
    EXPECT_EQ(nodeName(doc, r), u"r");
    EXPECT_EQ(attributeName(doc, 0), u"a");
    EXPECT_EQ(attributeValue(doc, 0), u"x & y");
    const std::vector<int32_t> children = childIndices(doc, r);
    // In order: the text 1, the comment, the text 2, the processing instruction, the CDATA section
    // and i. The indices used below rely on this.
    ASSERT_EQ(children.size(), 6u);
    EXPECT_EQ(nodeName(doc, children[0]), u"#TEXT");
    EXPECT_EQ(nodeName(doc, children[1]), u"#COMMENT");
    EXPECT_EQ(nodeName(doc, children[3]), u"p");
    EXPECT_EQ(nodeName(doc, children[4]), u"#CDATA");
    EXPECT_EQ(nodeValue(doc, children[1]), u"c");
    EXPECT_EQ(nodeValue(doc, children[3]), u"d");
    // A CDATA section is literal, so its &amp; stays, while the same reference in the attribute
    // above was decoded.
    EXPECT_EQ(nodeValue(doc, children[4]), u"&amp;");
    // Joins the text and CDATA of all descendants in document order: 1, 2, &amp; from the CDATA
    // section, 3 from i and 4 from j. The comment c and the instruction's d are left out.
    EXPECT_EQ(elementText(doc, r), u"12&amp;34");
    EXPECT_EQ(nodeValue(doc, r), u"12&amp;34");
    // The document node answers an empty value, although the element below it has text.
    EXPECT_EQ(nodeValue(doc, 0), u"");
    EXPECT_TRUE(hasNonTextChild(doc, r));
    EXPECT_TRUE(hasNonTextChild(doc, children[5]));
    EXPECT_FALSE(hasNonTextChild(doc, children[0]));

    // Edits are what the accessors answer.
    doc.nodeEdits[children[0]] = u"one";
    // Node and attribute edits are keyed by index in separate maps, so attribute 0 does not
    // collide with node 0.
    doc.attributeEdits[0] = u"edited";
    EXPECT_EQ(attributeValue(doc, 0), u"edited");
    // The parent's text is put together from the edited child: "1" has become "one" and the rest
    // is as before.
    EXPECT_EQ(elementText(doc, r), u"one2&amp;34");

    // Bad indices are answered, not thrown.
    for (const int32_t bad : {-1, -7, 1000}) {
        EXPECT_EQ(nodeName(doc, bad), u"");
        EXPECT_EQ(rawName(doc, bad), u"");
        EXPECT_EQ(nodeValue(doc, bad), u"");
        EXPECT_EQ(elementText(doc, bad), u"");
        EXPECT_EQ(attributeName(doc, bad), u"");
        EXPECT_EQ(attributeValue(doc, bad), u"");
        EXPECT_TRUE(childIndices(doc, bad).empty());
        EXPECT_FALSE(hasNonTextChild(doc, bad));
    }
}

TEST(XmlAccessors, TextOnlyChildrenAreNotNonText) {
    XmlDocument doc;
    ASSERT_TRUE(parseXmlText(doc, u"<r><a>x</a><b/><c><![CDATA[x]]></c></r>"));
    // Indices: r is 1, a is 2 with its text at 3, b is 4 and c is 5. An element without children
    // has no non-text child either, and a CDATA section counts as non-text even though elementText
    // includes it.
    EXPECT_FALSE(hasNonTextChild(doc, 2));
    EXPECT_FALSE(hasNonTextChild(doc, 4));
    EXPECT_TRUE(hasNonTextChild(doc, 5));
}

} // namespace
} // namespace mv
