// The grid's notifications, type-ahead, moving the current cell and the refresh after edits.
#include "ui/grid.h"

#include "table/row_view.h"
#include "ui/cell_text.h"
#include "ui/columns.h"
#include "ui/filter_row.h"
#include "ui/grid_draw.h"
#include "ui/status_bar.h"
#include "ui/value_pane.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"

#include <algorithm>
#include <string>

namespace mv {
namespace {

// Answers the grid's notifications and keeps the current cell, the selection and the views around
// the grid in step. The list view is virtual and stores no text: handleGridNotify fetches each
// cell through gridCellText when asked, and passes painting, type-ahead and header clicks on. Rows
// are positions among the visible rows of rowView and columns are list-view columns, so both can
// point elsewhere after a rebuild, and refreshAfterDataChange therefore drops the current cell.
// Arrow keys go through moveCurrentCell, which stores the cell, selects its row and then scrolls
// sideways to it.
constexpr int32_t MaxTypeAheadRows = 100000;

// The high bit means the key is down. GetKeyState reports the state as of the message being
// handled, so a key released since then still counts.
bool keyHeld(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

// From `from` towards `step`, the nearest column with a width; -1 when there is none.
int32_t nearestShownColumn(const ViewerState& state, int32_t from, int32_t step) {
    const int32_t columns = state.gridColumnCount();
    // A start outside the columns ends the loop at once, so callers may pass column + step at
    // either edge and get -1.
    for (int32_t column = from; column >= 0 && column < columns; column += step) {
        if (gridColumnWidth(state, column) > 0) {
            return column;
        }
    }
    return -1;
}

} // namespace

bool gridCellRect(const ViewerState& state, int32_t row, int32_t gridColumn, RECT& rect) {
    rect = RECT{};
    if (!isWindow(state.grid)) {
        return false;
    }
    // LVM_GETSUBITEMRECT reads its input from the rectangle it fills: top carries the subitem
    // index and left the part wanted.
    rect.top = gridColumn;
    rect.left = LVIR_BOUNDS;
    if (!state.askGrid(LVM_GETSUBITEMRECT, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&rect))) {
        return false;
    }
    // Subitem 0 reports the bounds of the whole row, so the right edge is worked out again: a left
    // edge of -30 and a width of 100 give 70.
    if (gridColumn == 0) {
        rect.right = rect.left + gridColumnWidth(state, 0);
    }
    return true;
}

int32_t gridColumnWidth(const ViewerState& state, int32_t gridColumn) {
    if (!isWindow(state.grid) || gridColumn < 0) {
        return 0;
    }
    // A column still due to be appended has the width it will get, not the list view's 0,
    // which would read as hidden; one not measured yet counts as shown.
    if (gridColumn >= state.columnsStanding &&
        static_cast<size_t>(gridColumn) < state.dueColumnWidths.size()) {
        const int32_t width = state.dueColumnWidths[static_cast<size_t>(gridColumn)];
        // A negative entry means not measured yet. The 1 only satisfies the tests for a width
        // above 0 and is no real width.
        return width < 0 ? 1 : width;
    }
    return static_cast<int32_t>(
        state.askGrid(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(gridColumn), 0));
}

std::vector<ColumnSpan> visibleColumnSpans(const ViewerState& state) {
    std::vector<ColumnSpan> spans;
    if (!isWindow(state.grid) || !isWindow(state.header)) {
        return spans;
    }
    RECT client{};
    GetClientRect(state.grid, &client);
    const int items = Header_GetItemCount(state.header);
    // The list view moves its header left by the scroll position, but a window cannot lie
    // further out than 16 bits reach, so past 32767 pixels the header's own place is wrong;
    // the scroll position is not.
    const int origin = -GetScrollPos(state.grid, SB_HORZ);
    // Header coordinates become grid client coordinates: with a scroll position of 450, an item at
    // 500..600 lies at 50..150.
    auto itemRect = [&](int item, RECT& rect) {
        if (!Header_GetItemRect(state.header, item, &rect)) {
            return false;
        }
        OffsetRect(&rect, origin, 0);
        return true;
    };
    // Header items keep their order, so their right edges only grow: the first visible one is
    // found by halving, and the walk stops at the grid's right edge.
    int low = 0;
    // Items before low end at or left of the client edge, and high is a candidate or the item
    // count. When low meets high, that is the first item reaching into view, or items if none
    // does.
    int high = items;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        RECT rect{};
        if (itemRect(middle, rect) && rect.right <= client.left) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    for (int item = low; item < items; ++item) {
        RECT rect{};
        if (!itemRect(item, rect)) {
            continue;
        }
        if (rect.left >= client.right) {
            break;
        }
        // Spans are clipped to the client area: an item at 250..400 in a client 300 wide gives
        // 250..300. A hidden column has no width and is dropped below.
        const int left = std::max(static_cast<int>(rect.left), static_cast<int>(client.left));
        const int right = std::min(static_cast<int>(rect.right), static_cast<int>(client.right));
        if (right > left) {
            spans.push_back(ColumnSpan{item, left, right});
        }
    }
    return spans;
}

void selectOnlyRow(ViewerState& state, int32_t visibleRow) {
    if (!isWindow(state.grid)) {
        return;
    }
    // Only the selected rows are cleared: Wine's list view goes through every item for the
    // index -1, which took 40 s after Num * had opened two million outline rows.
    for (int row = ListView_GetNextItem(state.grid, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(state.grid, row, LVNI_SELECTED)) {
        // The search resumes after the row just cleared, so each selected row is visited once.
        ListView_SetItemState(state.grid, row, 0, LVIS_SELECTED);
    }
    // A negative row asks only for the selection to be cleared.
    if (visibleRow < 0) {
        return;
    }
    // Focus moves along with the selection, because moveCurrentCell falls back to the focused row
    // when there is no valid current one.
    ListView_SetItemState(state.grid, visibleRow, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(state.grid, visibleRow, FALSE);
}

void fillGridDispInfo(const ViewerState& state, NMLVDISPINFOW& info) {
    // The list view may ask for other item data without text, and then there is no buffer to fill.
    if ((info.item.mask & LVIF_TEXT) == 0 || info.item.pszText == nullptr ||
        info.item.cchTextMax < 1) {
        return;
    }
    const std::u16string text = gridCellText(state, info.item.iItem, info.item.iSubItem);
    // cchTextMax counts the terminator, so lstrcpynW cuts longer text to cchTextMax - 1 characters
    // and still ends it.
    lstrcpynW(info.item.pszText, wide(text), info.item.cchTextMax);
}

int32_t findRowByPrefix(const ViewerState& state, int32_t startRow, std::u16string_view prefix) {
    if (!state.rowView || prefix.empty()) {
        return -1;
    }
    const int32_t rows = state.rowView->visibleRowCount();
    // Every row tried has its cell text built, so the cap bounds how long one keystroke can take;
    // rows further than that from the start are not searched. With no rows the limit is 0 and the
    // modulo below is never reached.
    const int32_t limit = std::min(rows, MaxTypeAheadRows);
    const int32_t start = std::max(startRow, 0);
    const int prefixLength = static_cast<int>(prefix.size());
    const auto* prefixText = wide(prefix.data());
    for (int32_t i = 0; i < limit; ++i) {
        // The search wraps round: from 8 with 10 rows it tries 8, 9, 0, 1 and so on. The sum is
        // taken in 64 bits so that a large start cannot overflow.
        const int32_t row = static_cast<int32_t>((static_cast<int64_t>(start) + i) % rows);
        const std::u16string text = gridCellText(state, row, state.firstDataColumn());
        if (text.size() < prefix.size()) {
            continue;
        }
        // Both sides are compared over the prefix's length only, which the check above has shown
        // the cell to have. A failed comparison returns 0 and counts as no match.
        if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wide(text.data()), prefixLength,
                           prefixText, prefixLength) == CSTR_EQUAL) {
            return row;
        }
    }
    return -1;
}

// A row and column of -1 stand for no current cell.
void setCurrentCell(ViewerState& state, int32_t row, int32_t column) {
    state.currentRow = row;
    state.currentColumn = column;
    refreshValuePane(state);
}

bool moveCurrentCell(ViewerState& state, WPARAM key) {
    // Without the focus test the grid would take arrow keys meant for another control, such as the
    // cell editor.
    if (!state.loaded || !isWindow(state.grid) || GetFocus() != state.grid || !state.rowView ||
        state.rowView->visibleRowCount() < 1) {
        return false;
    }
    if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN) {
        return false;
    }
    // Due columns are completed before one is picked, so that the list view knows the target
    // column when its rectangle is asked for below.
    completeColumns(state);
    const int32_t rows = state.rowView->visibleRowCount();
    int32_t row = state.currentRow;
    // With no valid current row, movement starts from the focused row, or failing that from the
    // first selected one.
    if (row < 0 || row >= rows) {
        row = ListView_GetNextItem(state.grid, -1, LVNI_FOCUSED);
        if (row < 0) {
            row = ListView_GetNextItem(state.grid, -1, LVNI_SELECTED);
        }
        if (row < 0 || row >= rows) {
            return false;
        }
    }
    const int32_t columns = state.gridColumnCount();
    int32_t column = state.currentColumn;
    // A current column that is gone or hidden is replaced by the first shown one before the key is
    // applied.
    if (column < 0 || column >= columns || gridColumnWidth(state, column) <= 0) {
        column = nearestShownColumn(state, 0, 1);
        if (column < 0) {
            return false;
        }
    }
    if (keyHeld(VK_CONTROL)) {
        if (key == VK_LEFT) {
            column = nearestShownColumn(state, 0, 1);
        } else if (key == VK_RIGHT) {
            // Hidden columns at the end are passed over: with columns 0..5 and 5 hidden,
            // Ctrl+Right lands on 4.
            column = nearestShownColumn(state, columns - 1, -1);
        } else {
            row = key == VK_UP ? 0 : rows - 1;
        }
    } else if (key == VK_LEFT || key == VK_RIGHT) {
        const int32_t step = key == VK_LEFT ? -1 : 1;
        const int32_t next = nearestShownColumn(state, column + step, step);
        // At the outermost shown column there is no next one, so the column stays; the key still
        // counts as handled.
        if (next >= 0) {
            column = next;
        }
    } else {
        row = key == VK_UP ? std::max(row - 1, 0) : std::min(row + 1, rows - 1);
    }

