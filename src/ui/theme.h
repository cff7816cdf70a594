// Applying the active colour theme to the viewer and its controls.
#pragma once

namespace mv {

struct ViewerState;

// Resolves the grid and source colours, recreates the brushes and repaints every control.
void applyTheme(ViewerState& state);
// The two halves of applyTheme: the colours and brushes, which the loading label, the status bar
// and the viewer's background need for the first paint; and the controls' themes and colours,
// which a new viewer sets while the loader runs.
void resolveThemeColors(ViewerState& state);
void themeControls(ViewerState& state);

} // namespace mv
