// Edit mode and the in-place cell editor over one grid cell.
#pragma once

#include <windows.h>

#include <cstdint>

namespace mv {

struct ViewerState;

// Ctrl+E, Ctrl+R and the menu: commits an open edit, then switches edit mode.
void toggleEditMode(ViewerState& state);
// Opens the editor over the cell when edit mode is on and the shown table lets the cell be
// edited; beeps for a read-only JSON or XML cell.
void beginCellEdit(ViewerState& state, int32_t visibleRow, int32_t gridColumn);
// Closes the editor, storing its text first when `commit` is set. A refused value beeps and
// leaves the editor open with the text as typed. `focusGrid` is cleared when the focus is
// already on its way elsewhere.
void endCellEdit(ViewerState& state, bool commit, bool focusGrid = true);
// F2 and Enter in the grid: true when the key was handled.
bool handleEditKey(ViewerState& state, WPARAM key);
// A double click on a grid cell, after it became the current cell: true when an edit began.
bool editOnDoubleClick(ViewerState& state);

} // namespace mv
