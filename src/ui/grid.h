// The grid's notifications, type-ahead, arrow-key movement and the refresh after edits.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace mv {

struct ViewerState;

// WM_NOTIFY from the grid once loaded: LVN_GETDISPINFOW, LVN_ODFINDITEMW, NM_CUSTOMDRAW and
// LVN_COLUMNCLICK (Ctrl hides, else sorts). True when the code was one of these; `result` is
// then the value the window procedure returns.
bool handleGridNotify(ViewerState& state, NMHDR& header, LRESULT& result);
// WM_NOTIFY from the header, forwarded by the viewer's grid procedure: NM_CUSTOMDRAW.
bool handleHeaderNotify(ViewerState& state, NMHDR& header, LRESULT& result);

// LVN_GETDISPINFOW: the cell text into the list view's buffer.
void fillGridDispInfo(const ViewerState& state, NMLVDISPINFOW& info);
// Type-ahead: the next visible row (cyclic, from `startRow`) whose first data column starts
// with `prefix`, ignoring case; -1 when none.
int32_t findRowByPrefix(const ViewerState& state, int32_t startRow, std::u16string_view prefix);
// Stores the current cell and refreshes the value pane; neither selects nor scrolls.
void setCurrentCell(ViewerState& state, int32_t row, int32_t column);
// Arrow keys (with Ctrl: to the first or last row or column); true when handled.
bool moveCurrentCell(ViewerState& state, WPARAM key);
// After a committed cell edit, an inserted or deleted row, or a save.
void refreshAfterDataChange(ViewerState& state);

// Deselects every row, then selects, focuses and scrolls to `visibleRow`.
void selectOnlyRow(ViewerState& state, int32_t visibleRow);
// The cell's rectangle in grid client coordinates (for column 0 only that column, not the
// whole row); false when the grid has no such cell.
bool gridCellRect(const ViewerState& state, int32_t row, int32_t gridColumn, RECT& rect);
// The width of a list-view column, 0 when the grid or the column is missing.
int32_t gridColumnWidth(const ViewerState& state, int32_t gridColumn);

// A grid column's visible stretch, in the grid's client coordinates.
struct ColumnSpan {
    int32_t column;
    int left;
    int right;
};
// The grid columns with a visible part wider than zero, from left to right; a few header
// messages however many columns there are.
std::vector<ColumnSpan> visibleColumnSpans(const ViewerState& state);

} // namespace mv
