// Placement of the viewer's children: tab strip, loading label, filter row, grid, panes, status
// bar.
#include "ui/layout.h"

#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "ui/dpi.h"
#include "ui/filter_row.h"
#include "ui/outline_view.h"
#include "ui/tab_strip.h"
#include "ui/viewer_state.h"

#include <windowsx.h>

#include <algorithm>

namespace mv {
namespace {

// Divides the client area between tab strip, content and status bar, then splits the content among
// filter row, grid, tree and value pane. `layoutViewer` works every position out afresh from the
// flags and sizes in `ViewerState`, so a caller changes the state first and then runs it. The
// splitter works that way too: begin captures the mouse, each move stores a new `valuePaneHeight`
// and lays out again, and end releases the mouse and may close the pane.
constexpr UINT PlaceFlags = SWP_NOZORDER | SWP_NOACTIVATE;

// One SetWindowPos per child: moving and showing or hiding in one call keeps a layout cheap,
// which matters at creation (ListLoadW must return at once).
void place(HWND window, int x, int y, int width, int height, bool visible) {
    if (!isWindow(window)) {
        return;
    }
    UINT flags = PlaceFlags;
    // The window's own style bit is read because IsWindowVisible is also false while a parent is
    // hidden.
    const bool shown = (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
    if (visible != shown) {
        flags |= visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    }
    SetWindowPos(window, nullptr, x, y, std::max(0, width), std::max(0, height), flags);
}

int statusBarHeight(const ViewerState& state) {
    // WM_SIZE makes the status bar size and dock itself at the bottom, so its height is current
    // when measured and `place` is not needed for it.
    SendMessageW(state.statusBar, WM_SIZE, 0, 0);
    RECT rect{};
    GetWindowRect(state.statusBar, &rect);
    return rect.bottom - rect.top;
}

} // namespace

void layoutViewer(ViewerState& state) {
    if (!isWindow(state.statusBar)) {
        return;
    }
    RECT client{};
    GetClientRect(state.hwnd, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const bool dataTab = state.currentTab == 0;
    const int statusHeight = statusBarHeight(state);
    if (!state.viewsReady || !state.loaded) {
        // Until then only the label and the status bar show.
        place(state.loadingLabel, 0, 0, width, std::max(0, height - statusHeight), !state.loaded);
    }
    if (!state.viewsReady) {
        return; // the rest is placed with the views
    }

    // While the loader runs the hidden views already stand where the loaded viewer shows
    // them, so that showing them moves and sizes nothing: a list view that is sized works out
    // its header and scroll bars again. The tree pane is placed as the outline setting will
    // have it.
    const int tabHeight = tabStripHeight(state);
    place(state.tabStrip, 0, 0, width, tabHeight, state.loaded);

    const int content = std::max(0, height - tabHeight - statusHeight);
    if (state.loaded) {
        place(state.loadingLabel, 0, tabHeight, width, content, false);
    }
    place(state.sourceView, 0, tabHeight, width, content, state.loaded && state.currentTab == 1);

    const int filterHeight = state.filterRowShown && dataTab ? filterRowHeight(state) : 0;

    int paneHeight = 0;
    if (state.valuePaneShown && dataTab && isWindow(state.valuePane)) {
        if (state.valuePaneHeight < 1) {
            state.valuePaneHeight = scalePx(76, state.dpi);
        }
        paneHeight = std::min(content / 2, state.valuePaneHeight);
    }
    place(state.valuePane, 0, tabHeight + content - paneHeight, width, paneHeight,
          state.loaded && paneHeight >= 1);
    const int gridArea = paneHeight >= 1 ? content - paneHeight - SPLITTER_HEIGHT : content;

    int treeWidth = 0;
    if (isWindow(state.treePane)) {
        const bool outline = state.loaded ? state.outlineMode() : state.treeOutline;
        const bool beside = dataTab && !outline;
        if (beside) {
            treeWidth = std::min(width / 2, scalePx(getSetting(setting::TreeWidth), state.dpi));
        }
        place(state.treePane, 0, tabHeight, treeWidth, gridArea, state.loaded && beside);
    }

    place(state.grid, treeWidth, tabHeight + filterHeight, width - treeWidth,
          gridArea - filterHeight, state.loaded && dataTab);
    if (state.loaded && state.outlineMode()) {
        fitLastOutlineColumn(state);
    }
    placeFilterEdits(state);
}

RECT splitterRect(const ViewerState& state) {
    RECT strip{};
    if (!isWindow(state.valuePane) || !IsWindowVisible(state.valuePane)) {
        return strip;
    }
    RECT pane{};
    GetWindowRect(state.valuePane, &pane);
    // Screen to client coordinates; the count of 2 converts both corners of the rectangle.
    MapWindowPoints(nullptr, state.hwnd, reinterpret_cast<POINT*>(&pane), 2);
    strip.left = pane.left;
    strip.right = pane.right;
    strip.bottom = pane.top;
    strip.top = pane.top - SPLITTER_HEIGHT;
    return strip;
}

bool beginSplitterDrag(ViewerState& state, POINT point) {
    const RECT strip = splitterRect(state);
    if (!PtInRect(&strip, point)) {
        return false;
    }
    state.splitterDrag = true;
    // With the capture, moves and the button release still arrive when the pointer leaves the
    // narrow strip.
    SetCapture(state.hwnd);
    return true;
}

bool moveSplitter(ViewerState& state, POINT point) {
    if (!state.splitterDrag) {
        return false;
    }
    RECT pane{};
    GetWindowRect(state.valuePane, &pane);
    MapWindowPoints(nullptr, state.hwnd, reinterpret_cast<POINT*>(&pane), 2);
    // The pane's bottom edge stays put, so the height is the distance up to the pointer: bottom
    // 620 and y 500 give 120.
    state.valuePaneHeight = std::max(0, static_cast<int>(pane.bottom - point.y));
    layoutViewer(state);
    return true;
}

bool endSplitterDrag(ViewerState& state) {
    if (!state.splitterDrag) {
        return false;
    }
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; whatever that message
    // runs finds the drag over.
    state.splitterDrag = false;
    ReleaseCapture();
    // A pane dragged this small is closed, and the zero height makes its next opening use the
    // default.
    if (state.valuePaneHeight < scalePx(16, state.dpi)) {
        state.valuePaneShown = false;
        state.valuePaneHeight = 0;
        setSettingInt(u"value-pane", 0);
        layoutViewer(state);
    }
    return true;
}

} // namespace mv
