// The row of filter boxes above the grid's header.
#pragma once

#include <windows.h>

#include <cstdint>

namespace mv {

struct ViewerState;

// (Re)creates one box per data column; called by buildColumns and the Filters toggle.
void buildFilterRow(ViewerState& state);
// Moves every box over its header item; called after layout, scrolling, column resizing,
// hiding, showing and sorting.
void placeFilterEdits(ViewerState& state);
// EN_CHANGE of box ID_FILTER_BASE + gridColumn: at once, or debounced on large tables.
void filterChanged(ViewerState& state, int32_t gridColumn);
// Hands the box's text to the row view (or the outline) and refreshes; also TIMER_FILTER.
void applyFilter(ViewerState& state, int32_t gridColumn);
// The greyed placeholder, painted after the box painted itself.
void drawFilterHint(const ViewerState& state, HWND box);
// The context menu's "Filters" item: shows or hides the row and writes `filter-row`.
void toggleFilterRow(ViewerState& state);

} // namespace mv
