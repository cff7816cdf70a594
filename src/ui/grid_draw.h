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

// NM_CUSTOMDRAW of the grid: banding, selection and current cell, line numbers, decimal
// alignment. Returns the custom-draw result.
LRESULT drawGridCell(ViewerState& state, NMLVCUSTOMDRAW& draw);
// NM_CUSTOMDRAW of the header: themed background, bold title, sort triangle.
LRESULT drawHeaderItem(ViewerState& state, NMCUSTOMDRAW& draw);

} // namespace mv
