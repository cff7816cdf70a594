// The host's Find: a cell-by-cell search of the displayed grid texts, forwards or backwards.
#include "ui/host_search.h"

#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "ui/cell_text.h"
#include "ui/columns.h"
#include "ui/grid.h"
#include "ui/status_bar.h"
#include "ui/tab_strip.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"

#include <climits>
#include <string>

namespace mv {
namespace {

// Searches the grid's cell texts from a position kept in ViewerState, so that each call carries on
// where the last one stopped. findText first decides whether to restart, continue or turn round,
// then walks the cells in the chosen direction and asks a CellMatcher about each. A hit is stored
// as the new position and shown by showMatch; running out of rows beeps and does not wrap round.
// Offsets are 1-based, with 0 for no match: forwards the offset is the first start allowed,
// backwards a start must lie before it.
constexpr int32_t EndOfCell = INT32_MAX;

// Every code unit from 0x80 up counts as part of a word, so "caf" is not a whole word in "café".
bool isWordChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           c == u'_' || c >= 0x80;
}

// CharLowerBuffW changes the characters in place and keeps the length, so a position found in the
// lowered copy also holds in the original text.
std::u16string lowered(std::u16string_view text) {
    std::u16string result(text);
    if (!result.empty()) {
        CharLowerBuffW(wide(result.data()), static_cast<DWORD>(result.size()));
    }
    return result;
}

// One search text prepared once for every cell it is tried on.
class CellMatcher {
public:
    CellMatcher(std::u16string_view text, bool matchCase, bool wholeWords)
        : needle_(matchCase ? std::u16string(text) : lowered(text)), matchCase_(matchCase),
          wholeWords_(wholeWords) {}

    int32_t first(std::u16string_view cell, int32_t from) const {
        const std::u16string hay = prepare(cell);
        return firstIn(hay, from);
    }

    int32_t last(std::u16string_view cell, int32_t before) const {
        if (before < 1) {
            before = EndOfCell;
        }
        const std::u16string hay = prepare(cell);
        int32_t found = 0;
        // Scans forwards and keeps the last start below `before`. Stepping by one lets matches
        // overlap: "aba" in "ababa" is found at 3, and with `before` 3 at 1.
        for (int32_t at = firstIn(hay, 1); at > 0 && at < before; at = firstIn(hay, at + 1)) {
            found = at;
        }
        return found;
    }

    size_t length() const { return needle_.size(); }

private:
    std::u16string prepare(std::u16string_view cell) const {
        return matchCase_ ? std::u16string(cell) : lowered(cell);
    }

    int32_t firstIn(const std::u16string& hay, int32_t from) const {
        if (needle_.empty() || from < 1) {
            return 0;
        }
        size_t start = static_cast<size_t>(from) - 1;
        while (start <= hay.size()) {
            const size_t at = hay.find(needle_, start);
            if (at == std::u16string::npos) {
                return 0;
            }
            const size_t end = at + needle_.size();
            const bool boundaryBefore = at == 0 || !isWordChar(hay[at - 1]);
            const bool boundaryAfter = end >= hay.size() || !isWordChar(hay[end]);
            // A hit that fails the word test is skipped and the scan resumes one character later.
            // For "cat" in "concat cat", index 3 is rejected because "n" precedes it; index 7
            // passes and gives position 8.
            if (!wholeWords_ || (boundaryBefore && boundaryAfter)) {
                return static_cast<int32_t>(at + 1);
            }
            start = at + 1;
        }
        return 0;
    }

    std::u16string needle_;
    bool matchCase_;
    bool wholeWords_;
};

bool isViewerWindow(HWND window) {
    wchar_t name[32] = {};
    // The class name is checked before findText asks viewerFromWindow for a state, so a handle to
    // some other window ends in 0.
    return window != nullptr && IsWindow(window) && GetClassNameW(window, name, 32) > 0 &&
           lstrcmpW(name, L"MirovelViewer") == 0;
}

void showMatch(ViewerState& state, int32_t row, int32_t column) {
    if (state.currentTab != 0) {
        switchTab(state, 0);
    }
    setCurrentCell(state, row, column);
    selectOnlyRow(state, row);
    updateStatusBar(state);
    if (isWindow(state.grid)) {
        SetFocus(state.grid);
    }
}

} // namespace

namespace detail {

int32_t findInCell(std::u16string_view cell, std::u16string_view text, int32_t from, bool matchCase,
                   bool wholeWords) {
    return CellMatcher(text, matchCase, wholeWords).first(cell, from);
}

int32_t findLastInCell(std::u16string_view cell, std::u16string_view text, int32_t before,
                       bool matchCase, bool wholeWords) {
    return CellMatcher(text, matchCase, wholeWords).last(cell, before);
}

} // namespace detail

