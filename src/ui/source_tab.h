// The Source tab in the viewer: its control with the viewer's keys, filling it with the
// document's text, and Locate from the current row or node.
#pragma once

#include <windows.h>

namespace mv {

struct ViewerState;

// Creates the source view (ID 1006) hidden, with the viewer's hook for Ctrl+wheel, Ctrl+Tab,
// Ctrl+A and the keys passed to Lister; sourceView stays null when it cannot be created. The
// view shows only once a document has loaded, so it is made while the loader runs.
void createSourceTab(ViewerState& state);
// Hands the document's text to the source view when it has gone stale.
void fillSourceView(ViewerState& state);
// Shows the Source tab and selects the current row's or node's text in it (Ctrl+L).
void locateInSource(ViewerState& state);

} // namespace mv
