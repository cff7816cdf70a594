// The row of filter boxes above the grid's header.
#pragma once

#include <windows.h>

#include <cstdint>

namespace mv {

struct ViewerState;

// (Re)makes the row for the current columns: one slot per grid column, a box in each slot of a
// data column once that column comes into view. Called by buildColumns and the Filters toggle.
void buildFilterRow(ViewerState& state);
// Makes the box of the next data column into the pool the row takes its boxes from, while the
// first load runs and the GUI thread has nothing else to do; false once the pool has a box for
// every column that may stand in the grid's first screen, or no box could be made.
bool poolNextFilterBox(ViewerState& state);
// Destroys every box in a slot and empties the slots (the pooled boxes stay), as a rebuild of the
// columns begins.
void destroyFilterBoxes(ViewerState& state);
// The row's height: the grid font's text inside the box's border, at least 24 pixels scaled.
int filterRowHeight(const ViewerState& state);
// Moves the boxes of the visible columns over their header items and hides the others;
// called after layout, scrolling, column resizing, hiding, showing and sorting. While a
// FilterPlacementHold lives it only notes that a placing is due.
void placeFilterEdits(ViewerState& state);

// Holds placeFilterEdits back while it lives (building or sizing many columns sends a header
// notification for each); the last hold to go places the boxes once if that was asked for.
class FilterPlacementHold {
public:
    explicit FilterPlacementHold(ViewerState& state);
    ~FilterPlacementHold();
    FilterPlacementHold(const FilterPlacementHold&) = delete;
    FilterPlacementHold& operator=(const FilterPlacementHold&) = delete;

private:
    ViewerState& state_;
};
// EN_CHANGE of box ID_FILTER_BASE + gridColumn: at once, or debounced on large tables.
void filterChanged(ViewerState& state, int32_t gridColumn);
// Hands the box's text to the row view (or the outline) and refreshes; also TIMER_FILTER.
void applyFilter(ViewerState& state, int32_t gridColumn);
// The greyed placeholder, painted after the box painted itself.
void drawFilterHint(const ViewerState& state, HWND box);
// The context menu's "Filters" item: shows or hides the row and writes `filter-row`.
void toggleFilterRow(ViewerState& state);

} // namespace mv
