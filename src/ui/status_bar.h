// The five-part status bar under the viewer: encoding, format, selection, rows, position.
#pragma once

#include <array>
#include <string>

namespace mv {

struct ViewerState;

using StatusTexts = std::array<std::u16string, 5>;

// Creates the status bar (ID_STATUS) with the viewer's procedure wrapped around its own: in a
// dark theme it paints itself in the theme's colours, which a common-controls status bar cannot
// be given for its text.
void createStatusBar(ViewerState& state);

// What the five parts show for the viewer's current state.
StatusTexts statusBarTexts(const ViewerState& state);
// Sets the parts and their texts; nothing when the status bar is not a window.
void updateStatusBar(ViewerState& state);

} // namespace mv