    // The cell is stored before the row is selected, so that any painting the selection causes
    // already compares against the new current cell.
    setCurrentCell(state, row, column);
    selectOnlyRow(state, row);

    RECT cell{};
    RECT client{};
    if (gridCellRect(state, row, column, cell) && GetClientRect(state.grid, &client)) {
        int dx = 0;
        // The left edge is tested first, so a cell wider than the client shows its start. In a
        // client 300 wide, a cell at 250..400 scrolls by 100 and one at -20..350 by -20.
        if (cell.left < client.left) {
            dx = cell.left - client.left;
        } else if (cell.right > client.right) {
            dx = cell.right - client.right;
        }
        if (dx != 0) {
            ListView_Scroll(state.grid, dx, 0);
            // The filter edits are placed again because the columns they belong to have just
            // moved.
            placeFilterEdits(state);
        }
    }
    // The list view knows nothing of the current cell, which lives in the viewer's state, so the
    // repaint that moves its highlight is asked for here.
    InvalidateRect(state.grid, nullptr, FALSE);
    updateStatusBar(state);
    return true;
}

void refreshAfterDataChange(ViewerState& state) {
    state.sourceStale = true;
    state.sourceFromEdits = true;
    if (state.rowView) {
        state.rowView->rebuild();
    }
    // Row numbers from before the rebuild may now name other rows, so the current cell is dropped
    // and not carried over.
    setCurrentCell(state, -1, -1); // refreshes the value pane
    if (isWindow(state.grid)) {
        // An edit that leaves the count as it was needs only the repaint below; setting the
        // count again makes the list view redo its bookkeeping of every item.
        const int32_t rows = state.rowView ? state.rowView->visibleRowCount() : 0;
        if (ListView_GetItemCount(state.grid) != rows) {
            SendMessageW(state.grid, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows), 0);
        }
    }
    // Changed values can change a column's numeric alignment, so it is measured before the repaint
    // that draws with it.
    measureNumericColumns(state);
    if (isWindow(state.grid)) {
        InvalidateRect(state.grid, nullptr, FALSE);
    }
    placeFilterEdits(state);
    updateStatusBar(state);
}

