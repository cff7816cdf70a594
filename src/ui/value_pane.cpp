// The value pane: the current cell's whole value, wrapped, under the grid.
#include "ui/value_pane.h"

#include "config/settings_store.h"
#include "table/row_view.h"
#include "ui/cell_text.h"
#include "ui/layout.h"
#include "ui/module.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"

#include <algorithm>

namespace mv {

namespace detail {

// Fills a read-only multiline edit control with the text of the current cell. refreshValuePane
// takes the value from currentValue, shownValue shortens it and withCrLf gives it the control's
// line ends; the text is set only where it differs from what the pane already holds. When the
// control wraps a line it calls wordBreak, which hands the question to valuePaneWordBreak. The
// pane's handle and its shown flag live in ViewerState, and a refresh before createValuePane has
// made the control does nothing.
std::u16string withCrLf(std::u16string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An LF that already follows a CR is left alone, so "a\nb\r\n" becomes "a\r\nb\r\n" and a
        // second pass would change nothing.
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) {
            result.push_back(u'\r');
        }
        result.push_back(text[i]);
    }
    return result;
}

std::u16string shownValue(std::u16string_view value) {
    if (value.size() <= ValuePaneMaxUnits) {
        return withCrLf(value);
    }
    size_t cut = ValuePaneMaxUnits;
    if (value[cut - 1] >= 0xD800 && value[cut - 1] <= 0xDBFF) {
        --cut; // not between the halves of a surrogate pair
    }
    // The value is cut before its line ends are converted, so the limit counts the value's own
    // units: 16384 LFs give a text of 32768 units plus the ellipsis.
    std::u16string shown = withCrLf(value.substr(0, cut));
    shown += u'\u2026';
    return shown;
}

int valuePaneWordBreak(std::u16string_view text, int index, int action) {
    const int count = static_cast<int>(text.size());
    index = std::clamp(index, 0, count);
    const auto blank = [&](int at) {
        const char16_t c = text[static_cast<size_t>(at)];
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    };
    if (action == WB_ISDELIMITER) {
        return index < count && blank(index) ? 1 : 0;
    }
    // Start of the next word: past the rest of this word, then past the blanks after it. In "ab
    // cd" index 1 gives 3; from the last word the answer is the text's length.
    if (action == WB_RIGHT) {
        while (index < count && !blank(index)) {
            ++index;
        }
        while (index < count && blank(index)) {
            ++index;
        }
        return index;
    }
    // Any other action is treated as WB_LEFT: back over blanks, then to the start of the word
    // before them. In "ab cd" index 4 gives 3, and index 3 gives 0.
    int start = index;
    while (start > 0 && blank(start - 1)) {
        --start;
    }
    const bool pastBlanks = start < index;
    while (start > 0 && !blank(start - 1)) {
        --start;
    }
    // Index 0 must return here, since index - 1 below would be -1.
    if (start > 0 || pastBlanks || index == 0) {
        return start;
    }
    // No blank on the line: left to itself the control forces a break, and Wine finds where by
    // shaping the line again for each character it takes off; with characters from a linked
    // font (emoji) a few thousand of them took a minute to wrap.
    int at = index - 1;
    const auto low = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    // With a surrogate pair in units 2 and 3 and index 4, `at` is first 3, the low half, and steps
    // back to 2, so the whole pair moves to the next line.
    if (at > 0 && low(text[static_cast<size_t>(at)])) {
        --at;
    }
    return at;
}

} // namespace detail

namespace {

int CALLBACK wordBreak(LPWSTR text, int index, int count, int action) {
    if (text == nullptr || count <= 0) {
        return 0;
    }
    return detail::valuePaneWordBreak(
        std::u16string_view(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(count)),
        index, action);
}

std::u16string currentValue(const ViewerState& state) {
    if (!state.loaded || !state.rowView || state.currentRow < 0 ||
        state.currentRow >= state.rowView->visibleRowCount()) {
        return {};
    }
    const int32_t first = state.firstDataColumn();
    const int32_t columns = state.gridColumnCount();
    // In outline mode the value always comes from the second data column, whichever column is
    // current; a column out of range, such as the line-number column, falls back to the first data
    // column.
    int32_t column = state.outlineMode() ? first + 1 : state.currentColumn;
    if (column < first || column >= columns) {
        column = first;
    }
    column = std::min(column, columns - 1);
    return gridCellText(state, state.currentRow, column);
}

std::u16string paneText(HWND pane) {
    const int length = GetWindowTextLengthW(pane);
    if (length <= 0) {
        return {};
    }
    // One unit more than the length, for the null that GetWindowTextW writes; the resize below
    // drops it again.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const int copied = GetWindowTextW(pane, wide(text.data()), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

} // namespace

void createValuePane(ViewerState& state) {
    if (state.valuePane != nullptr) {
        return;
    }
    state.valuePane = CreateWindowExW(
        0, L"Edit", L"", WS_CHILD | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 0, 100, 60,
        state.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_VALUE_PANE)), ownModule(),
        nullptr);
    if (!isWindow(state.valuePane)) {
        state.valuePane = nullptr;
        return;
    }
    SendMessageW(state.valuePane, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(wordBreak));
}

void refreshValuePane(ViewerState& state) {
    if (!isWindow(state.valuePane) || !state.valuePaneShown) {
        return;
    }
    const std::u16string text = detail::shownValue(currentValue(state));
    // Setting an equal text would scroll the pane back to its top.
    if (paneText(state.valuePane) != text) {
        SetWindowTextW(state.valuePane, wide(text));
    }
}

void toggleValuePane(ViewerState& state) {
    // The flag must flip before the refresh, which returns early while it is false; on showing,
    // the refresh catches up with the cells chosen while the pane was hidden.
    state.valuePaneShown = !state.valuePaneShown;
    setSettingInt(u"value-pane", state.valuePaneShown ? 1 : 0);
    layoutViewer(state);
    refreshValuePane(state);
}

} // namespace mv
