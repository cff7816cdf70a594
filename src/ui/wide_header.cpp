// The grid's header past the reach of a window's place: kept over the grid, drawn shifted.
#include "ui/wide_header.h"

#include "ui/gdi.h"
#include "ui/grid.h"
#include "ui/grid_draw.h"
#include "ui/viewer_state.h"
#include "ui/wrapped_proc.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace mv {
namespace {

// Beyond this the list view's place for the header would be cut to 16 bits.
constexpr int FarLeft = -16384;

// The item under a point of the header window while it is shifted: the header's own hit test
// looks only inside its client coordinates, which the shifted items lie beyond. The header
// window covers the grid from its left edge, so grid and header coordinates agree.
int itemAt(const ViewerState& state, POINT point) {
    for (const ColumnSpan& span : visibleColumnSpans(state)) {
        if (point.x >= span.left && point.x < span.right) {
            return span.column;
        }
    }
    return -1;
}

POINT pointOf(LPARAM lParam) {
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

void onPositionChanging(ViewerState& state, HWND header, WINDOWPOS& position) {
    if ((position.flags & SWP_NOMOVE) != 0) {
        return;
    }
    int shift = 0;
    if (position.x < FarLeft && isWindow(state.grid)) {
        RECT client{};
        GetClientRect(state.grid, &client);
        // The place asked for arrives already cut to 16 bits; the scroll position is whole.
        shift = std::max(1, GetScrollPos(state.grid, SB_HORZ));
        position.x = 0;
        position.cx = client.right - client.left;
        position.flags &= ~static_cast<UINT>(SWP_NOSIZE);
    }
    if (shift != state.headerShift) {
        state.headerShift = shift;
        InvalidateRect(header, nullptr, TRUE);
    }
}

// The header control paints only the items that fall inside its own client coordinates, so
// the shifted header draws its visible items itself, as its custom drawing does for each.
void paintShifted(ViewerState& state, HWND header) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(header, &paint);
    if (dc != nullptr) {
        RECT client{};
        GetClientRect(header, &client);
        BrushOwner back(CreateSolidBrush(state.colors[ThemeSlot::HeaderBack]));
        FillRect(dc, &client, back.get());
        POINT previous{};
        SetViewportOrgEx(dc, -GetScrollPos(state.grid, SB_HORZ), 0, &previous);
        for (const ColumnSpan& span : visibleColumnSpans(state)) {
            NMCUSTOMDRAW draw{};
            draw.hdr.hwndFrom = header;
            draw.hdr.code = NM_CUSTOMDRAW;
            draw.dwDrawStage = CDDS_ITEMPREPAINT;
            draw.hdc = dc;
            draw.dwItemSpec = static_cast<DWORD_PTR>(span.column);
            if (Header_GetItemRect(header, span.column, &draw.rc)) {
                drawHeaderItem(state, draw);
            }
        }
        SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
    }
    EndPaint(header, &paint);
}

LRESULT headerMessage(ViewerState& state, HWND header, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_WINDOWPOSCHANGING:
        if (lParam != 0) {
            onPositionChanging(state, header, *reinterpret_cast<WINDOWPOS*>(lParam));
        }
        break;
    case WM_PAINT:
        if (state.headerShift != 0 && wParam == 0) {
            paintShifted(state, header);
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (state.headerShift != 0) {
            // Resizing and dragging need the header's own hit test; a click sorts as ever.
            state.headerPressed = itemAt(state, pointOf(lParam));
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (state.headerShift != 0) {
            const int item = itemAt(state, pointOf(lParam));
            if (item >= 0 && item == state.headerPressed) {
                NMHEADERW click{};
                click.hdr.hwndFrom = header;
                click.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(header));
                click.hdr.code = HDN_ITEMCLICKW;
                click.iItem = item;
                SendMessageW(GetParent(header), WM_NOTIFY, click.hdr.idFrom,
                             reinterpret_cast<LPARAM>(&click));
            }
            state.headerPressed = -1;
            return 0;
        }
        break;
    case HDM_HITTEST:
        if (state.headerShift != 0 && lParam != 0) {
            auto& hit = *reinterpret_cast<HDHITTESTINFO*>(lParam);
            hit.iItem = itemAt(state, hit.pt);
            hit.flags = hit.iItem >= 0 ? HHT_ONHEADER : HHT_NOWHERE;
            return hit.iItem;
        }
        break;
    default:
        break;
    }
    return CallWindowProcW(state.headerBaseProc, header, message, wParam, lParam);
}

LRESULT CALLBACK headerProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam) {
    return wrappedMessage(
        header, message, wParam, lParam, &ViewerState::headerBaseProc,
        [&](ViewerState& state) { return headerMessage(state, header, message, wParam, lParam); });
}

} // namespace

void installWideHeader(ViewerState& state) {
    if (!isWindow(state.header) || state.headerBaseProc != nullptr) {
        return;
    }
    // Wrapped in place (wrapped_proc.h): the list view sends its header a message for each
    // column on every paint and every inserted column; through a subclass chain, ten thousand
    // columns made the first paint and each scroll take seconds.
    state.headerBaseProc = wrapProcedure(state.header, &headerProc, state);
}

} // namespace mv
