// The keyboard-shortcut help window opened with F1.
#pragma once

namespace mv {

struct ViewerState;

// Opens the help window over the viewer's root window and runs its loop until it closes.
void showHelp(ViewerState& state);
// Takes the help window's class back, as the plug-in is unloaded.
void unregisterHelpClass();

} // namespace mv
