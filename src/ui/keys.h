// The command keys the viewer acts on; the keys handed back to Lister are in lister_keys.h.
#pragma once

#include <windows.h>

namespace mv {

struct ViewerState;

// The command keys (F1, Ctrl+plus/minus, Ctrl+Tab, ...): true when the key was handled.
bool handleCommandKey(ViewerState& state, WPARAM key);

} // namespace mv
