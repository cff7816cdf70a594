// The outline's two cell painters (guides, expander, kind marker, name, summary, value) and the
// geometry of the expander box that clicks and hovering test against.
#pragma once

#include "config/color.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdint>

namespace mv {

struct ViewerState;
enum class OutlineKind : uint8_t;

// The pixel sizes of the outline cells at one DPI (given at 96 DPI, scaled).
struct OutlineMetrics {
    int margin = 2;  // from the cell's left edge to the first guide's column
    int indent = 16; // per depth level
    int box = 10;    // the expander box's side
    int tolerance = 2;
    int markerRadius = 3;
    int textGap = 5; // from the marker to the name
    int summaryGap = 8;

    explicit OutlineMetrics(uint32_t dpi);
};

// The expander box of a row at `depth` whose Name cell starts at `cellLeft` and whose row spans
// `top` to `bottom`, without the click tolerance.
RECT expanderBox(const OutlineMetrics& metrics, int cellLeft, int top, int bottom, int depth);

// The colour of a row's marker and name (and of most values), from the resolved palettes.
ColorRef kindColor(const ViewerState& state, OutlineKind kind);

// Whether the point (grid client coordinates) lies on the expander box of `visibleRow`, with
// the tolerance on every side; false outside outline mode and for rows without children.
bool hitExpander(const ViewerState& state, int32_t visibleRow, POINT point);

// NM_CUSTOMDRAW of the Name and Value cells in outline mode; each returns the custom-draw result.
LRESULT drawOutlineNameCell(ViewerState& state, NMLVCUSTOMDRAW& draw, int32_t visibleRow,
                            bool selected);
LRESULT drawOutlineValueCell(ViewerState& state, NMLVCUSTOMDRAW& draw, int32_t visibleRow,
                             bool selected);

} // namespace mv
