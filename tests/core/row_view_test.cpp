// RowView, filters and the number test: filter language, header row, stable sort, ranges.
#include "table/row_view.h"

#include "csv/csv_model.h"
#include "platform/platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A table of fixed cells; row 0 is whatever the test puts there.
class FixedTable final : public mv::ITableModel {
public:
    explicit FixedTable(std::vector<std::vector<std::u16string>> rows) : rows_(std::move(rows)) {}
    int32_t rowCount() const override { return static_cast<int32_t>(rows_.size()); }
    // The width is that of row 0 alone, and cellText checks a column against it and not against
    // the row's own length. Each row must therefore be at least as long as row 0; a shorter one
    // would be read past its end.
    int32_t columnCount() const override {
        return rows_.empty() ? 0 : static_cast<int32_t>(rows_[0].size());
    }
    // Positions outside the table give an empty text, so a view that asks too far gets a blank
    // cell and no failure.
    std::u16string cellText(int32_t row, int32_t column) const override {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
            return {};
        }
        return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
    }
    bool isCommentRow(int32_t) const override { return false; }
    bool isEditable(int32_t, int32_t) const override { return false; }
    // Public so that a test can change cells without the view being told, and then see what the
    // view does before and after a rebuild.
    std::vector<std::vector<std::u16string>> rows_;
};

// Reads through the visible rows, so the result shows the effect of filter and sort together, in
// display order.
std::vector<std::u16string> column(const mv::RowView& view, int32_t c) {
    std::vector<std::u16string> out;
    for (int32_t r = 0; r < view.visibleRowCount(); ++r) {
        out.push_back(view.visibleCellText(r, c));
    }
    return out;
}

