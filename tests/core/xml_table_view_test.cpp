// XmlTableView: record choice, columns, cells, edit targets and the Key/Value layout.
#include "table/record_array.h"
#include "table/xml_table_view.h"
#include "xml/xml_document.h"
#include "xml/xml_edit.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mv {
namespace {

struct Parsed {
    XmlDocument document;
    explicit Parsed(const char* text) { EXPECT_TRUE(parseXmlText(document, test::u16(text))); }
};

// The first element in document order with that name.
int32_t elementNamed(const XmlDocument& document, std::u16string_view name) {
    for (size_t i = 0; i < document.nodes.size(); ++i) {
        if (document.nodes[i].kind == XmlKind::Element &&
            rawName(document, static_cast<int32_t>(i)) == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Every row of the table, cells joined by '|'.
std::vector<std::string> dump(const XmlTableView& table) {
    std::vector<std::string> lines;
    for (int32_t r = 0; r < table.rowCount(); ++r) {
        std::u16string line;
        for (int32_t c = 0; c < table.columnCount(); ++c) {
            if (c > 0) {
                line += u'|';
            }
            line += table.cellText(r, c);
        }
        lines.push_back(test::u8(line));
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(XmlTableViewTest, RecordsAndColumnsInOrderOfFirstAppearance) {
    struct Case {
        const char* xml;
        const char* source;
        Lines expected;
        bool keyValue;
    };
    const Case cases[] = {
        {"<list><item id=\"1\"><name>a</name></item><item id=\"2\"><price>3</price></item></list>",
         "list",
         {"@id|name|price", "1|a|", "2||3"},
         false},
        // The note is not a record.
        {"<r><item>1</item><note>n</note><item>2</item></r>",
         "r",
         {"Key|Value", "item|1", "note|n", "item|2"},
         true},
        {"<r><item><v>1</v></item><note>n</note><item><v>2</v></item></r>",
         "r",
         {"v", "1", "2"},
         false},
        // No name twice: the Key/Value layout.
        {"<r><a>1</a><b>2</b><c>3</c></r>", "r", {"Key|Value", "a|1", "b|2", "c|3"}, true},
        // A single child is the one record.
        {"<config><db host=\"x\"/></config>", "config", {"@host", "x"}, false},
        // A single child without attributes or children: no columns, so Key/Value.
        {"<root><leaf>t</leaf></root>", "root", {"Key|Value", "leaf|t"}, true},
        {"<p lang=\"en\">Hello <b>world</b></p>",
         "p",
         {"Key|Value", "@lang|en", "p|Hello ", "b|world"},
         true},
        // Names differ by case; attribute and element columns with the same name stay apart.
        {"<r><Item id=\"1\"/><item id=\"2\"><id>3</id></item><item id=\"4\"/></r>",
         "r",
         {"@id|id", "2|3", "4|"},
         false},
        // The most repeated name wins; with equal counts the first to appear.
        {"<r><a x=\"1\"/><b y=\"1\"/><b y=\"2\"/><a x=\"2\"/></r>", "r", {"@x", "1", "2"}, false},
        // The first of duplicate children fills the cell; a child with children shows an ellipsis.
        {"<r><i><n>1</n><n>2</n><d><e/></d></i><i/></r>", "r", {"n|d", "1|\u2026", "|"}, false},
        {"<r/>", "r", {"Key|Value"}, true},
    };
    for (const Case& c : cases) {
        Parsed parsed(c.xml);
        const XmlTableView table(&parsed.document,
                                 elementNamed(parsed.document, test::u16(c.source)), u"");
        EXPECT_EQ(dump(table), c.expected) << c.xml;
        EXPECT_EQ(table.keyValue(), c.keyValue) << c.xml;
    }
}

TEST(XmlTableViewTest, ExplicitRecordName) {
    Parsed parsed("<r><a v=\"1\"/><b v=\"2\"/><a v=\"3\"/></r>");
    const XmlTableView table(&parsed.document, elementNamed(parsed.document, u"r"), u"b");
    EXPECT_EQ(dump(table), (Lines{"@v", "2"}));
    EXPECT_EQ(table.rowNode(1), elementNamed(parsed.document, u"b"));
}

TEST(XmlTableViewTest, EditableCellsFollowTheEditTargets) {
    Parsed parsed("<r><i id=\"1\"><t>x</t><m>a<!--c--></m><n><k/></n><e/></i><i/></r>");
    const XmlTableView table(&parsed.document, elementNamed(parsed.document, u"r"), u"");
    ASSERT_EQ(dump(table), (Lines{"@id|t|m|n|e", "1|x|a|\u2026|", "||||"}));
    EXPECT_TRUE(table.isEditable(1, 0));
    EXPECT_EQ(table.cellAt(1, 0).target.kind, XmlEditKind::Attribute);
    EXPECT_TRUE(table.isEditable(1, 1));
    EXPECT_EQ(table.cellAt(1, 1).target.kind, XmlEditKind::ElementText);
    EXPECT_EQ(table.cellAt(1, 1).element, elementNamed(parsed.document, u"t"));
    EXPECT_FALSE(table.isEditable(1, 2)); // text and a comment: shown, not editable
    EXPECT_FALSE(table.isEditable(1, 3));
    EXPECT_TRUE(table.cellAt(1, 3).isLiteral);
    EXPECT_FALSE(table.isEditable(1, 4)); // an empty element
    EXPECT_FALSE(table.isEditable(2, 0)); // a missing attribute
    EXPECT_FALSE(table.isEditable(0, 0));

    // An edit through the cell's target shows in the same table.
    ASSERT_TRUE(setXmlValue(parsed.document, table.cellAt(1, 1).target, u"y"));
    ASSERT_TRUE(setXmlValue(parsed.document, table.cellAt(1, 0).target, u"9"));
    EXPECT_EQ(table.cellText(1, 1), u"y");
    EXPECT_EQ(table.cellText(1, 0), u"9");
}

TEST(XmlTableViewTest, KeyValueCells) {
    Parsed parsed("<p a=\"1\">t<!--c--><q><z/></q><w/><?pi d?></p>");
    const XmlTableView table(&parsed.document, elementNamed(parsed.document, u"p"), u"");
    EXPECT_EQ(dump(table),
              (Lines{"Key|Value", "@a|1", "p|t", "#COMMENT|c", "q|\u2026", "w|", "pi|d"}));
    EXPECT_FALSE(table.isEditable(1, 0)); // keys never
    EXPECT_TRUE(table.isEditable(1, 1));
    EXPECT_TRUE(table.isEditable(2, 1));
    EXPECT_TRUE(table.isEditable(3, 1));
    EXPECT_FALSE(table.isEditable(4, 1));
    EXPECT_FALSE(table.isEditable(5, 1));
    EXPECT_EQ(table.cellAt(5, 1).element, elementNamed(parsed.document, u"w"));
    EXPECT_TRUE(table.isEditable(6, 1));
    EXPECT_EQ(table.rowNode(1), elementNamed(parsed.document, u"p"));
    EXPECT_EQ(table.rowNode(5), elementNamed(parsed.document, u"w"));
}

TEST(XmlTableViewTest, DocumentNodeAndOutOfRange) {
    Parsed parsed("<!--top--><r><i/><i/></r>");
    // The one root element is the one record, its children the columns.
    const XmlTableView atDocument(&parsed.document, 0, u"");
    EXPECT_EQ(dump(atDocument), (Lines{"i", ""}));
    EXPECT_EQ(atDocument.rowNode(1), elementNamed(parsed.document, u"r"));

    const XmlTableView none(nullptr, 0, u"");
    const XmlTableView negative(&parsed.document, -1, u"");
    const XmlTableView beyond(&parsed.document, 1000, u"");
    for (const XmlTableView* table : {&none, &negative, &beyond}) {
        EXPECT_TRUE(table->keyValue());
        EXPECT_EQ(dump(*table), (Lines{"Key|Value"}));
    }
    const XmlTableView table(&parsed.document, elementNamed(parsed.document, u"r"), u"");
    for (const auto& [row, column] : std::vector<std::pair<int32_t, int32_t>>{
             {-1, 0}, {0, -1}, {table.rowCount(), 0}, {1, table.columnCount()}}) {
        EXPECT_EQ(table.cellText(row, column), u"");
        EXPECT_FALSE(table.isEditable(row, column));
        EXPECT_FALSE(table.isCommentRow(row));
        EXPECT_EQ(table.cellAt(row, column).target.kind, XmlEditKind::None);
    }
    EXPECT_EQ(table.rowNode(0), -1);
    EXPECT_EQ(table.rowNode(table.rowCount()), -1);
}

TEST(XmlTableViewTest, ManyDistinctNamesStayLinear) {
    // 20,000 records, each with its own attribute name: 20,000 columns, one cell per record.
    std::string text = "<r>";
    for (int i = 0; i < 20000; ++i) {
        text += "<i a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"/>";
    }
    text += "</r>";
    Parsed parsed(text.c_str());
    const XmlTableView table(&parsed.document, elementNamed(parsed.document, u"r"), u"");
    EXPECT_EQ(table.columnCount(), 20000);
    EXPECT_EQ(table.rowCount(), 20001);
    EXPECT_EQ(table.cellText(0, 19999), u"@a19999");
    EXPECT_EQ(table.cellText(20000, 19999), u"19999");
    EXPECT_EQ(table.cellText(1, 19999), u"");
    EXPECT_TRUE(table.isEditable(20000, 19999));
}

TEST(FindRecordArrayTest, Xml) {
    struct Case {
        const char* xml;
        const char* element; // nullptr: none
        int32_t count;
    };
    const Case cases[] = {
        {"<r><a><i/><i/></a><b><j/><j/><j/><k/></b></r>", "b", 3},
        {"<r><a/><b/><c/></r>", nullptr, 0},
        {"<r><i/><i/><x><i/><i/></x></r>", "r", 2},
        // Names are compared exactly: Item and item are two names.
        {"<r><i/><I/></r>", nullptr, 0},
        {"<r><t>a</t><t>b</t><!--c--><t>d</t></r>", "r", 3},
    };
    for (const Case& c : cases) {
        Parsed parsed(c.xml);
        const RecordArray found = findRecordArray(parsed.document);
        EXPECT_EQ(found.node, c.element ? elementNamed(parsed.document, test::u16(c.element)) : -1)
            << c.xml;
        EXPECT_EQ(found.count, c.count) << c.xml;
    }
}

} // namespace
} // namespace mv
