// RowView: per-column filters, a stable sort and the visible rows over one ITableModel.
#pragma once

#include "platform/slices.h"
#include "text/table_model.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// One parsed filter text: contains (op 0), "=" equals, "!" does not contain, "<" and ">"
// (numeric when both sides are numbers, else ordinal).
struct ColumnFilter {
    char16_t op = 0;
    bool hasNumber = false; // "<" and ">" only: the operand is a number
    double number = 0;
    std::u16string operand;

    bool isActive() const { return op != 0 || !operand.empty(); }
};

// A decimal number with "." as the point, optional sign and exponent, blanks and tabs around
// it; no thousands separators, hexadecimal, inf or nan. Independent of the user's locale.
bool parseNumber(std::u16string_view text, double& value);
// The filter a text typed into a filter box stands for.
ColumnFilter parseColumnFilter(std::u16string_view filterText, bool caseSensitive);
// Parses `filterText` and tests `text` against it, as the row view tests a cell.
bool matchesFilter(std::u16string_view text, std::u16string_view filterText, bool caseSensitive);

namespace detail {
// Tests a cell against a parsed filter; `scratch` holds the lower-cased cell between calls.
bool passesFilter(std::u16string_view cell, const ColumnFilter& filter, bool caseSensitive,
                  std::u16string& scratch);

// A parsed filter made ready for testing the cells of a whole rebuild: a case-insensitive
// (does not) contain over ASCII cells runs as a bit-parallel search through a table of the
// operand's units, without lower-casing the cell; everything else is passesFilter.
class CellTester {
public:
    CellTester(const ColumnFilter& filter, bool caseSensitive);
    bool passes(std::u16string_view cell, std::u16string& scratch) const;

private:
    const ColumnFilter* filter_;
    bool caseSensitive_;
    bool bitParallel_ = false;
    uint64_t lastBit_ = 0;
    uint64_t masks_[128] = {}; // bit j: this ASCII unit lower-cases to operand unit j
};

// The sort keys of one column: each cell's text, prepared once for the natural compare (all in
// one buffer, so that comparisons stay within it), and whether it is a number, with its value.
class SortKeys {
public:
    struct Key {
        double value = 0;
        uint32_t textStart = 0;
        uint32_t textLength = 0;
        uint32_t position = 0; // the cell's place in the order the keys were added
        bool isNumber = false;
    };

    void reserve(size_t count) { keys_.reserve(count); }
    void add(std::u16string_view text);
    // The keys of `rows` in `column`, in that order. Every cell's number comes first; the
    // prepared texts are made only when some cell is not a number, since two numbers compare by
    // value alone. A model that reads its cells in place has a long column's keys made in
    // slices on several threads. With `shareEqualCells`, equal cells share one prepared text
    // (worth it where preparing one costs a system call).
    void build(const ITableModel& model, const std::vector<int32_t>& rows, int32_t column,
               bool shareEqualCells);
    size_t size() const { return keys_.size(); }
    const std::vector<Key>& keys() const { return keys_; }
    // The prepared form of the key's text (platform::appendNaturalKey).
    std::u16string_view text(const Key& key) const {
        return std::u16string_view(texts_).substr(key.textStart, key.textLength);
    }
    // -1, 0 or +1: numbers by value, anything else by the natural text order.
    int compare(const Key& a, const Key& b) const;

private:
    std::u16string texts_;
    std::vector<Key> keys_;
};

// Stable merge sort of the keys: the positions in sorted order. Stays in bounds and
// deterministic (for a given number of threads) even for a comparison that is not a consistent
// order (a column mixing numbers and texts). The keys themselves move through the merges, so
// that comparing two numbers reads memory in order. From ParallelSortKeys keys on, slices are
// sorted and merged on several threads.
std::vector<uint32_t> sortPositions(const SortKeys& keys, int32_t direction);
constexpr size_t ParallelSortKeys = size_t(1) << 16;

} // namespace detail

class RowView {
public:
    // The model must outlive the view; whoever replaces the model replaces the view too.
    RowView(const ITableModel* model, bool headerRow);

    void setCaseSensitive(bool caseSensitive);
    // Ignored for a column outside the filter texts.
    void setFilterText(ModelColumn column, std::u16string_view text);
    // A column outside the model or direction 0 clears the sort.
    void setSort(ModelColumn column, int32_t direction);
    // Recomputes the visible rows from the model as it is now.
    void rebuild();

    int32_t visibleRowCount() const {
        return allRowsShown_ ? allRowCount_ : static_cast<int32_t>(visibleRows_.size());
    }
    // The model row of a visible row, -1 out of range.
    ModelRow modelRow(VisibleRow visibleRow) const;
    std::u16string visibleCellText(VisibleRow visibleRow, ModelColumn column) const;
    // The header cell, or "Column N" (N from 1) when it is empty or there is no header row.
    std::u16string columnTitle(ModelColumn column) const;

    const ITableModel* model() const { return model_; }
    bool headerRow() const { return headerRow_; }
    bool caseSensitive() const { return caseSensitive_; }
    const std::vector<std::u16string>& filterTexts() const { return filterTexts_; }
    const std::vector<ColumnFilter>& filters() const { return filters_; }
    const std::vector<ModelRow>& visibleRows() const;
    ModelColumn sortColumn() const { return sortColumn_; }
    int32_t sortDirection() const { return sortDirection_; }

    // From this many rows on, a model that reads its cells in place is filtered on several
    // threads.
    static constexpr int32_t ParallelRows = 1 << 18;
    // The rows a thread of such a filter takes at a time.
    static constexpr int32_t FilterChunkRows = 1 << 16;

private:
    bool hasHeader() const;
    void parseFilters();
    void filterInSlices(int32_t firstRow, int32_t rows, const std::vector<int32_t>& active,
                        const std::vector<detail::CellTester>& testers);

    const ITableModel* model_ = nullptr;
    bool headerRow_ = false;
    bool caseSensitive_ = false;
    std::vector<std::u16string> filterTexts_;
    std::vector<ColumnFilter> filters_;
    // The model row of each visible row. Without a filter and a sort every row shows in file
    // order (`allRowsShown_`): the rows are then counted, not listed, until visibleRows() asks
    // for the list, since a load of millions of rows would otherwise fill it for nothing (so
    // visibleRows() is not for two threads at once).
    mutable std::vector<ModelRow> visibleRows_;
    bool allRowsShown_ = false;
    ModelRow firstShownRow_ = 0;
    int32_t allRowCount_ = 0;
    ModelColumn sortColumn_ = -1;
    int32_t sortDirection_ = 0;
};

} // namespace mv
