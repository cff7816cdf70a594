// Applying the active colour theme to the viewer and its controls.
#pragma once

namespace mv {

struct ViewerState;

// Resolves the grid and source colours, recreates the brushes and repaints every control.
void applyTheme(ViewerState& state);

} // namespace mv
