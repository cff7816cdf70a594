// Clicks, double clicks and hovering on the outline's rows and expander boxes.
#include "ui/outline_mouse.h"

#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "ui/outline_draw.h"
#include "ui/outline_keys.h"
#include "ui/viewer_state.h"

namespace mv {
namespace {

// Maps mouse positions on the grid to outline rows and reacts only when the point lies on a row's
// expander box. A click there toggles the node, while mouse moves keep `hoverRow` up to date and
// repaint only the affected rows.
int32_t rowAtPoint(const ViewerState& state, POINT point) {
    LVHITTESTINFO hit{};
    hit.pt = point;
    return static_cast<int32_t>(
        SendMessageW(state.grid, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

void repaintRow(const ViewerState& state, int32_t visibleRow) {
    RECT rect{};
    // LVM_GETITEMRECT reads the wanted part from `left` before it overwrites the rectangle.
    rect.left = LVIR_BOUNDS;
    if (visibleRow >= 0 &&
        SendMessageW(state.grid, LVM_GETITEMRECT, static_cast<WPARAM>(visibleRow),
                     reinterpret_cast<LPARAM>(&rect))) {
        InvalidateRect(state.grid, &rect, FALSE);
    }
}

} // namespace

bool outlineExpanderClick(ViewerState& state, const NMITEMACTIVATE& activate) {
    if (!state.outlineMode() || !isWindow(state.grid) ||
        (activate.hdr.code != NM_CLICK && activate.hdr.code != NM_DBLCLK)) {
        return false;
    }
    // The notification may carry no item, so the row is then looked up from the point.
    const int32_t row = activate.iItem >= 0 ? activate.iItem : rowAtPoint(state, activate.ptAction);
    if (row < 0 || !hitExpander(state, row, activate.ptAction)) {
        return false;
    }
    toggleOutlineRow(state, row);
    return true;
}

void trackOutlineHover(ViewerState& state, POINT point) {
    if (!state.outlineMode() || !isWindow(state.grid)) {
        return;
    }
    int32_t row = rowAtPoint(state, point);
    if (row >= 0 && !hitExpander(state, row, point)) {
        row = -1;
    }
    if (row != state.hoverRow) {
        const int32_t old = state.hoverRow;
        // The new value is stored before either row is invalidated, so both repaint with it.
        state.hoverRow = row;
        repaintRow(state, old);
        repaintRow(state, row);
    }
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    // A leave request is used up once it fires, so each move asks again.
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = state.grid;
    TrackMouseEvent(&track);
}

} // namespace mv
