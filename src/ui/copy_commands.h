// The grid's copy commands: the current cell, the current column, the selected rows, and the
// selected outline nodes as JSON, XML or paths.
#pragma once

#include <cstdint>
#include <vector>

namespace mv {

struct ViewerState;

// "Copy cell": the current cell's text as shown; an empty text without a current cell.
void copyCell(ViewerState& state);
// "Copy column": the current column's cells of the selected rows when two or more are
// selected, else of every visible row.
void copyColumn(ViewerState& state);
// "Copy row(s)": the selected rows, cells in the header's display order without the
// line-number column and hidden columns, joined by the first character of `column-delimiter`.
void copyRows(ViewerState& state);
// The key C in the grid: Shift copies rows, Ctrl the column, and with `copy-column` set and
// several rows selected so does C alone; otherwise the cell.
void copyKey(ViewerState& state);
// "Copy node as" (0 JSON, 1 XML, 2 path) of the selected outline rows, else the current row.
void copyNodes(ViewerState& state, int format);

// The grid's selected rows in ascending order.
std::vector<int32_t> selectedGridRows(const ViewerState& state);

} // namespace mv
