// The owner-drawn Data/Source tab strip: creation, drawing, hover tracking and switching tabs.
#include "ui/tab_strip.h"

#include "config/color.h"
#include "ui/cell_editor.h"
#include "ui/dpi.h"
#include "ui/gdi.h"
#include "ui/layout.h"
#include "ui/module.h"
#include "ui/source_tab.h"
#include "ui/viewer_state.h"
#include "ui/wrapped_proc.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string_view>

namespace mv {
namespace {

// Creates the Data/Source tab strip, draws its items and moves the viewer from one tab to the
// other. Once prepareTabStrip has wrapped the control's procedure, tabMessage sees each message
// first: it fills the background, keeps hoverTab current and takes over painting in a dark theme.
// Items are drawn by drawTabItem in both themes, called from paintDarkTabs in a dark one and for
// WM_DRAWITEM otherwise. sizeTabStrip and tabStripHeight share one item height, so the control and
// the layout around it agree.
void trackLeave(HWND window) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    TrackMouseEvent(&track);
}

void paintDarkTabs(const ViewerState& state, HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    if (dc != nullptr) {
        RECT client{};
        GetClientRect(window, &client);
        BrushOwner brush(CreateSolidBrush(state.colors[ThemeSlot::HeaderBack]));
        FillRect(dc, &client, brush.get());
        const int items = TabCtrl_GetItemCount(window);
        for (int index = 0; index < items; ++index) {
            // Filled in by hand because no WM_DRAWITEM arrives on this route. itemState stays 0,
            // which does no harm: drawTabItem asks the control which tab is selected.
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_TAB;
            item.CtlID = ID_TABS;
            item.itemID = static_cast<UINT>(index);
            item.itemAction = ODA_DRAWENTIRE;
            item.hwndItem = window;
            item.hDC = dc;
            if (TabCtrl_GetItemRect(window, index, &item.rcItem)) {
                drawTabItem(state, item);
            }
        }
    }
    EndPaint(window, &paint);
}

LRESULT tabMessage(ViewerState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(window, &client);
        BrushOwner brush(CreateSolidBrush(state.colors[ThemeSlot::HeaderBack]));
        // For WM_ERASEBKGND wParam is the device context; returning 1 says that the background is
        // done.
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush.get());
        return 1;
    }
    case WM_PAINT:
        if (state.colors.dark) {
            // The tab control frames its owner-drawn items in the system's light colours; a
            // dark theme paints the strip itself, each item as WM_DRAWITEM would.
            paintDarkTabs(state, window);
            return 0;
        }
        break;
    case WM_MOUSEMOVE: {
        TCHITTESTINFO hit{};
        hit.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The hit test gives -1 off the tabs, the same value that hoverTab has for none.
        // Repainting only on a change keeps mouse moves within one tab cheap.
        const int tab = TabCtrl_HitTest(window, &hit);
        if (tab != state.hoverTab) {
            state.hoverTab = tab;
            InvalidateRect(window, nullptr, TRUE);
        }
        // A leave request is used up once WM_MOUSELEAVE has been sent, so each move asks again.
        trackLeave(window);
        break;
    }
    case WM_MOUSELEAVE:
        if (state.hoverTab >= 0) {
            state.hoverTab = -1;
            InvalidateRect(window, nullptr, TRUE);
        }
        break;
    default:
        break;
    }
    // The mouse messages also go on to the control, which needs them to handle clicks.
    return CallWindowProcW(state.tabStripBaseProc, window, message, wParam, lParam);
}

// Wrapped in place (wrapped_proc.h): each move of the mouse over the strip is a message.
LRESULT CALLBACK tabStripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return wrappedMessage(
        window, message, wParam, lParam, &ViewerState::tabStripBaseProc,
        [&](ViewerState& state) { return tabMessage(state, window, message, wParam, lParam); });
}

void addTab(HWND tabs, int index, const wchar_t* text) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(text);
    TabCtrl_InsertItem(tabs, index, &item);
}

} // namespace

void prepareTabStrip(ViewerState& state) {
    // A second call does nothing. After a failure the handle is null again, so a later call can
    // retry.
    if (state.tabStrip != nullptr) {
        return;
    }
    // The strip starts hidden, without WS_VISIBLE, and its size here is provisional.
    // TCS_OWNERDRAWFIXED has the parent asked to draw the items, and TCS_FIXEDWIDTH gives them the
    // common width set by sizeTabStrip.
    state.tabStrip = CreateWindowExW(
        0, WC_TABCONTROLW, L"",
        WS_CHILD | WS_TABSTOP | TCS_FOCUSNEVER | TCS_OWNERDRAWFIXED | TCS_FIXEDWIDTH, 0, 0, 100, 24,
        state.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_TABS)), ownModule(), nullptr);
    if (!isWindow(state.tabStrip)) {
        state.tabStrip = nullptr;
        return;
    }
    // The insertion index is also the tab's identity: switchTab compares it with the control's
    // current selection.
    addTab(state.tabStrip, TAB_DATA, L"Data");
    addTab(state.tabStrip, TAB_SOURCE, L"Source");
    state.tabStripBaseProc = wrapProcedure(state.tabStrip, &tabStripProc, state);
}

