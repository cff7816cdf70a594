// The table commands of edit mode for delimited files: insert a row, delete rows, delete a column.
#pragma once

#include <windows.h>

namespace mv {

struct ViewerState;

// An empty row below the current one, which then becomes the current row.
void insertRowBelowCurrent(ViewerState& state);
// The selected rows (or the current one when none is selected), without asking.
void deleteSelectedRows(ViewerState& state);
// The current column, after a Yes to "Delete column "NAME"?"; No is the default button.
void deleteCurrentColumn(ViewerState& state);
// Ctrl+X in the grid: true when the key was taken.
bool handleDeleteRowsKey(ViewerState& state, WPARAM key);

} // namespace mv
