// JsonTableView: records of arrays, members of objects, single values, missing members.
#include "table/json_table_view.h"

#include "table/record_array.h"
#include "json/json_document.h"
#include "json/json_path.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mv {
namespace {

using Lines = std::vector<std::string>;

struct Parsed {
    JsonDocument document;
    // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed parse is
    // reported with its text and the test carries on.
    explicit Parsed(const char* text) {
        EXPECT_TRUE(parseJsonText(document, test::u16(text), false, 0)) << text;
    }
};

// Row 0 is the header, so the first line holds the column names and record n is on line n. An
// empty name leaves nothing beside its separator, as in "|x".
Lines dump(const JsonTableView& table) {
    Lines lines;
    for (int32_t r = 0; r < table.rowCount(); ++r) {
        std::u16string line;
        for (int32_t c = 0; c < table.columnCount(); ++c) {
            line += c > 0 ? u"|" : u"";
            line += table.cellText(r, c);
        }
        lines.push_back(test::u8(line));
    }
    return lines;
}

TEST(JsonTableViewTest, Projections) {
    struct Case {
        const char* json;
        bool firstRecordOnly;
        Lines expected;
        JsonTableView::Mode mode;
    };
    // With the flag set, columns come from the first object alone: {"a":1,"b":2} gives a and b,
    // and the c of the second record is not shown. Without it, new keys are appended in the order
    // they first appear. An array without usable keys gets the single column Element, while a
    // plain value beside keyed objects shows N/A in their columns. A repeated key makes one column
    // and keeps its first value.
    const Case cases[] = {
        {"[{\"a\":1,\"b\":2},{\"b\":3,\"c\":4}]",
         false,
         {"a|b|c", "1|2|N/A", "N/A|3|4"},
         JsonTableView::Records},
        {"[{\"a\":1,\"b\":2},{\"b\":3,\"c\":4}]",
         true,
         {"a|b", "1|2", "N/A|3"},
         JsonTableView::Records},
        // The flag stops after the first object, even an empty one.
        {"[5,{},{\"a\":1}]",
         true,
         {"Element", "5", "[Object]", "[Object]"},
         JsonTableView::Records},
        {"[1,\"x\",[2],{}]",
         false,
         {"Element", "1", "x", "[Array]", "[Object]"},
         JsonTableView::Records},
        {"[{\"a\":1},5]", false, {"a", "1", "N/A"}, JsonTableView::Records},
        {"{\"k\":\"v\",\"n\":{\"m\":1}}",
         false,
         {"Attribute|Value", "k|v", "n|[Object]"},
         JsonTableView::Members},
        {"\"s\\u00e9\"", false, {"Value", "s\u00e9"}, JsonTableView::SingleValue},
        {"1.50", false, {"Value", "1.50"}, JsonTableView::SingleValue},
        {"[{\"a\":1,\"a\":2}]", false, {"a", "1"}, JsonTableView::Records},
        {"[]", false, {"Element"}, JsonTableView::Records},
        {"{}", false, {"Attribute|Value"}, JsonTableView::Members},
        {"[{\"\":1,\"x\":2}]", false, {"|x", "1|2"}, JsonTableView::Records},
        // Keys are compared decoded and exactly: an escaped spelling is the same column,
        // another letter case is not.
        {"[{\"a\":1},{\"\\u0061\":2,\"A\":3}]",
         false,
         {"a|A", "1|N/A", "2|3"},
         JsonTableView::Records},
    };
    for (const Case& c : cases) {
        Parsed parsed(c.json);
        const JsonTableView table(&parsed.document, parsed.document.root, u"N/A",
                                  c.firstRecordOnly);
        EXPECT_EQ(dump(table), c.expected) << c.json;
        EXPECT_EQ(table.mode(), c.mode) << c.json;
    }
}

TEST(JsonTableViewTest, EditableCellsAndNodes) {
    // Node 0 is the object, 1 is "k", 2 is "n" and 3 is the nested "m". Member rows start at 1
    // below the header, so here rows 1 and 2 happen to match nodes 1 and 2.
    Parsed parsed("{\"k\":\"v\",\"n\":{\"m\":1}}");
    const JsonTableView members(&parsed.document, 0, u"N/A", false);
    EXPECT_FALSE(members.isEditable(1, 0)); // keys have no cell node
    EXPECT_TRUE(members.isEditable(1, 1));
    EXPECT_FALSE(members.isEditable(2, 1)); // an object
    // The header row is never editable, even above an editable column.
    EXPECT_FALSE(members.isEditable(0, 1));
    EXPECT_EQ(members.cellNode(1, 0), -1);
    EXPECT_EQ(members.cellNode(1, 1), 1);
    EXPECT_EQ(members.rowNode(2), 2);

    Parsed records("[{\"a\":1,\"b\":[1]},{\"b\":\"x\"}]");
    const JsonTableView table(&records.document, 0, u"-", false);
    EXPECT_TRUE(table.isEditable(1, 0));
    EXPECT_FALSE(table.isEditable(1, 1)); // an array
    EXPECT_FALSE(table.isEditable(2, 0)); // missing
    // The text given to the constructor stands in for the absent "a" of the second record; there
    // is no node behind it to edit.
    EXPECT_EQ(table.cellText(2, 0), u"-");
    EXPECT_TRUE(table.isEditable(2, 1));
    EXPECT_EQ(table.rowNode(1), jsonFirstChild(records.document, 0));
    // The header belongs to no record, hence -1.
    EXPECT_EQ(table.rowNode(0), -1);
}

TEST(JsonTableViewTest, EmptyAndOutOfRange) {
    Parsed parsed("[{\"a\":1}]");
    const JsonTableView none(nullptr, 0, u"N/A", false);
    const JsonTableView negative(&parsed.document, -1, u"N/A", false);
    const JsonTableView beyond(&parsed.document, 99, u"N/A", false);
    // With no usable node the view still reports its header row but has no columns, so even cell
    // 0, 0 is outside and reads as empty.
    for (const JsonTableView* table : {&none, &negative, &beyond}) {
        EXPECT_EQ(table->rowCount(), 1);
        EXPECT_EQ(table->columnCount(), 0);
        EXPECT_EQ(table->cellText(0, 0), u"");
    }
    const JsonTableView table(&parsed.document, 0, u"N/A", false);
    // Each pair breaks just one bound, by -1 or by the count itself, so a check left out for one
    // side of rows or columns shows up.
    for (const auto& [row, column] : std::vector<std::pair<int32_t, int32_t>>{
             {-1, 0}, {0, -1}, {table.rowCount(), 0}, {1, table.columnCount()}}) {
        EXPECT_EQ(table.cellText(row, column), u"");
        EXPECT_FALSE(table.isEditable(row, column));
        EXPECT_FALSE(table.isCommentRow(row));
        EXPECT_EQ(table.cellNode(row, column), -1);
    }
    EXPECT_EQ(table.cellText(0, 0), u"a");
}

TEST(JsonTableViewTest, ManyDistinctKeysStayLinear) {
    // 20,000 objects with one key each: 20,000 columns. A quadratic column lookup would take
    // far longer than this test's budget; a linear one is instant.
    std::string text = "[";
    for (int i = 0; i < 20000; ++i) {
        // Object i holds the key "k" plus i with the value i, so its value sits in row i + 1 and
        // column i, and every other cell of that row is empty.
        text += (i ? ",{\"k" : "{\"k") + std::to_string(i) + "\":" + std::to_string(i) + "}";
    }
    text += "]";
    Parsed parsed(text.c_str());
    const JsonTableView table(&parsed.document, 0, u"", false);
    EXPECT_EQ(table.columnCount(), 20000);
    EXPECT_EQ(table.rowCount(), 20001);
    EXPECT_EQ(table.cellText(20000, 19999), u"19999");
    EXPECT_EQ(table.cellText(1, 19999), u"");
}

TEST(FindRecordArrayTest, Json) {
    struct Case {
        const char* json;
        const char* path; // nullptr: no record array
        int32_t count;
    };
    // An array qualifies with at least two objects that make up at least half of its elements: 3
    // of 6 is enough, a lone object is not. The count is of objects, not elements, and the largest
    // count wins at any depth. On a tie, such as 3 against 3, the earlier array stays.
    const Case cases[] = {
        {"[1,2,3,4,5,6,{},{},{},{}]", nullptr, 0}, // 4 objects of 10: less than half
        {"[1,2,3,{},{},{}]", "$", 3},
        {"[{}]", nullptr, 0},
        {"{\"a\":{\"b\":{\"c\":[{\"x\":1},{\"x\":2}]}},\"d\":[{}]}", "$.a.b.c", 2},
        {"{\"a\":[{},{}],\"b\":[{},{},{}]}", "$.b", 3},
        // A later array with more elements but fewer records does not replace the larger one.
        {"{\"a\":[{},{},{},{}],\"b\":[{},{},{},1,1]}", "$.a", 4},
        {"{\"a\":[{},{},{}],\"b\":[{},{},{}]}", "$.a", 3},
    };
    for (const Case& c : cases) {
        Parsed parsed(c.json);
        const RecordArray found = findRecordArray(parsed.document);
        // Going through the path spares the table node numbers; without a path the expected node
        // is -1.
        const int32_t expected = c.path ? nodeAtJsonPath(parsed.document, test::u16(c.path)) : -1;
        EXPECT_EQ(found.node, expected) << c.json;
        EXPECT_EQ(found.count, c.count) << c.json;
    }
}

} // namespace
} // namespace mv
