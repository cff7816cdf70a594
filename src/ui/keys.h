// Keys the viewer acts on and the keys handed back to Lister.
#pragma once

#include <windows.h>

namespace mv {

struct ViewerState;

// The command keys (F1, Ctrl+plus/minus, Ctrl+Tab, ...): true when the key was handled.
bool handleCommandKey(ViewerState& state, WPARAM key);
// Posts the key to Lister when the rules allow it: true when it was passed.
bool passKeyToLister(ViewerState& state, WPARAM key);
// True while Ctrl is held.
bool ctrlDown();

} // namespace mv