namespace {

// Pixels at 96 DPI, scaled where they are used; the pad applies to each side of a label.
constexpr int TabWidth = 96;
constexpr int TabHeight = 24;
constexpr int TabLabelPad = 12;

int tabItemHeight(const ViewerState& state) {
    // A grid font taller than the scaled minimum makes the items higher, so labels are not cut
    // off.
    return std::max(scalePx(TabHeight, state.dpi), static_cast<int>(state.gridTextHeight));
}

} // namespace

void sizeTabStrip(ViewerState& state) {
    if (!isWindow(state.tabStrip)) {
        return;
    }
    int width = scalePx(TabWidth, state.dpi);
    if (WindowDC dc(state.tabStrip); dc && state.boldFont) {
        // Both labels are measured in bold, the font of the selected tab, so selecting a tab never
        // needs more width. At 96 DPI a label of 80 pixels needs 80 + 2 * 12 = 104, more than the
        // minimum of 96.
        SelectGuard bold(dc.get(), state.boldFont.get());
        for (std::u16string_view label : {u"Data", u"Source"}) {
            width = std::max(width, state.boldWidths.width(dc.get(), label) +
                                        2 * scalePx(TabLabelPad, state.dpi));
        }
    }
    TabCtrl_SetItemSize(state.tabStrip, width, tabItemHeight(state));
}

int tabStripHeight(const ViewerState& state) {
    return tabItemHeight(state) + scalePx(2, state.dpi);
}

void drawTabItem(const ViewerState& state, const DRAWITEMSTRUCT& item) {
    const int index = static_cast<int>(item.itemID);
    const bool selected = isWindow(state.tabStrip) && TabCtrl_GetCurSel(state.tabStrip) == index;
    // The selected tab never counts as hovered, so it keeps its own colours under the mouse.
    const bool hovered = !selected && index == state.hoverTab;
    const ColorRef text = state.colors[ThemeSlot::Text];
    const ColorRef back = state.colors[ThemeSlot::Back];
    const ColorRef headerBack = state.colors[ThemeSlot::HeaderBack];

    const ColorRef fill =
        selected ? back : (hovered ? blendColor(headerBack, back, 128) : headerBack);
    RECT rect = item.rcItem;
    BrushOwner brush(CreateSolidBrush(fill));
    FillRect(item.hDC, &rect, brush.get());

    // Zeroed, so that a failed TabCtrl_GetItem draws an empty label.
    wchar_t label[64] = {};
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = label;
    tab.cchTextMax = 64;
    TabCtrl_GetItem(state.tabStrip, index, &tab);

    SelectGuard font(item.hDC, selected ? state.boldFont.get() : state.gridFont.get());
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, selected ? text : blendColor(text, headerBack, hovered ? 40 : 90));
    DrawTextW(item.hDC, label, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);

    if (selected) {
        // The accent bar lies along the bottom edge: at 96 DPI an item from (0, 0) to (96, 24)
        // gets it from (10, 21) to (86, 24).
        RECT bar{rect.left + scalePx(10, state.dpi), rect.bottom - scalePx(3, state.dpi),
                 rect.right - scalePx(10, state.dpi), rect.bottom};
        BrushOwner accent(CreateSolidBrush(state.colors[ThemeSlot::Accent]));
        FillRect(item.hDC, &bar, accent.get());
    }
}

void switchTab(ViewerState& state, int index) {
    const int target = index != 0 ? TAB_SOURCE : TAB_DATA;
    if (target == state.currentTab || !state.loaded) {
        return;
    }
    // The edit ends while the old tab is still the current one.
    endCellEdit(state, true);
    state.currentTab = target;
    // After a click the control has already moved its selection; this is for switches that come
    // from elsewhere.
    if (isWindow(state.tabStrip) && TabCtrl_GetCurSel(state.tabStrip) != target) {
        TabCtrl_SetCurSel(state.tabStrip, target);
    }
    // The text is put in before the layout runs for the new tab.
    if (target == TAB_SOURCE) {
        fillSourceView(state);
    }
    layoutViewer(state);
    // Without a source view the focus goes to the grid, even on the Source tab.
    HWND focus = target == TAB_SOURCE && isWindow(state.sourceView) ? state.sourceView : state.grid;
    if (isWindow(focus)) {
        SetFocus(focus);
    }
}

} // namespace mv
