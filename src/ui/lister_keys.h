// The keys handed back to Lister, and the state of the modifier keys.
#pragma once

#include <windows.h>

namespace mv {

struct ViewerState;

// Posts the key to Lister when the rules allow it: true when it was passed.
bool passKeyToLister(ViewerState& state, WPARAM key);
// True while Ctrl is held.
bool ctrlDown();

} // namespace mv
