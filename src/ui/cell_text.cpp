// Cell texts and titles of the grid, and the recognition of numbers for decimal alignment.
#include "ui/cell_text.h"

#include "table/row_view.h"
#include "text/plain_text.h"
#include "ui/viewer_state.h"

#include <algorithm>

namespace mv {

// Turns grid positions into displayed text and decides which texts count as numbers. When line
// numbers are shown they occupy grid column 0, so cell text and title both answer that column
// before mapping the others to model columns. The number helpers trim first and return views into
// the caller's text, which must stay alive while they are used. For measuring, columnSampleCount
// gives the number of rows and columnSampleRow turns each sample index into a row.
std::u16string gridCellText(const ViewerState& state, int32_t visibleRow, int32_t gridColumn) {
    if (!state.rowView) {
        return {};
    }
    if (state.showLineNumbers && gridColumn == 0) {
        // Widened before adding 1, so the largest row index cannot overflow.
        return decimalText(int64_t{visibleRow} + 1);
    }
    return state.rowView->visibleCellText(visibleRow, state.modelColumn(gridColumn));
}

std::u16string gridColumnTitle(const ViewerState& state, int32_t gridColumn) {
    if (state.showLineNumbers && gridColumn == 0) {
        return u"#";
    }
    if (!state.rowView) {
        return {};
    }
    const int32_t column = state.modelColumn(gridColumn);
    if (state.outlineMode()) {
        return column == 0 ? u"Name" : u"Value";
    }
    return state.rowView->columnTitle(column);
}

namespace detail {

std::u16string_view trimBlanks(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    size_t start = 0;
    size_t end = text.size();
    while (start < end && blank(text[start])) {
        ++start;
    }
    while (end > start && blank(text[end - 1])) {
        --end;
    }
    return text.substr(start, end - start);
}

namespace {
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isSign(char16_t c) {
    return c == u'+' || c == u'-';
}
} // namespace

// Writes `parts` only on success: "-12,50" gives "-12", ',' and "50". A second separator, as in
// "1.234,5", fails.
bool splitDecimalNumber(std::u16string_view text, DecimalParts& parts) {
    const std::u16string_view number = trimBlanks(text);
    size_t separatorAt = std::u16string_view::npos;
    for (size_t i = 0; i < number.size(); ++i) {
        const char16_t c = number[i];
        if (isDigit(c) || (i == 0 && isSign(c))) {
            continue;
        }
        if ((c == u'.' || c == u',') && separatorAt == std::u16string_view::npos) {
            separatorAt = i;
            continue;
        }
        return false;
    }
    // Rejects "12" (no separator), ".5", "5." and "-.5".
    if (separatorAt == std::u16string_view::npos || separatorAt == 0 ||
        separatorAt + 1 >= number.size() || (separatorAt == 1 && isSign(number[0]))) {
        return false;
    }
    parts.integerPart = number.substr(0, separatorAt);
    parts.separator = number[separatorAt];
    parts.fractionPart = number.substr(separatorAt + 1);
    return true;
}

bool isIntegerText(std::u16string_view text) {
    const std::u16string_view number = trimBlanks(text);
    if (number.empty()) {
        return false;
    }
    const size_t first = isSign(number[0]) ? 1 : 0;
    // A lone sign must fail here, since all_of is true for an empty range.
    if (number.size() <= first) {
        return false;
    }
    return std::all_of(number.begin() + static_cast<std::ptrdiff_t>(first), number.end(), isDigit);
}

int32_t columnSampleCount(int32_t rows, int32_t maxSamples, int32_t columns) {
    if (rows < 1 || maxSamples < 1) {
        return 0;
    }
    // With 10000 columns this gives 25 rows; with 300000 the division gives 0 and is raised to 1.
    const int64_t perColumn = std::max<int64_t>(1, ColumnSampleBudget / std::max(columns, 1));
    return static_cast<int32_t>(std::min<int64_t>(std::min(rows, maxSamples), perColumn));
}

int32_t columnSampleRow(int32_t rows, int32_t count, int32_t index) {
    if (rows < 2 || count < 2) {
        return 0;
    }
    // The product is 64-bit to avoid overflow. For 101 rows and 5 samples, indexes 0 to 4 give
    // rows 0, 25, 50, 75 and 100.
    return static_cast<int32_t>(static_cast<int64_t>(rows - 1) * index / (count - 1));
}

} // namespace detail
} // namespace mv
