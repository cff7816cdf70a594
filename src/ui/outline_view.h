// The Name/Value outline of JSON and XML documents in the grid.
#pragma once

#include <cstdint>

namespace mv {

struct ViewerState;

// (Re)creates the outline over the loaded JSON or XML document, its row view and the columns,
// and selects the root's row.
void buildOutline(ViewerState& state);
// After the outline's rows changed: rebuilds the row view and selects `visibleRow`.
void refreshOutline(ViewerState& state, int32_t visibleRow);
// Selects and focuses one outline row.
void selectOutlineRow(ViewerState& state, int32_t visibleRow);
// Widens the Value column to the rest of the grid's width.
void fitLastOutlineColumn(ViewerState& state);

} // namespace mv
