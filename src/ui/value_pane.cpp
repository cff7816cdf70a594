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

std::u16string withCrLf(std::u16string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) {
            result.push_back(u'\r');
        }
        result.push_back(text[i]);
    }
    return result;
}

} // namespace detail

namespace {

std::u16string currentValue(const ViewerState& state) {
    if (!state.loaded || !state.rowView || state.currentRow < 0 ||
        state.currentRow >= state.rowView->visibleRowCount()) {
        return {};
    }
    const int32_t first = state.firstDataColumn();
    const int32_t columns = state.gridColumnCount();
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
    }
}

void refreshValuePane(ViewerState& state) {
    if (!isWindow(state.valuePane) || !state.valuePaneShown) {
        return;
    }
    const std::u16string text = detail::withCrLf(currentValue(state));
    // Setting an equal text would scroll the pane back to its top.
    if (paneText(state.valuePane) != text) {
        SetWindowTextW(state.valuePane, wide(text));
    }
}

void toggleValuePane(ViewerState& state) {
    state.valuePaneShown = !state.valuePaneShown;
    setSettingInt(u"value-pane", state.valuePaneShown ? 1 : 0);
    layoutViewer(state);
    refreshValuePane(state);
}

} // namespace mv
