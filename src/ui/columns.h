// The grid's columns: building them, measuring and applying widths, sorting, hiding and showing.
#pragma once

#include <cstdint>
#include <vector>

namespace mv {

struct ViewerState;

// Rebuilds every grid column for the active model: after a load or reload, a switch between
// outline and table, and the header-row or line-number toggles. Also rebuilds the filter row,
// sets the item count, measures decimal alignment and refreshes the status bar.
void buildColumns(ViewerState& state);
// One width per grid column, measured on evenly spread sample rows.
std::vector<int32_t> computeColumnWidths(ViewerState& state);
// Measures and sets the widths (Ctrl+Space, DPI and font changes), then fits the outline.
void applyColumnWidths(ViewerState& state);
// Fills intPartWidths and numericColumns from the sample rows.
void measureNumericColumns(ViewerState& state);
// Puts the sort arrow flags on the header items from the row view's sort.
void updateSortArrows(ViewerState& state);

// A wide table gets the columns of its first screens at once and the rest after the first
// paint, a batch per TIMER_COLUMNS tick. Inserts every column still due; whatever reads or
// moves columns beyond the first screens (commands, keys, horizontal scrolling, search) calls
// it first, so nothing behaves differently while columns are due. Nothing to do once all stand.
void completeColumns(ViewerState& state);
// TIMER_COLUMNS: appends the next batch of due columns, for a few milliseconds.
void appendDueColumns(ViewerState& state);

// A header click without Ctrl: ascending, descending, file order.
void sortByColumn(ViewerState& state, int32_t gridColumn);
// A header click with Ctrl, or the context menu: the column keeps its place with width 0.
void hideColumn(ViewerState& state, int32_t gridColumn);
// Ctrl+Space or the context menu.
void showAllColumns(ViewerState& state);

} // namespace mv