TEST(ParseNumber, AcceptsOnlyPlainDecimals) {
    struct Case {
        const char16_t* text;
        bool isNumber;
        double value;
    };
    // Spaces and tabs around the number are allowed, inner ones are not. Digits on one side of the
    // point are enough, as in ".5" and "5.", but a lone point has none. An exponent needs digits
    // and takes no point. The no-break space and the fullwidth digit are refused, though other
    // parts of the program may treat them as space or digit.
    const Case cases[] = {
        {u" 42 ", true, 42},    {u"\t-3.5e+2", true, -350}, {u".5", true, 0.5},
        {u"5.", true, 5},       {u"+7", true, 7},           {u"1E3", true, 1000},
        {u"-0", true, 0},       {u"1e-2", true, 0.01},      {u"007", true, 7},
        {u"1,5", false, 0},     {u"1 000", false, 0},       {u"0x1F", false, 0},
        {u"1e", false, 0},      {u"1e+", false, 0},         {u"e5", false, 0},
        {u"1.2.3", false, 0},   {u"1e5.0", false, 0},       {u".", false, 0},
        {u"", false, 0},        {u"  ", false, 0},          {u"inf", false, 0},
        {u"nan", false, 0},     {u"+-1", false, 0},         {u"1e5e2", false, 0},
        {u"\u00a05", false, 0}, {u"\uff15", false, 0},      {u"$5", false, 0},
    };
    for (const auto& c : cases) {
        // The value is compared just for accepted texts; what a refused text leaves in it is not
        // fixed by this test.
        double value = -1;
        EXPECT_EQ(mv::parseNumber(c.text, value), c.isNumber) << std::u16string(c.text).size();
        if (c.isNumber) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
    double value = 0;
    // Too large for a double is still a number: 1e999 becomes infinity with the sign of the text,
    // so such a cell keeps comparing by value and does not fall back to text.
    ASSERT_TRUE(mv::parseNumber(u"1e999", value));
    EXPECT_TRUE(std::isinf(value) && value > 0);
    ASSERT_TRUE(mv::parseNumber(u"-1e999", value));
    EXPECT_TRUE(std::isinf(value) && value < 0);
    // The opposite end: too small for a double becomes zero and is still accepted.
    ASSERT_TRUE(mv::parseNumber(u"1e-999", value));
    EXPECT_EQ(value, 0.0);
    // A zero with a huge exponent is zero. Deciding on overflow from the exponent alone would
    // wrongly give infinity here.
    ASSERT_TRUE(mv::parseNumber(u"0.000e999", value));
    EXPECT_EQ(value, 0.0);
    // A hundred nines are just under 1e100, far more digits than a 64-bit integer holds, so
    // gathering them in one would overflow. The loose bound leaves room for rounding.
    ASSERT_TRUE(mv::parseNumber(std::u16string(100, u'9'), value));
    EXPECT_GT(value, 9e99);
}

TEST(MatchesFilter, FollowsTheFilterLanguage) {
    struct Case {
        const char16_t* cell;
        const char16_t* filter;
        bool caseSensitive;
        bool passes;
    };
    // An operator without an operand is an ordinary search text: "=" finds "a=b" and "!" finds
    // "!". With '<' and '>' two numbers compare by value, so "1e2" passes ">10"; if either side is
    // no number both compare as text, so "abc" passes ">10" and an empty cell passes "<5". The
    // blank cell against "> 5" also goes the text way and fails. Case sensitivity reaches '=' as
    // well as the plain search.
    const Case cases[] = {
        {u"a=b", u"=", false, true},
        {u"ab", u"=", false, false},
        {u"abc", u"=abc", false, true},
        {u"ABC", u"=abc", false, true},
        {u"ABC", u"=abc", true, false},
        {u"abcd", u"=abc", false, false},
        {u"yes", u"!x", false, true},
        {u"", u"!x", false, true},
        {u"xx", u"!x", false, false},
        {u"11", u">10", false, true},
        {u"1e2", u">10", false, true},
        {u"10", u">10", false, false},
        {u"9.5", u">10", false, false},
        {u"abc", u">10", false, true},
        {u"", u"<5", false, true},
        {u"4", u"<5", false, true},
        {u"40", u"<5", false, false},
        {u"6", u"> 5", false, true},
        {u" ", u"> 5", false, false},
        {u"x", u"> 5", false, true},
        {u"xABCx", u"Abc", false, true},
        {u"xABCx", u"Abc", true, false},
        {u"anything", u"", false, true},
        {u"b", u"<a", false, false},
        {u"a", u"<b", false, true},
        {u"ab", u">a", false, true},
        {u"!", u"!", false, true},
        {u"x", u"!", false, false},
        {u"\u00c9T\u00c9", u"\u00e9t\u00e9", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mv::matchesFilter(c.cell, c.filter, c.caseSensitive), c.passes)
            << "cell " << std::u16string(c.cell).size() << " filter "
            << std::u16string(c.filter).size();
    }
    // The operand is parsed once, along with the filter: "1e2" is stored as exactly 100, which is
    // why a plain equality check is enough.
    const mv::ColumnFilter f = mv::parseColumnFilter(u">1e2", false);
    EXPECT_EQ(f.op, u'>');
    EXPECT_TRUE(f.hasNumber);
    EXPECT_EQ(f.number, 100);
    // Equality stays a matter of text: '=' sets no number even when its operand looks like one.
    EXPECT_FALSE(mv::parseColumnFilter(u"=5", false).hasNumber);
    EXPECT_FALSE(mv::parseColumnFilter(u"", false).isActive());
}

TEST(RowView, HeaderRowTitlesAndRanges) {
    FixedTable table({{u"id", u"", u"name"}, {u"1", u"a", u"x"}, {u"2", u"b", u"y"}});
    mv::RowView view(&table, true);
    ASSERT_EQ(view.visibleRowCount(), 2);
    // With a header row, visible rows are shifted by one: visible row 0 is model row 1, and the
    // three model rows leave two to show.
    EXPECT_EQ(view.modelRow(0), 1);
    EXPECT_EQ(view.columnTitle(0), u"id");
    // An empty header cell falls back to a made-up title that counts from one, so column index 1
    // becomes "Column 2".
    EXPECT_EQ(view.columnTitle(1), u"Column 2");
    EXPECT_EQ(view.columnTitle(2), u"name");
    EXPECT_EQ(view.modelRow(-1), -1);
    EXPECT_EQ(view.modelRow(2), -1);
    EXPECT_EQ(view.visibleCellText(2, 0), u"");
    EXPECT_EQ(view.visibleCellText(-1, 0), u"");
    // There is one filter text per column from the start, before any filter is set.
    EXPECT_EQ(view.filterTexts().size(), 3u);

    mv::RowView plain(&table, false);
    EXPECT_EQ(plain.visibleRowCount(), 3);
    EXPECT_EQ(plain.columnTitle(2), u"Column 3");

    FixedTable empty({});
    // A header is asked for but there is no row to serve as one. The count must stop at 0 and not
    // become -1, and a title is still given for a column the model does not have.
    mv::RowView none(&empty, true);
    EXPECT_EQ(none.visibleRowCount(), 0);
    EXPECT_EQ(none.columnTitle(0), u"Column 1");
    // A view without a model must stand each call: it shows no rows, refuses the sort, ignores the
    // filter and gives empty cells.
    mv::RowView null(nullptr, true);
    EXPECT_EQ(null.visibleRowCount(), 0);
    null.setSort(0, 1);
    EXPECT_EQ(null.sortColumn(), -1);
    null.setFilterText(0, u"x");
    EXPECT_EQ(null.visibleCellText(0, 0), u"");
}

// Without a filter or a sort the rows are counted, not listed: every way of reading them gives
// what the listed rows give, before and after a filter or a sort came and went.
TEST(RowView, AllRowsInFileOrderReadAsAList) {
    FixedTable table({{u"id"}, {u"3"}, {u"1"}, {u"2"}, {u"1"}});
    struct Case {
        bool headerRow;
        std::vector<int32_t> rows;
    };
    const Case cases[] = {{true, {1, 2, 3, 4}}, {false, {0, 1, 2, 3, 4}}};
    for (const Case& c : cases) {
        mv::RowView view(&table, c.headerRow);
        // Compares the two ways of reading, row by row and as a list, with the same expected rows,
        // and probes one step beyond either end. A failed ASSERT leaves just this lambda, so the
        // steps after the call still run.
        const auto check = [&](const char* when) {
            ASSERT_EQ(view.visibleRowCount(), static_cast<int32_t>(c.rows.size())) << when;
            for (int32_t r = 0; r < view.visibleRowCount(); ++r) {
                EXPECT_EQ(view.modelRow(r), c.rows[static_cast<size_t>(r)]) << when;
            }
            EXPECT_EQ(view.modelRow(-1), -1) << when;
            EXPECT_EQ(view.modelRow(view.visibleRowCount()), -1) << when;
            EXPECT_EQ(view.visibleRows(), c.rows) << when;
        };
        check("at first");
        view.setFilterText(0, u"1");
        // The "1" cells are model rows 2 and 4. Without a header row "id" is filtered like any
        // other cell, but it holds no 1, so the count is 2 in both cases.
        EXPECT_EQ(view.visibleRowCount(), 2);
        view.setFilterText(0, u"");
        check("after a filter");
        view.setSort(0, 1);
        EXPECT_EQ(view.modelRow(0), 2); // "1" of row 2 first, the stable sort keeps file order
        // Just the size is compared, because the list is in sort order at this point and not in
        // file order.
        EXPECT_EQ(view.visibleRows().size(), c.rows.size());
        view.setSort(0, 0);
        check("after a sort");
    }
    FixedTable empty({{u"only a header"}});
    mv::RowView none(&empty, true);
    EXPECT_EQ(none.visibleRowCount(), 0);
    // One model row, taken by the header: visible row 0 must give -1. Adding the header offset
    // without a range check would give model row 1, which does not exist.
    EXPECT_EQ(none.modelRow(0), -1);
    EXPECT_TRUE(none.visibleRows().empty());
}

TEST(RowView, FiltersOnSeveralColumns) {
    FixedTable table({{u"h1", u"h2"},
                      {u"apple", u"10"},
                      {u"Apricot", u"3"},
                      {u"banana", u"12"},
                      {u"avocado", u"x"}});
    mv::RowView view(&table, true);
    view.setFilterText(0, u"ap");
    EXPECT_EQ(column(view, 0), (std::vector<std::u16string>{u"apple", u"Apricot"}));
    // Filters on several columns must pass together. Apricot has the "ap" but its 3 fails, banana
    // has a 12 but no "ap", so apple is left.
    view.setFilterText(1, u">5");
    EXPECT_EQ(column(view, 0), (std::vector<std::u16string>{u"apple"}));
    view.setCaseSensitive(true);
    view.setFilterText(0, u"A");
    view.setFilterText(1, u"");
    EXPECT_EQ(column(view, 0), (std::vector<std::u16string>{u"Apricot"}));
    // Columns outside the model are ignored, and the list of filter texts does not grow to make
    // room for them.
    view.setFilterText(5, u"ignored");
    view.setFilterText(-1, u"ignored");
    EXPECT_EQ(view.filterTexts().size(), 2u);

    // An edit that makes a row fail its filter drops it on the next rebuild.
    view.setCaseSensitive(false);
    view.setFilterText(0, u"an");
    EXPECT_EQ(view.visibleRowCount(), 1);
    // Changes the model behind the view's back. The row stays visible, as the next check shows,
    // since the filter is not applied again until rebuild().
    table.rows_[3][0] = u"cherry";
    EXPECT_EQ(view.visibleRowCount(), 1);
    view.rebuild();
    EXPECT_EQ(view.visibleRowCount(), 0);

    // The filter texts follow a model whose width changed.
    table.rows_[0].push_back(u"h3");
    // The table takes its width from row 0, which has just grown, so the other rows must grow too
    // before the view reads a third column from them.
    for (auto& row : table.rows_) {
        row.resize(3);
    }
    view.rebuild();
    EXPECT_EQ(view.filterTexts().size(), 3u);
    EXPECT_EQ(view.filters().size(), 3u);
}

// A delimited file large enough to be filtered on several threads (in more chunks of rows than
// threads, the last one short) gives the rows that the same cells give through the one-threaded
// path: quoted records (split through each thread's own field cache), doubled quotes of changing
// lengths (undoubled into each thread's one scratch), an edited cell, a deleted and an inserted
// row; then a sort of the quoted column over all rows.
TEST(RowView, FilteringInSlicesAgreesWithOneThread) {
    const int32_t records = mv::RowView::ParallelRows + 40000;
    std::u16string text = u"id,name,value\n";
    for (int32_t i = 0; i < records; ++i) {
        const std::u16string id = mv::platform::fromUtf8(std::to_string(i));
        const std::u16string value =
            mv::platform::fromUtf8(std::to_string((int64_t{i} * 7919) % 1000));
        switch (i % 5) {
        case 0:
            text += id + u",plain" + id + u"," + value + u"\n";
            break;
        case 1:
            text += id + u",\"comma, ap" + id + u"\"," + value + u"\n";
            break;
        case 2:
            text += id + u",\"say \"\"Apex\"\"\"," + value + u"\n";
            break;
        case 3:
            text += id + u",\"\"\"Ap\"\" " + id.substr(0, 1 + i % 6) + u"\"," + value + u"\n";
            break;
        default:
            text += id + u",apple," + value + u"\n";
            break;
        }
    }
    mv::CsvModel csv;
    ASSERT_TRUE(csv.parse(std::move(text), mv::CsvOptions{}));
    ASSERT_TRUE(csv.setCell(5, 1, u"aperture"));
    ASSERT_TRUE(csv.deleteRow(9));
    ASSERT_TRUE(csv.insertRowBelow(100));
    ASSERT_TRUE(csv.setCell(101, 1, u"apricot"));
    ASSERT_TRUE(csv.setCell(101, 2, u"999"));

    std::vector<std::vector<std::u16string>> cells;
    for (int32_t row = 0; row < csv.rowCount(); ++row) {
        cells.push_back({csv.cellText(row, 0), csv.cellText(row, 1), csv.cellText(row, 2)});
    }
    FixedTable table(std::move(cells));
    const struct {
        int32_t column;
        const char16_t* filter;
    } filters[] = {{1, u"ap"}, {2, u">500"}, {1, u"!plain"}, {1, u"=say \"apex\""}};
    mv::RowView sliced(&csv, true);
    mv::RowView plain(&table, true);
    for (const auto& f : filters) {
        sliced.setFilterText(f.column, f.filter);
        plain.setFilterText(f.column, f.filter);
        ASSERT_GT(plain.visibleRowCount(), 0);
        EXPECT_EQ(sliced.visibleRows(), plain.visibleRows()) << "after " << f.column;
    }
    sliced.setSort(2, -1);
    plain.setSort(2, -1);
    EXPECT_EQ(sliced.visibleRows(), plain.visibleRows());
    for (mv::RowView* view : {&sliced, &plain}) {
        view->setFilterText(1, u"");
        view->setFilterText(2, u"");
        view->setSort(1, 1);
    }
    EXPECT_EQ(sliced.visibleRows(), plain.visibleRows());
}

// A long column of a delimited file has its sort keys made in slices, and a column of numbers
// alone gets no prepared texts: the order is the one a table read through cellText gives on one
// thread. Columns: numbers only; numbers among texts (a number then compares as text, '10'
// before '9x'); texts with ties, empty cells and digit runs.
TEST(RowView, SortKeysInSlicesAgreeWithOneThread) {
    // More than twice the threshold for making keys in slices, with an uneven remainder.
    const int32_t records = static_cast<int32_t>(mv::detail::ParallelSortKeys) * 2 + 301;
    const char16_t* const words[] = {u"pear", u"Apple", u"apple", u"fig 10", u"fig 9", u"", u"9x"};
    std::u16string text = u"number,mixed,word\n";
    std::vector<std::vector<std::u16string>> cells = {{u"number", u"mixed", u"word"}};
    for (int32_t i = 0; i < records; ++i) {
        // A repeatable scatter: the product wraps at 32 bits and the shift drops the weakest low
        // bits. For i = 1 pick is 20737779, which gives the number "416.6", the word "9x" and, as
        // pick is a multiple of 3, "9x" again as the mixed cell. For i = 2 it is 7921126: "168.3",
        // "fig 10" and the mixed cell "16", the first two characters of the number.
        const uint32_t pick = (static_cast<uint32_t>(i) * 2654435761u) >> 7;
        const std::u16string number = mv::platform::fromUtf8(
            std::to_string(static_cast<int>(pick % 2001) - 1000) + "." + std::to_string(pick % 7));
        const std::u16string word = words[pick % 7];
        const std::u16string mixed = pick % 3 == 0 ? word : number.substr(0, 2);
        // The same three texts go to both tables. None of them holds a comma or a quote, so they
        // can be joined without quoting.
        text += number + u"," + mixed + u"," + word + u"\n";
        cells.push_back({number, mixed, word});
    }
    mv::CsvModel csv;
    ASSERT_TRUE(csv.parse(std::move(text), mv::CsvOptions{}));
    FixedTable table(std::move(cells));
    for (int32_t sortColumn = 0; sortColumn < 3; ++sortColumn) {
        for (const int32_t direction : {1, -1}) {
            SCOPED_TRACE(testing::Message()
                         << "column " << sortColumn << ", direction " << direction);
            mv::RowView plain(&table, true);
            plain.setSort(sortColumn, direction);
            mv::RowView sliced(&csv, true);
            sliced.setSort(sortColumn, direction);
            EXPECT_EQ(sliced.visibleRows(), plain.visibleRows());
            // Limits the threads until the end of the loop body. It has to come after the sliced
            // view has sorted, or that one would run on a single thread too and the slices would
            // go untested.
            const mv::test::ThreadBudget oneThread("1");
            mv::RowView single(&csv, true);
            single.setSort(sortColumn, direction);
            EXPECT_EQ(single.visibleRows(), plain.visibleRows());
        }
    }
}

// Keys made with equal cells sharing one prepared text are the keys made one by one: columns
// of few distinct texts, of distinct texts only (past the sample after which a slice stops
// looking for equal cells) and of both, in slices and on one thread.
TEST(SortKeys, SharedTextsAreTheKeysMadeOneByOne) {
    const int32_t records = static_cast<int32_t>(mv::detail::ParallelSortKeys) * 2 + 77;
    std::u16string text = u"few,distinct,both\n";
    for (int32_t i = 0; i < records; ++i) {
        const std::u16string few = u"w" + mv::platform::fromUtf8(std::to_string(i % 37));
        const std::u16string distinct = u"row " + mv::platform::fromUtf8(std::to_string(i));
        // The third column is distinct in its first half and repeats 37 texts in its second, so
        // both sharing and the lack of it occur within one column.
        text += few + u"," + distinct + u"," + (i < records / 2 ? distinct : few) + u"\n";
    }
    mv::CsvModel csv;
    ASSERT_TRUE(csv.parse(std::move(text), mv::CsvOptions{}));
    // The keys are built for model rows from 1 on, leaving out the header row. Key i thus belongs
    // to model row i + 1.
    std::vector<int32_t> rows;
    for (int32_t row = 1; row < csv.rowCount(); ++row) {
        rows.push_back(row);
    }
    // A null budget stands for all threads. The cast is needed because a braced list of nullptr
    // and a string literal has no common type to deduce.
    for (const char* threads : {static_cast<const char*>(nullptr), "1"}) {
        const mv::test::ThreadBudget budget(threads);
        for (int32_t column = 0; column < 3; ++column) {
            SCOPED_TRACE(testing::Message() << "column " << column << ", threads "
                                            << (threads == nullptr ? "all" : threads));
            // The last argument is the one difference between the two builds: true lets equal
            // cells share a prepared text, false makes each text by itself.
            mv::detail::SortKeys shared;
            shared.build(csv, rows, column, true);
            mv::detail::SortKeys single;
            single.build(csv, rows, column, false);
            ASSERT_EQ(shared.size(), single.size());
            for (size_t i = 0; i < single.size(); ++i) {
                // Texts are fetched through each object's own keys, since a key means something
                // only to the SortKeys that made it. Where the text is stored may differ between
                // the two; what it says may not.
                ASSERT_EQ(shared.text(shared.keys()[i]), single.text(single.keys()[i])) << i;
            }
            // Equal texts are not the whole key: the sort also reads isNumber and value, so the
            // resulting order is compared as well.
            EXPECT_EQ(mv::detail::sortPositions(shared, 1), mv::detail::sortPositions(single, 1));
        }
    }
}

// Past the size from which slices are sorted on several threads, the order is the stable order
// of the same comparison: texts with many ties, numbers, and both directions; an odd number of
// keys leaves uneven slices.
TEST(SortPositions, SlicedSortIsTheStableSort) {
    const size_t count = mv::detail::ParallelSortKeys * 3 + 17;
    const char16_t* const words[] = {u"pear",  u"Apple", u"apple", u"fig 10",
                                     u"fig 9", u"",      u"kiwi"};
    for (const bool numbers : {false, true}) {
        mv::detail::SortKeys keys;
        keys.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            // The multiplier leaves 5 when divided by 7, so with a 64-bit size_t pick runs 0, 5,
            // 3, 1, 6, 4, 2 and starts again. Neighbours differ, and each value returns after
            // seven keys, which spreads ties over all slices.
            const size_t pick = (i * 2654435761u) % 7;
            keys.add(numbers ? mv::platform::fromUtf8(std::to_string(int(pick) - 3)) : words[pick]);
        }
        for (const int32_t direction : {1, -1}) {
            SCOPED_TRACE(testing::Message()
                         << "numbers " << numbers << ", direction " << direction);
            std::vector<uint32_t> expected(count);
            for (size_t i = 0; i < count; ++i) {
                expected[i] = static_cast<uint32_t>(i);
            }
            const auto& all = keys.keys();
            // The reference order, made from positions 0, 1, 2 and so on. Since the start is
            // ascending, a stable sort leaves tied keys with rising positions, and the sliced sort
            // must merge its slices to the same effect.
            std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
                const auto& x = all[a];
                const auto& y = all[b];
                if (x.isNumber && y.isNumber) {
                    // Descending swaps the comparison and does not reverse an ascending result.
                    // Ties give false in both directions, so they keep their order; a reversal
                    // would turn them round.
                    return direction > 0 ? x.value < y.value : x.value > y.value;
                }
                // Tested against exactly -1 and 1, so compare must return those and not just any
                // negative or positive value. A 0 makes neither key come first.
                return keys.compare(x, y) == (direction > 0 ? -1 : 1);
            });
            EXPECT_EQ(mv::detail::sortPositions(keys, direction), expected);
        }
    }
}