int findText(HWND viewer, std::u16string_view text, uint32_t flags) {
    if (!isViewerWindow(viewer)) {
        return 0;
    }
    ViewerState* found = viewerFromWindow(viewer);
    if (found == nullptr) {
        return 0;
    }
    ViewerState& state = *found;
    completeColumns(state); // a match may lie in a column not appended yet
    if (!state.loaded || !state.rowView || text.empty() || state.rowView->visibleRowCount() < 1 ||
        state.gridColumnCount() < 1) {
        return 0;
    }
    const uint32_t kept = SEARCH_MATCH_CASE | SEARCH_WHOLE_WORDS;
    const bool backwards = (flags & SEARCH_BACKWARDS) != 0;
    const bool sameText = state.searchText == text;
    const bool reverses = sameText && backwards != ((state.searchFlags & SEARCH_BACKWARDS) != 0);
    // A new text or a changed case or whole-word flag restarts. SEARCH_FIND_FIRST does too, unless
    // the same text is now sought in the other direction, which continues from the current match.
    const bool restart = !sameText || (flags & kept) != (state.searchFlags & kept) ||
                         ((flags & SEARCH_FIND_FIRST) != 0 && !reverses);
    state.searchText = std::u16string(text);
    state.searchFlags = (flags & kept) | (backwards ? SEARCH_BACKWARDS : 0);

    if (restart) {
        // Expanding can change the number of visible rows, so it comes before the start row and
        // the row count are taken.
        if (state.outlineMode() && state.outline->expandMatches(text)) {
            state.rowView->rebuild();
            if (isWindow(state.grid)) {
                SendMessageW(state.grid, LVM_SETITEMCOUNT,
                             static_cast<WPARAM>(state.rowView->visibleRowCount()),
                             LVSICF_NOSCROLL);
                InvalidateRect(state.grid, nullptr, TRUE);
            }
        }
        if (backwards) {
            state.searchRow = state.rowView->visibleRowCount() - 1;
            state.searchColumn = state.gridColumnCount() - 1;
            state.searchOffset = EndOfCell;
        } else {
            state.searchRow = 0;
            state.searchColumn = 0;
            state.searchOffset = 1;
        }
    } else if (reverses) {
        // Step over the match the caret sits on, so the reversed search does not find it again.
        const auto length = static_cast<int32_t>(text.size());
        // After a forward hit at 5 of a 3-character text the offset is 8; turning back makes it 5,
        // so only starts before that hit qualify. The other way, 5 becomes 8. The check against
        // EndOfCell avoids overflow.
        if (backwards) {
            state.searchOffset -= length;
        } else {
            state.searchOffset =
                state.searchOffset > EndOfCell - length ? EndOfCell : state.searchOffset + length;
        }
    }
    if (state.searchRow < 0) {
        MessageBeep(0);
        return 0;
    }

    const CellMatcher matcher(text, (flags & SEARCH_MATCH_CASE) != 0,
                              (flags & SEARCH_WHOLE_WORDS) != 0);
    const int32_t rows = state.rowView->visibleRowCount();
    const int32_t columns = state.gridColumnCount();
    const int32_t step = backwards ? -1 : 1;
    const int32_t resetOffset = backwards ? EndOfCell : 1;
    int32_t row = state.searchRow;
    int32_t column = state.searchColumn;
    int32_t offset = state.searchOffset;
    // The stored column may no longer exist if the column count has changed since the last search.
    if (column < 0 || column >= columns) {
        column = backwards ? columns - 1 : 0;
        offset = resetOffset;
    }
    for (; row >= 0 && row < rows; row += step) {
        // The stored offset applies only to the first cell tried; each later cell is searched
        // whole. The `continue` for the line-number column still runs this step.
        for (; column >= 0 && column < columns; column += step, offset = resetOffset) {
            if (state.showLineNumbers && column == 0) {
                continue;
            }
            const std::u16string cell = gridCellText(state, row, column);
            const int32_t at = backwards ? matcher.last(cell, offset) : matcher.first(cell, offset);
            if (at > 0) {
                state.searchRow = row;
                state.searchColumn = column;
                state.searchOffset = backwards ? at : at + static_cast<int32_t>(matcher.length());
                showMatch(state, row, column);
                return 1;
            }
        }
        column = backwards ? columns - 1 : 0;
        offset = resetOffset;
    }
    // The row is now one past the last, or -1 backwards, so a plain repeat over the same rows
    // beeps again.
    state.searchRow = row;
    state.searchColumn = column;
    state.searchOffset = resetOffset;
    MessageBeep(0);
    return 0;
}

} // namespace mv
