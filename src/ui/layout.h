// Placement of the viewer's children and the splitter above the value pane.
#pragma once

#include <windows.h>

namespace mv {

struct ViewerState;

// Width of the splitter strip above the value pane, in unscaled pixels.
constexpr int SPLITTER_HEIGHT = 5;

// Places every child; does nothing until both the grid and the status bar exist, and only the
// loading label and the status bar until the views are ready (`viewsReady`).
void layoutViewer(ViewerState& state);

// The strip directly above the value pane, as wide as it; empty when the pane is not visible.
RECT splitterRect(const ViewerState& state);

// Splitter drag, from the viewer's mouse messages; each returns true when it took the message.
bool beginSplitterDrag(ViewerState& state, POINT point);
bool moveSplitter(ViewerState& state, POINT point);
bool endSplitterDrag(ViewerState& state);

} // namespace mv