// The values of a one-column table (plus a column with the model row), sorted.
std::vector<std::u16string> sorted(const std::vector<std::u16string>& values, int32_t direction,
                                   int32_t sortColumn = 0) {
    std::vector<std::vector<std::u16string>> rows;
    for (size_t i = 0; i < values.size(); ++i) {
        // The row's index as digits, kept beside the value. Widening char by char is enough
        // because digits are ASCII.
        std::u16string tag;
        for (const char c : std::to_string(i)) {
            tag += static_cast<char16_t>(c);
        }
        rows.push_back({values[i], tag});
    }
    FixedTable table(std::move(rows));
    // No header row, so the first value is sorted along with the others.
    mv::RowView view(&table, false);
    view.setSort(sortColumn, direction);
    return column(view, direction == 99 ? 1 : 0);
}

using Texts = std::vector<std::u16string>;

TEST(RowView, SortsStablyWithNaturalOrder) {
    // Numbers go by value, 9 before 10. The empty cell is no number, so it compares as text and
    // comes before them, and "x" comes after.
    EXPECT_EQ(sorted({u"10", u"9", u"x", u""}, 1), (Texts{u"", u"9", u"10", u"x"}));
    EXPECT_EQ(sorted({u"a2", u"A10", u"a1"}, 1), (Texts{u"a1", u"a2", u"A10"}));
    EXPECT_EQ(sorted({u"a2", u"A10", u"a1"}, -1), (Texts{u"A10", u"a2", u"a1"}));
    // Compared by value, with 1e1 as 10 and the blanks around 3 ignored. The cells come back as
    // they were written, not in the form used for comparing.
    EXPECT_EQ(sorted({u"-1.5", u"1e1", u" 3 ", u"2"}, 1), (Texts{u"-1.5", u"2", u" 3 ", u"1e1"}));
    // Equal keys keep model order in both directions.
    EXPECT_EQ(sorted({u"1.0", u"2", u"1"}, 1), (Texts{u"1.0", u"1", u"2"}));
    // 1.0 and 1 are equal by value, so they stay in model order behind the 2. Reversing the
    // ascending result would give 2, 1, 1.0.
    EXPECT_EQ(sorted({u"1.0", u"2", u"1"}, -1), (Texts{u"2", u"1.0", u"1"}));
    EXPECT_EQ(sorted({u"abc", u"b", u"ABC"}, -1), (Texts{u"b", u"abc", u"ABC"}));
    EXPECT_EQ(sorted({u"abc", u"b", u"ABC"}, 1), (Texts{u"abc", u"ABC", u"b"}));
}

