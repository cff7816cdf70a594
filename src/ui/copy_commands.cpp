// The copy commands: what the grid shows, collected by the copy texts of the table layer.
#include "ui/copy_commands.h"

#include "config/settings_store.h"
#include "table/copy_text.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "ui/cell_text.h"
#include "ui/clipboard.h"
#include "ui/grid.h"
#include "ui/lister_keys.h"
#include "ui/viewer_state.h"

#include <commctrl.h>

#include <string>

namespace mv {
namespace {

// Collects what the grid shows or has selected, lets the table layer turn it into text and passes
// that text to the clipboard. Grid columns, which count "#" while line numbers are shown, become
// model columns on the way, and copyNodes likewise turns grid rows into model rows. copyKey only
// chooses between the cell, column and row commands. Column, row and node texts pass through
// putOnClipboard, which drops a text that failed to build, while copyCell has no such failure and
// writes directly.
int32_t selectedCount(const ViewerState& state) {
    return isWindow(state.grid) ? static_cast<int32_t>(ListView_GetSelectedCount(state.grid)) : 0;
}

// The copy-text column of a grid column: the line-number column, or the model column.
int32_t copyColumnOf(const ViewerState& state, int32_t gridColumn) {
    return state.showLineNumbers && gridColumn == 0 ? LineNumberColumn
                                                    : state.modelColumn(gridColumn);
}

// The grid columns in the header's display order, without "#" and the hidden (0-wide) ones.
std::vector<int32_t> shownColumnsInDisplayOrder(const ViewerState& state) {
    const int32_t count = state.gridColumnCount();
    // Starts as 0, 1, 2 and so on, so that without a header window the columns still come out in
    // grid order.
    std::vector<int> order(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        order[static_cast<size_t>(i)] = i;
    }
    if (count > 0 && isWindow(state.header)) {
        SendMessageW(state.header, HDM_GETORDERARRAY, static_cast<WPARAM>(count),
                     reinterpret_cast<LPARAM>(order.data()));
    }
    std::vector<int32_t> columns;
    columns.reserve(order.size());
    for (const int gridColumn : order) {
        // The array lists grid columns by display position: with line numbers shown, {0, 2, 1}
        // drops 0 and gives the model columns of 2 and then 1. A width of 0 is what marks a column
        // as hidden here.
        if (gridColumn < 0 || gridColumn >= count || (state.showLineNumbers && gridColumn == 0) ||
            gridColumnWidth(state, gridColumn) == 0) {
            continue;
        }
        columns.push_back(state.modelColumn(gridColumn));
    }
    return columns;
}

void putOnClipboard(const ViewerState& state, bool built, const std::u16string& text) {
    // A text that could not be built leaves the clipboard as it was.
    if (built) {
        setClipboardText(state.hwnd, text);
    }
}

} // namespace

std::vector<int32_t> selectedGridRows(const ViewerState& state) {
    std::vector<int32_t> rows;
    if (!isWindow(state.grid)) {
        return rows;
    }
    rows.reserve(static_cast<size_t>(selectedCount(state)));
    int row = -1;
    // The search begins after the row it is given, so -1 starts at row 0 and each hit starts the
    // next search. This gives ascending order without a sort.
    while ((row = ListView_GetNextItem(state.grid, row, LVNI_SELECTED)) >= 0) {
        rows.push_back(row);
    }
    return rows;
}

void copyCell(ViewerState& state) {
    std::u16string text;
    if (state.currentRow >= 0 && state.currentColumn >= 0) {
        text = gridCellText(state, state.currentRow, state.currentColumn);
    }
    setClipboardText(state.hwnd, text);
}

void copyColumn(ViewerState& state) {
    std::u16string text;
    // Stays true when there is no current column or row view, so the empty text is then passed on
    // as a built one.
    bool built = true;
    if (state.currentColumn >= 0 && state.rowView) {
        const int32_t column = copyColumnOf(state, state.currentColumn);
        if (selectedCount(state) >= 2) {
            const std::vector<int32_t> rows = selectedGridRows(state);
            built = columnCopyText(*state.rowView, &rows, column, text);
        } else {
            // A null row list stands for every visible row; an empty list would instead mean no
            // rows.
            built = columnCopyText(*state.rowView, nullptr, column, text);
        }
    }
    putOnClipboard(state, built, text);
}

void copyRows(ViewerState& state) {
    std::u16string text;
    bool built = true;
    if (state.rowView) {
        const char16_t delimiter = copyDelimiter(getSettingString(u"column-delimiter", u"\t"));
        // Only the selection counts here: unlike copyNodes, there is no fallback to the current
        // row.
        const std::vector<int32_t> rows = selectedGridRows(state);
        built =
            rowsCopyText(*state.rowView, rows, shownColumnsInDisplayOrder(state), delimiter, text);
    }
    putOnClipboard(state, built, text);
}

void copyKey(ViewerState& state) {
    // The high bit of GetKeyState means the key is down. Shift is tested before Ctrl, so with both
    // held the rows are copied.
    if ((GetKeyState(VK_SHIFT) & 0x8000) != 0) {
        copyRows(state);
    } else if (ctrlDown()) {
        // More than one selected row is also copyColumn's own limit, so this branch copies the
        // selected cells and never the whole column.
        copyColumn(state);
    } else if (getSettingInt(u"copy-column", 0) != 0 && selectedCount(state) > 1) {
        copyColumn(state);
    } else {
        copyCell(state);
    }
}

void copyNodes(ViewerState& state, int format) {
    if (!state.outlineMode() || !state.rowView) {
        return;
    }
    std::vector<int32_t> modelRows;
    // Any selection takes precedence, even when the current row lies outside it. Rows without a
    // model row come back negative and are left out.
    if (selectedCount(state) > 0) {
        for (const int32_t row : selectedGridRows(state)) {
            const int32_t modelRow = state.rowView->modelRow(row);
            if (modelRow >= 0) {
                modelRows.push_back(modelRow);
            }
        }
    } else if (state.rowView->modelRow(state.currentRow) >= 0) {
        modelRows.push_back(state.rowView->modelRow(state.currentRow));
    }
    std::u16string text;
    // `text` is filled by one argument and passed by another. This works in either order of
    // evaluation because putOnClipboard takes it by reference; taken by value, it could be copied
    // while still empty.
    putOnClipboard(state, nodesCopyText(*state.outline, modelRows, format, text), text);
}

} // namespace mv