bool handleGridNotify(ViewerState& state, NMHDR& header, LRESULT& result) {
    result = 0;
    // Until the load is done no notification is handled, and the caller sees false with a result
    // of 0.
    if (!state.loaded) {
        return false;
    }
    switch (header.code) {
    case LVN_GETDISPINFOW:
        fillGridDispInfo(state, reinterpret_cast<NMLVDISPINFOW&>(header));
        return true;
    case LVN_ODFINDITEMW: {
        const auto& find = reinterpret_cast<const NMLVFINDITEMW&>(header);
        // -1 tells the list view that nothing matched; it stands when the search is not by string.
        result = -1;
        if ((find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) != 0 && find.lvfi.psz != nullptr) {
            const std::u16string_view prefix(utf16(find.lvfi.psz));
            result = findRowByPrefix(state, find.iStart, prefix);
        }
        return true;
    }
    case NM_CUSTOMDRAW:
        // The custom-draw flags must reach the list view as the message's result, since they
        // decide which stages follow.
        result = drawGridCell(state, reinterpret_cast<NMLVCUSTOMDRAW&>(header));
        return true;
    case LVN_COLUMNCLICK: {
        const int32_t column = reinterpret_cast<const NMLISTVIEW&>(header).iSubItem;
        if (keyHeld(VK_CONTROL)) {
            hideColumn(state, column);
        } else {
            sortByColumn(state, column);
        }
        return true;
    }
    default:
        return false;
    }
}

bool handleHeaderNotify(ViewerState& state, NMHDR& header, LRESULT& result) {
    result = 0;
    if (header.code != NM_CUSTOMDRAW) {
        return false;
    }
    result = drawHeaderItem(state, reinterpret_cast<NMCUSTOMDRAW&>(header));
    return true;
}

} // namespace mv