TEST(RowView, SetSortClearsOnBadArguments) {
    FixedTable table({{u"b"}, {u"a"}, {u"c"}});
    mv::RowView view(&table, false);
    // Just the sign of the direction counts: -7 is stored as -1, and 3 further down as 1.
    view.setSort(0, -7);
    EXPECT_EQ(view.sortDirection(), -1);
    EXPECT_EQ(column(view, 0), (Texts{u"c", u"b", u"a"}));
    // Column 1 does not exist. The call drops the sort that was in force and does not keep it, so
    // the rows are back in model order.
    view.setSort(1, 1);
    EXPECT_EQ(view.sortColumn(), -1);
    EXPECT_EQ(view.sortDirection(), 0);
    EXPECT_EQ(column(view, 0), (Texts{u"b", u"a", u"c"}));
    view.setSort(0, 3);
    EXPECT_EQ(view.sortDirection(), 1);
    view.setSort(0, 0);
    EXPECT_EQ(view.sortColumn(), -1);
    EXPECT_EQ(column(view, 0), (Texts{u"b", u"a", u"c"}));
}

TEST(RowView, SortsAColumnMixingNumbersAndTexts) {
    // Numbers compare by value and everything else as text, which is no consistent order over
    // such a column; the sort must still end, keep every row once and give the same answer twice.
    std::vector<std::u16string> values;
    // The pool holds real cycles: 9 is before 1e1 by value, 1e1 before 2a as text, and 2a before 9
    // as text again. The standard sorts require a consistent order and promise nothing for such a
    // comparison.
    const char16_t* pool[] = {u"10",  u"9",  u"x9", u"x10", u"",  u"1e1",
                              u"abc", u"-2", u"2a", u"9.5", u"B", u"10b"};
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Takes the upper bits of the generator, because the low bits of one that wraps at a power
        // of two repeat after a short period.
        values.push_back(pool[(seed >> 16) % (sizeof pool / sizeof pool[0])]);
    }
    for (const int32_t direction : {1, -1}) {
        const Texts once = sorted(values, direction);
        EXPECT_EQ(once, sorted(values, direction));
        // Sorting both copies by plain code units takes the order out of the comparison: they are
        // equal exactly when no value was lost or doubled.
        Texts a = once;
        Texts b = values;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
    }
}

