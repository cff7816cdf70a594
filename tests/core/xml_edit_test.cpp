// Tests of XML edit targets, value checks, escaping and the splicing writer.
#include "xml/xml_edit.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace mv {
namespace {

using test::u16;
using test::u8;

XmlDocument parsed(const char16_t* text) {
    // The parse is checked with EXPECT because an ASSERT returns without a value and cannot stand
    // in a function that returns a document.
    XmlDocument doc;
    EXPECT_TRUE(parseXmlText(doc, text));
    return doc;
}

// The first node of the kind with the given name (elements) or any name (other kinds).
int32_t find(const XmlDocument& doc, XmlKind kind, const char16_t* name = nullptr) {
    // Nodes are stored in document order, so the first hit is the earliest in the text. Without a
    // hit the result is -1, for which editTargetForNode() gives a target of kind None.
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        if (doc.nodes[i].kind == kind &&
            (name == nullptr || rawName(doc, static_cast<int32_t>(i)) == name)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

TEST(XmlEditTargets, FollowTheNodeKinds) {
    struct Case {
        const char16_t* xml;
        XmlKind kind;
        XmlEditKind expected;
        // The rows that expect None fill this column with Document, but it is not read for them.
        XmlKind targetKind; // the kind of the target's node when it has one
    };
    // An element can be edited only through a single child that is text or CDATA, and its own
    // attributes do not matter. With `<a>x<b/></a>` there would be no telling which child a new
    // value belongs to, and an empty element has no child to hold it.
    const Case cases[] = {
        {u"<a>x</a>", XmlKind::Element, XmlEditKind::ElementText, XmlKind::Text},
        {u"<a k='1'><![CDATA[x]]></a>", XmlKind::Element, XmlEditKind::ElementText, XmlKind::Cdata},
        {u"<a/>", XmlKind::Element, XmlEditKind::None, XmlKind::Document},
        {u"<a><b/></a>", XmlKind::Element, XmlEditKind::None, XmlKind::Document},
        {u"<a>x<b/></a>", XmlKind::Element, XmlEditKind::None, XmlKind::Document},
        {u"<a><!--c--></a>", XmlKind::Element, XmlEditKind::None, XmlKind::Document},
        {u"<a>x<!--c-->y</a>", XmlKind::Text, XmlEditKind::Text, XmlKind::Text},
        {u"<a><!--c--></a>", XmlKind::Comment, XmlEditKind::Comment, XmlKind::Comment},
        {u"<a>x<![CDATA[y]]></a>", XmlKind::Cdata, XmlEditKind::Cdata, XmlKind::Cdata},
        {u"<a><?p d?></a>", XmlKind::ProcessingInstruction, XmlEditKind::ProcessingInstruction,
         XmlKind::ProcessingInstruction},
        {u"<!DOCTYPE a><a/>", XmlKind::Doctype, XmlEditKind::None, XmlKind::Document},
        {u"<a/>", XmlKind::Document, XmlEditKind::None, XmlKind::Document},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.xml));
        const XmlDocument doc = parsed(c.xml);
        const XmlEditTarget target = editTargetForNode(doc, find(doc, c.kind));
        EXPECT_EQ(target.kind, c.expected);
        EXPECT_EQ(target.attribute, -1);
        if (c.expected == XmlEditKind::None) {
            EXPECT_EQ(target.node, -1);
        } else {
            // The index is used on the next line, so a negative one must end the test here.
            ASSERT_GE(target.node, 0);
            EXPECT_EQ(doc.nodes[static_cast<size_t>(target.node)].kind, c.targetKind);
        }
    }
    const XmlDocument doc = parsed(u"<a k='v'/>");
    EXPECT_EQ(editTargetForNode(doc, -1).kind, XmlEditKind::None);
    EXPECT_EQ(editTargetForNode(doc, 99).kind, XmlEditKind::None);
    const XmlEditTarget attribute = editTargetForAttribute(doc, 1, 0);
    EXPECT_EQ(attribute.kind, XmlEditKind::Attribute);
    EXPECT_EQ(attribute.attribute, 0);
    EXPECT_EQ(targetValue(doc, attribute), u"v");
    // The document has one attribute, so index 1 is past the end and gives no target.
    EXPECT_EQ(editTargetForAttribute(doc, 1, 1).kind, XmlEditKind::None);
    EXPECT_EQ(targetValue(doc, XmlEditTarget{}), u"");
}

struct WriteCase {
    const char16_t* xml;
    XmlKind kind;          // the node edited (first of its kind), or Document for the attribute
    const char16_t* value; // the new value
    const char16_t* written;
};

TEST(XmlWriter, SplicesEditedValuesIntoTheLoadedText) {
    // A new value replaces the whole content, including its blanks and references, so `  &amp;
    // more  ` leaves nothing behind. Only the quote that delimits an attribute is escaped: in
    // `id='x'` the apostrophe becomes `&apos;` and the double quotes stay. The neighbouring
    // `n="&amp;"` is copied as it was.
    const WriteCase cases[] = {
        {u"<?xml version='1.0'?>\r\n<!-- c --><r>\r\n  <a>x</a>\r\n</r>", XmlKind::Text,
         u"1 < 2 & 3",
         u"<?xml version='1.0'?>\r\n<!-- c --><r>\r\n  <a>1 &lt; 2 &amp; 3</a>\r\n</r>"},
        {u"<a>  &amp; more  </a>", XmlKind::Text, u"a<b", u"<a>a&lt;b</a>"},
        {u"<a>x\"y'</a>", XmlKind::Text, u"q\"'>", u"<a>q\"'&gt;</a>"},
        {u"<r id='x' n=\"&amp;\"/>", XmlKind::Document, u"it's \"q\"",
         u"<r id='it&apos;s \"q\"' n=\"&amp;\"/>"},
        {u"<r id=\"x\"/>", XmlKind::Document, u"it's \"q\"", u"<r id=\"it's &quot;q&quot;\"/>"},
        {u"<r><!--old--></r>", XmlKind::Comment, u"a - b", u"<r><!--a - b--></r>"},
        {u"<r><![CDATA[old]]></r>", XmlKind::Cdata, u"x<y&", u"<r><![CDATA[x<y&]]></r>"},
        {u"<r><?p old?></r>", XmlKind::ProcessingInstruction, u"new data",
         u"<r><?p new data?></r>"},
        // Data typed into an instruction without data must not join the target.
        {u"<r><?p?></r>", XmlKind::ProcessingInstruction, u"d", u"<r><?p d?></r>"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(u8(c.xml));
        XmlDocument doc = parsed(c.xml);
        // Document nodes cannot be edited, so this kind is free to mark the rows that edit
        // attribute 0 of node 1.
        const XmlEditTarget target = c.kind == XmlKind::Document
                                         ? editTargetForAttribute(doc, 1, 0)
                                         : editTargetForNode(doc, find(doc, c.kind));
        // The text set beforehand shows that a successful edit does not write to the error string.
        std::u16string error = u"untouched";
        ASSERT_TRUE(setXmlValue(doc, target, c.value, &error));
        EXPECT_EQ(error, u"untouched");
        EXPECT_TRUE(doc.modified);
        // The stored value is the one typed, without escapes; these are added only when the
        // document is written.
        EXPECT_EQ(targetValue(doc, target), c.value);
        EXPECT_EQ(writeXmlDocument(doc), c.written);
        // The written text reads back to the typed value.
        XmlDocument again;
        ASSERT_TRUE(parseXmlText(again, writeXmlDocument(doc)));
        // The written text has been parsed into tables of its own, so the target is looked up
        // again there.
        const XmlEditTarget reread = c.kind == XmlKind::Document
                                         ? editTargetForAttribute(again, 1, 0)
                                         : editTargetForNode(again, find(again, c.kind));
        EXPECT_EQ(targetValue(again, reread), c.value);
    }
}

TEST(XmlWriter, ElementTextEditsGoToTheOnlyChild) {
    XmlDocument doc = parsed(u"<r><a>x</a><b><![CDATA[y]]></b></r>");
    const int32_t a = find(doc, XmlKind::Element, u"a");
    const int32_t b = find(doc, XmlKind::Element, u"b");
    ASSERT_TRUE(setXmlValue(doc, editTargetForNode(doc, a), u"1<2"));
    ASSERT_TRUE(setXmlValue(doc, editTargetForNode(doc, b), u"3<4"));
    EXPECT_EQ(nodeValue(doc, a), u"1<2");
    // The edit of element a is stored under its only child, the text node right after it, and not
    // under a itself.
    EXPECT_EQ(doc.nodeEdits.count(a + 1), 1u);
    // The kind of the child decides the escaping: `1<2` goes into text and becomes `1&lt;2`, while
    // `3<4` goes into CDATA unchanged.
    EXPECT_EQ(writeXmlDocument(doc), u"<r><a>1&lt;2</a><b><![CDATA[3<4]]></b></r>");
    std::u16string error;
    EXPECT_FALSE(setXmlValue(doc, editTargetForNode(doc, b), u"x]]>y", &error));
    EXPECT_EQ(error, u"CDATA CANNOT CONTAIN ]]>");
}

TEST(XmlWriter, RefusesValuesTheMarkupCannotHold) {
    struct Case {
        const char16_t* xml;
        XmlKind kind;
        const char16_t* value;
        const char16_t* message;
    };
    // A comment may not end in a hyphen either, because the closing `-->` follows directly:
    // "ends-" would be written as `ends--->`, which holds a double hyphen before the end. The last
    // three rows give a target of kind None, which is refused as read only before the value
    // matters.
    const Case cases[] = {
        {u"<r><!--c--></r>", XmlKind::Comment, u"a--b", u"COMMENT CANNOT CONTAIN --"},
        {u"<r><!--c--></r>", XmlKind::Comment, u"ends-", u"COMMENT CANNOT CONTAIN --"},
        {u"<r><!--c--></r>", XmlKind::Comment, u"-", u"COMMENT CANNOT CONTAIN --"},
        {u"<r><![CDATA[c]]></r>", XmlKind::Cdata, u"x]]>y", u"CDATA CANNOT CONTAIN ]]>"},
        {u"<r><?p d?></r>", XmlKind::ProcessingInstruction, u"a?>b", u"PI CANNOT CONTAIN ?>"},
        {u"<r><b/></r>", XmlKind::Element, u"x", u"READ ONLY"},
        {u"<!DOCTYPE r><r/>", XmlKind::Doctype, u"x", u"READ ONLY"},
        {u"<r/>", XmlKind::Document, u"x", u"READ ONLY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.value));
        XmlDocument doc = parsed(c.xml);
        const XmlEditTarget target = editTargetForNode(doc, find(doc, c.kind));
        std::u16string error;
        EXPECT_FALSE(setXmlValue(doc, target, c.value, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(setXmlValue(doc, target, c.value)); // no error text asked for
        // A refused value leaves no trace, neither a stored edit nor the modified flag.
        EXPECT_FALSE(doc.modified);
        EXPECT_TRUE(doc.nodeEdits.empty());
        SourceReplacement replacement;
        // The check that only prepares a replacement refuses the same values as the call that
        // stores them.
        EXPECT_FALSE(checkXmlEdit(doc, target, c.value, replacement, &error));
    }
    // A target naming a node of another kind edits nothing.
    XmlDocument doc = parsed(u"<r>t<!--c--></r>");
    // This target is built by hand and not by editTargetForNode(), so its kind and its node
    // disagree; the edit has to compare the two itself.
    const XmlEditTarget wrong{XmlEditKind::Text, find(doc, XmlKind::Comment), -1};
    std::u16string error;
    EXPECT_FALSE(setXmlValue(doc, wrong, u"x", &error));
    EXPECT_EQ(error, u"READ ONLY");
}

TEST(XmlWriter, SameValueChangesNothing) {
    XmlDocument doc = parsed(u"<r k='a &amp; b'>x &lt; y</r>");
    // The new value is compared with the decoded one: `x &lt; y` already reads as "x < y", so
    // nothing is stored and the source keeps its own spelling.
    EXPECT_TRUE(setXmlValue(doc, editTargetForNode(doc, 1), u"x < y"));
    EXPECT_TRUE(setXmlValue(doc, editTargetForAttribute(doc, 1, 0), u"a & b"));
    EXPECT_FALSE(doc.modified);
    EXPECT_TRUE(doc.nodeEdits.empty());
    EXPECT_TRUE(doc.attributeEdits.empty());
    // A later edit replaces an earlier one.
    EXPECT_TRUE(setXmlValue(doc, editTargetForNode(doc, 1), u"one"));
    EXPECT_TRUE(setXmlValue(doc, editTargetForNode(doc, 1), u"two"));
    // Edits are keyed by node, so the second value takes the place of the first and only "two" is
    // written.
    EXPECT_EQ(doc.nodeEdits.size(), 1u);
    EXPECT_EQ(writeXmlDocument(doc), u"<r k='a &amp; b'>two</r>");
}

TEST(XmlWriter, KeepsEverythingOutsideTheEditsAndOrdersThem) {
    const std::u16string text =
        u"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e 'x'>]>\n<r a='1' b=\"2\">"
        u"<i>&e;</i><!-- keep --><i  c = '3' >t&#65;</i><?p d?><![CDATA[z]]></r>\n<!--tail-->";
    XmlDocument doc;
    ASSERT_TRUE(parseXmlText(doc, text));
    EXPECT_EQ(writeXmlDocument(doc), text);
    // Edits stored in any order are applied in text order.
    ASSERT_TRUE(setXmlValue(doc, editTargetForNode(doc, find(doc, XmlKind::Cdata)), u"Z"));
    // The attribute index counts through the whole document: a is 0, b is 1 and c, on the second
    // i, is 2.
    ASSERT_TRUE(setXmlValue(doc, editTargetForAttribute(doc, 0, 2), u"C"));
    ASSERT_TRUE(setXmlValue(doc, editTargetForAttribute(doc, 0, 0), u"A"));
    // The first text node is the reference `&e;`, so that is what E replaces; `t&#65;` is not
    // edited and keeps its reference.
    ASSERT_TRUE(setXmlValue(doc, editTargetForNode(doc, find(doc, XmlKind::Text)), u"E"));
    EXPECT_EQ(writeXmlDocument(doc),
              u"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e 'x'>]>\n<r a='A' b=\"2\">"
              u"<i>E</i><!-- keep --><i  c = 'C' >t&#65;</i><?p d?><![CDATA[Z]]></r>\n"
              u"<!--tail-->");
    // A stored value that its node cannot hold is left out, not written.
    doc.nodeEdits[find(doc, XmlKind::Comment)] = u"bad--";
    // Writing to nodeEdits directly skips the check in setXmlValue(), so the writer has to test
    // the value again and keep the loaded comment.
    EXPECT_NE(writeXmlDocument(doc).find(u"<!-- keep -->"), std::u16string::npos);
}

TEST(XmlEscaping, EscapesMarkupAndTheDelimitingQuote) {
    EXPECT_EQ(escapeXmlText(u"a&b<c>d\"e'f"), u"a&amp;b&lt;c&gt;d\"e'f");
    // Both calls take the same characters and differ only in the delimiter, which decides which of
    // the two quotes is escaped.
    EXPECT_EQ(escapeXmlAttribute(u"<'\">&", u'"'), u"&lt;'&quot;&gt;&amp;");
    EXPECT_EQ(escapeXmlAttribute(u"<'\">&", u'\''), u"&lt;&apos;\"&gt;&amp;");
    EXPECT_EQ(escapeXmlText(u""), u"");
}

} // namespace
} // namespace mv
