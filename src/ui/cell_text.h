// The displayed texts of grid cells and column titles, and the number shapes decimal alignment
// uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

struct ViewerState;

// The text a grid cell shows: the line number (visible row + 1) in the line-number column,
// otherwise the row view's cell of the model column; empty without a row view. Copying,
// searching, the value pane and type-ahead all read cells through this one function.
std::u16string gridCellText(const ViewerState& state, int32_t visibleRow, int32_t gridColumn);

// "#" for the line-number column; "Name" / "Value" in the outline; else the row view's title.
std::u16string gridColumnTitle(const ViewerState& state, int32_t gridColumn);

namespace detail {

// The text without blanks and tabs at either end.
std::u16string_view trimBlanks(std::u16string_view text);

// A decimal number split at its one separator ("." or ","); the parts view the caller's text.
struct DecimalParts {
    std::u16string_view integerPart; // sign included
    char16_t separator = 0;
    std::u16string_view fractionPart;
};

// Digits with one "." or "," inside, an optional leading sign; trims blanks and tabs first.
// The separator may not open the number, close it, or follow the sign directly.
bool splitDecimalNumber(std::u16string_view text, DecimalParts& parts);
// An optional sign followed by at least one digit and nothing else; trims blanks and tabs first.
bool isIntegerText(std::u16string_view text);

// How many rows the column measurement samples for `rows` visible rows, the setting
// `max-column-samples` and `columns` grid columns; 0 when rows or the setting is below 1. The
// cells sampled in all stay within ColumnSampleBudget (at least one row each), so a file of
// thousands of columns opens as fast as one of a few.
constexpr int64_t ColumnSampleBudget = 250000;
int32_t columnSampleCount(int32_t rows, int32_t maxSamples, int32_t columns);
// Sample i of n, spread evenly from the first to the last visible row.
int32_t columnSampleRow(int32_t rows, int32_t count, int32_t index);

} // namespace detail
} // namespace mv
