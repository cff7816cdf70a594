// Controls whose window procedure the viewer replaces in place (the grid, its header, the status
// bar, the tab strip, the filter boxes), with the viewer's state in the control's user data.
// Not chained with SetWindowSubclass: under Wine that chain's record is looked up in a window
// property, a call to its server, on every message, and these controls take hundreds of
// messages to be made, placed and painted.
#pragma once

#include "ui/viewer_state.h"

#include <windows.h>

namespace mv {

// Puts `procedure` in place of the control's own and the state in its user data; the control's
// own procedure, or null when it could not be replaced (the control is then left as it was).
inline WNDPROC wrapProcedure(HWND window, WNDPROC procedure, ViewerState& state) {
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    const auto own = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
    if (own == nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    return own;
}

// The body of every such procedure: the state from the user data and the control's own procedure
// from `own` (a member of the state); that procedure put back as the control is destroyed;
// `handle(state)` for every other message, with nothing let out into user32.
template <typename Handle>
LRESULT wrappedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       WNDPROC ViewerState::*own, Handle handle) {
    auto* state = reinterpret_cast<ViewerState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state == nullptr || state->*own == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        const WNDPROC base = state->*own;
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return CallWindowProcW(base, window, message, wParam, lParam);
    }
    try {
        return handle(*state);
    } catch (...) {
        return 0;
    }
}

} // namespace mv
