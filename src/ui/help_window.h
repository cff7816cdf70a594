// The keyboard-shortcut help window opened with F1.
#pragma once

#include <string>

namespace mv {

struct ViewerState;

// The window's title and text (lines end with CR LF).
std::u16string helpTitle();
std::u16string helpText();

// Opens the help window over the viewer's root window and runs its loop until it closes.
void showHelp(ViewerState& state);

} // namespace mv
