// The keys that go back to Lister (close, find, next file, views), when the settings allow.
#include "ui/lister_keys.h"

#include "config/setting_keys.h"
#include "ui/viewer_state.h"

namespace mv {
namespace {

// Decides whether a key pressed inside the viewer goes on to the parent window, and posts it there
// as WM_KEYDOWN. `passKeyToLister` first checks the blocking time and the focus, then asks
// `isListerKey` about the key and the settings. A false result leaves the key to the caller.
bool focusInsideViewer(const ViewerState& state, HWND focus) {
    return focus != nullptr && (focus == state.hwnd || IsChild(state.hwnd, focus));
}

bool isFilterEdit(const ViewerState& state, HWND focus) {
    if (focus == nullptr || GetParent(focus) != state.hwnd) {
        return false;
    }
    const int id = GetDlgCtrlID(focus);
    return id >= ID_FILTER_BASE && id < ID_FILTER_BASE + static_cast<int>(state.filterEdits.size());
}

// Keys besides Escape that Lister gets, when the settings leave them on.
bool isListerKey(WPARAM key) {
    const bool ctrl = ctrlDown();
    if (key == VK_F3) {
        return true;
    }
    if (key == 'F' && ctrl) {
        return true;
    }
    // Virtual-key codes of digits and letters equal their ASCII characters; the number pad has
    // other codes and does not match.
    if (key >= '1' && key <= '8' && !ctrl) {
        return getSetting(setting::DisableNumKeys) == 0;
    }
    if (key == 'N' || key == 'P') {
        return getSetting(setting::DisableNpKeys) == 0;
    }
    if (key == 'Q') {
        return getSetting(setting::ExitByQ) != 0;
    }
    return false;
}

} // namespace

bool ctrlDown() {
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

bool passKeyToLister(ViewerState& state, WPARAM key) {
    if (GetTickCount64() < state.keysBlockedUntil) {
        return false;
    }
    HWND focus = GetFocus();
    if (!focusInsideViewer(state, focus)) {
        return false;
    }
    // Escape skips both tests, so it passes even from a filter edit, where the other keys stay for
    // typing.
    if (key != VK_ESCAPE && (!isListerKey(key) || isFilterEdit(state, focus))) {
        return false;
    }
    HWND lister = GetParent(state.hwnd);
    if (lister == nullptr) {
        return false;
    }
    const UINT scanCode = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    // Bits 0 to 15 hold the repeat count 1 and bits 16 to 23 the scan code: 0x3D gives 0x003D0001.
    const LPARAM lParam = static_cast<LPARAM>(1 | (static_cast<LPARAM>(scanCode) << 16));
    PostMessageW(lister, WM_KEYDOWN, key, lParam);
    return true;
}

} // namespace mv
