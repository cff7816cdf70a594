// Copy texts of columns, rows and nodes: line breaks, skipped empties, delimiters, failure.
#include "table/copy_text.h"

#include "csv/csv_model.h"
#include "table/copy_node.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "json/json_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mv {
namespace {

// A delimited table (first line the header) and its row view, sorted or filtered as asked.
struct Table {
    // Builds copy texts from a table or an outline and compares them: one column, chosen rows in a
    // chosen column order, or a list of nodes. The functions under test replace what the string
    // held, put CR LF between lines and, when the text would pass the limit, return false and
    // leave the string empty. Row numbers are positions in the view, so sorting changes which
    // record they mean.
    explicit Table(std::u16string text) {
        CsvOptions options;
        options.delimiter = u',';
        EXPECT_TRUE(csv.parse(std::move(text), options));
        // The view is built over the parsed model, so the parse has to come first.
        view = std::make_unique<RowView>(&csv, true);
    }
    CsvModel csv;
    // Declared after csv so that it is destroyed first, as it was given the address of csv.
    std::unique_ptr<RowView> view;
};

TEST(CopyTextTest, ColumnSkipsLeadingEmptyCellsOnly) {
    const struct {
        const char16_t* file;
        const char16_t* expected;
        const char* why;
    } cases[] = {
        {u"h\n\n\nx\n", u"x", "empty cells before the first text leave no lines"},
        {u"h\nx\n\ny\n", u"x\r\n\r\ny", "an empty cell after a text is an empty line"},
        {u"h\nx\ny\n\n", u"x\r\ny\r\n", "no break after the last cell, but the empty one counts"},
        {u"h\n", u"", "no rows"},
    };
    for (const auto& c : cases) {
        Table table(c.file);
        // Starting from "old" shows that the text is replaced, even when there are no rows to
        // copy.
        std::u16string text = u"old";
        EXPECT_TRUE(columnCopyText(*table.view, nullptr, 0, text)) << c.why;
        EXPECT_EQ(text, c.expected) << c.why;
    }
}

TEST(CopyTextTest, ColumnOfChosenRowsAndLineNumbers) {
    Table table(u"id,name\n1,\"a,b\"\n2,\"say \"\"hi\"\"\"\n3,c\n");
    table.view->setSort(0, -1); // 3, 2, 1
    // Positions after the sort: 0 is the record with id 3 and 2 is the one with id 1.
    const std::vector<int32_t> rows = {0, 2};
    std::u16string text;
    ASSERT_TRUE(columnCopyText(*table.view, &rows, 1, text));
    EXPECT_EQ(text, u"c\r\na,b"); // as shown: quotes undone, nothing escaped
    ASSERT_TRUE(columnCopyText(*table.view, &rows, LineNumberColumn, text));
    // Line numbers are the view position plus one, so they come out as 1 and 3 although the ids
    // there are 3 and 1.
    EXPECT_EQ(text, u"1\r\n3");
    ASSERT_TRUE(columnCopyText(*table.view, nullptr, 1, text));
    EXPECT_EQ(text, u"c\r\nsay \"hi\"\r\na,b");
}

TEST(CopyTextTest, RowsInTheGivenColumnOrder) {
    Table table(u"a,b,c\n1,2,3\n4,5,6\n7,8,9\n");
    std::u16string text;
    ASSERT_TRUE(rowsCopyText(*table.view, {0, 2}, {2, 0}, u';', text));
    // The column list sets the order, so the third cell comes before the first and the second is
    // left out.
    EXPECT_EQ(text, u"3;1\r\n9;7");
    ASSERT_TRUE(rowsCopyText(*table.view, {1}, {LineNumberColumn, 1}, u'\t', text));
    EXPECT_EQ(text, u"2\t5");
    ASSERT_TRUE(rowsCopyText(*table.view, {}, {0, 1, 2}, u'\t', text));
    EXPECT_EQ(text, u"");
    // A row out of range reads as empty cells, as the grid would show none.
    ASSERT_TRUE(rowsCopyText(*table.view, {0, 99}, {0, 1}, u',', text));
    // The row that does not exist still gives a line: two empty cells with one delimiter between
    // them.
    EXPECT_EQ(text, u"1,2\r\n,");
}

TEST(CopyTextTest, NodesJoinedAndEmptyTextsSkipped) {
    JsonDocument doc;
    ASSERT_TRUE(parseJsonText(doc, u"{\"a\":1,\"b\":[true]}", false, 0));
    const TreeTableView outline(&doc, 10);
    std::vector<int32_t> rows;
    for (int32_t row = 0; row < outline.rowCount(); ++row) {
        rows.push_back(row);
    }
    rows.push_back(-1); // no node: no text, no line
    std::u16string text;
    ASSERT_TRUE(nodesCopyText(outline, rows, 2, text));
    EXPECT_EQ(text, u"$\r\n$.a\r\n$.b\r\n$.b[0]");
    ASSERT_TRUE(nodesCopyText(outline, {1, 2}, 0, text));
    // Each node gives a complete JSON text of its own; they are joined by a line break, not merged
    // into one object.
    EXPECT_EQ(text, copyNodeAs(outline, 1, 0) + u"\r\n" + copyNodeAs(outline, 2, 0));
}

TEST(CopyTextTest, TextPastTheLimitFailsAndLeavesNothing) {
    Table table(u"h\nabc\ndef\n");
    std::u16string text = u"old";
    // "abc", the break and "def" take 3 + 2 + 3 = 8 characters. So 7 fails and 8 passes: the break
    // counts and the limit itself is allowed.
    EXPECT_FALSE(columnCopyText(*table.view, nullptr, 0, text, 7));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(columnCopyText(*table.view, nullptr, 0, text, 8));
    EXPECT_EQ(text, u"abc\r\ndef");
    // The first line, "abc,abc", has 7 characters and fits in 10. The second passes the limit, and
    // the first is dropped with it.
    EXPECT_FALSE(rowsCopyText(*table.view, {0, 1}, {0, 0}, u',', text, 10));
    EXPECT_TRUE(text.empty());

    JsonDocument doc;
    ASSERT_TRUE(parseJsonText(doc, u"[\"a long enough value\"]", false, 0));
    const TreeTableView outline(&doc, 10);
    // One node is enough to fail: the value alone has 19 characters against a limit of 5.
    EXPECT_FALSE(nodesCopyText(outline, {0}, 0, text, 5));
    EXPECT_TRUE(text.empty());
}

TEST(CopyTextTest, DelimiterSetting) {
    const struct {
        const char16_t* setting;
        char16_t expected;
    } cases[] = {{u"", u'\t'},    {u";", u';'},    {u";,", u';'}, {u"TAB", u'\t'},
                 {u"tab", u'\t'}, {u"\\t", u'\t'}, {u"\\", u'\\'}};
    for (const auto& c : cases) {
        // An empty setting, "tab" in either case and a backslash followed by t all mean the tab
        // character. Otherwise the first character counts, so ";," gives ';' and a lone backslash
        // stands for itself.
        EXPECT_EQ(copyDelimiter(c.setting), c.expected);
    }
}

} // namespace
} // namespace mv
