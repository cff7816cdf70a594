// Custom drawing of the grid's cells and of its header items.
#pragma once

#include <windows.h>

#include <commctrl.h>

namespace mv {

struct ViewerState;

// Pixel sizes of the drawing at 96 DPI, which the column measurement reserves as well: a cell's
// and a header title's inset at each side, and the room a title leaves for the sort arrow.
constexpr int CellPad = 6;
constexpr int SortArrowReserve = 14;

// The colour of the grid lines: the system's face colour in light themes, as the list view
// draws its own; in dark themes a mix of the theme's back and text colours.
COLORREF gridLineColor(const ViewerState& state);
// Table mode with grid lines (setting `disable-grid-lines` 0): the list view draws them in
// light themes, the custom drawing in dark ones; the outline has none. Called whenever the
// columns are built and the theme is applied.
void applyGridLines(ViewerState& state);

// NM_CUSTOMDRAW of the grid: banding, selection and current cell, line numbers, decimal
// alignment. Returns the custom-draw result.
LRESULT drawGridCell(ViewerState& state, NMLVCUSTOMDRAW& draw);
// NM_CUSTOMDRAW of the header: themed background, bold title, sort triangle.
LRESULT drawHeaderItem(ViewerState& state, NMCUSTOMDRAW& draw);

} // namespace mv
