// The host's Find over the grid's displayed cell texts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

namespace mv {

// The host's search flags.
constexpr uint32_t SEARCH_FIND_FIRST = 1;
constexpr uint32_t SEARCH_MATCH_CASE = 2;
constexpr uint32_t SEARCH_WHOLE_WORDS = 4;
constexpr uint32_t SEARCH_BACKWARDS = 8;

// Finds the next (or previous) cell holding `text`, selects its row and makes it the current
// cell: 1 when found, else 0. ListSearchText and ListSearchTextW return this unchanged.
int findText(HWND viewer, std::u16string_view text, uint32_t flags);

namespace detail {
// The 1-based position of the first match at or after `from` (1-based), 0 when none.
int32_t findInCell(std::u16string_view cell, std::u16string_view text, int32_t from, bool matchCase,
                   bool wholeWords);
// The 1-based position of the last match starting before `before`; `before` below 1 means
// after the end of the cell. 0 when none.
int32_t findLastInCell(std::u16string_view cell, std::u16string_view text, int32_t before,
                       bool matchCase, bool wholeWords);
} // namespace detail

} // namespace mv