TEST(MatchesFilter, CaseInsensitiveSearchAgreesWithLowerCasedCells) {
    // The searches that skip lower-casing ASCII cells against the plain definition: lower-case
    // the cell, then look for the lower-cased operand. Units beyond ASCII include the two that
    // lower-case to ASCII letters (dotted capital I, Kelvin sign).
    const char16_t pool[] = {u'a', u'A', u'b', u'B',  u'i',   u'I', u'k', u'K',
                             u'=', u'!', u' ', 0x130, 0x212A, 0xC9, 0xE9, 0x416};
    uint32_t seed = 99;
    // Fixed seed and own arithmetic, so a failing round number can be reproduced.
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const auto random = [&](uint32_t maxLength, uint32_t poolSize) {
        std::u16string text(next(maxLength + 1), u'a');
        for (char16_t& c : text) {
            c = pool[next(poolSize)];
        }
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        // The first 11 units of the pool are the ASCII ones, '=', '!' and the space among them. A
        // new ASCII unit has to go before 0x130 and this count has to follow.
        const uint32_t poolSize = round % 2 == 0 ? 11 : 16; // ASCII only, or mixed
        const std::u16string cell = random(12, poolSize);
        std::u16string filter = random(3, poolSize);
        // Puts '!' in front in a third of the rounds, since chance alone would seldom start a
        // filter with it. If the rest is empty, the lone "!" is a plain search text again.
        if (round % 3 == 0) {
            filter.insert(0, 1, u'!');
        }
        // Parsed to learn how the filter is read, as its first unit may be an operator or part of
        // the text. Parsing without case sensitivity must lower-case the operand, since it is
        // looked for in the lowered cell below.
        const mv::ColumnFilter parsed = mv::parseColumnFilter(filter, false);
        const std::u16string lowered = mv::platform::toLower(cell);
        bool expected = true;
        if (parsed.op == u'!') {
            expected = lowered.find(parsed.operand) == std::u16string::npos;
        } else if (parsed.op == 0 && !parsed.operand.empty()) {
            expected = lowered.find(parsed.operand) != std::u16string::npos;
        } else {
            // Left out: an '=' with an operand, which is no search within the cell, and an empty
            // filter, which has nothing to look for.
            continue;
        }
        ASSERT_EQ(mv::matchesFilter(cell, filter, false), expected) << "round " << round;
        // The row view prepares the filter once for all cells of a rebuild.
        FixedTable table({{cell}});
        // Without a header row the single cell is itself filtered, so the row count is the
        // verdict: 1 if it passes and 0 if not. Both routes, the direct call and the prepared
        // filter, must match the plain definition.
        mv::RowView view(&table, false);
        view.setFilterText(0, filter);
        ASSERT_EQ(view.visibleRowCount(), expected ? 1 : 0) << "round " << round;
    }
}

} // namespace
