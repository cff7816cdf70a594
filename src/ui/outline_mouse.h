// The mouse on the outline: clicks and double clicks on rows and expanders, and the expander
// under the mouse.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>

namespace mv {

struct ViewerState;

// NM_CLICK or NM_DBLCLK in outline mode on a row whose expander holds the point: the node is
// toggled and true returned, and the click does nothing else.
bool outlineExpanderClick(ViewerState& state, const NMITEMACTIVATE& activate);
// WM_MOUSEMOVE over the grid in outline mode: keeps `hoverRow` on the row whose expander is
// under the point and repaints the rows it leaves and enters.
void trackOutlineHover(ViewerState& state, POINT point);

} // namespace mv
