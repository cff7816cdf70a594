// Applying the active colour theme: colours, brushes, control colours and repainting.
#include "ui/theme.h"

#include "config/themes.h"
#include "ui/grid_draw.h"
#include "ui/source_view.h"
#include "ui/viewer_state.h"

#include <commctrl.h>
#include <uxtheme.h>

namespace mv {
namespace {

// A hidden window paints anew when it is shown; invalidating it would only cost a call.
void repaint(HWND window) {
    // A handle that is null or no longer a window is skipped, so callers may pass controls that
    // were never created.
    if (isWindow(window) && IsWindowVisible(window)) {
        InvalidateRect(window, nullptr, TRUE);
    }
}

} // namespace

// The source palette is derived from the grid colours, so those must be read first. The brushes
// are built from the same colours, which keeps painted backgrounds and control colours in step.
void resolveThemeColors(ViewerState& state) {
    state.colors = gridColors();
    state.sourceColors = sourcePalette(state.colors);
    state.backBrush.reset(CreateSolidBrush(state.colors[ThemeSlot::Back]));
    state.filterBrush.reset(CreateSolidBrush(state.colors[ThemeSlot::FilterBack]));
    state.valuePaneBrush.reset(CreateSolidBrush(state.colors[ThemeSlot::Back2]));
}

// The order matters: themeControls reads the colours that resolveThemeColors has just stored in
// the record.
void applyTheme(ViewerState& state) {
    resolveThemeColors(state);
    themeControls(state);
}

void themeControls(ViewerState& state) {
    // The same window theme on every scrolling control gives dark scroll bars in dark themes.
    const wchar_t* themeName = state.colors.dark ? L"DarkMode_Explorer" : L"Explorer";
    for (HWND window : {state.valuePane, state.grid, state.sourceView, state.treePane}) {
        if (isWindow(window)) {
            SetWindowTheme(window, themeName, nullptr);
        }
    }
    if (isWindow(state.header)) {
        // Without visual styles the header's custom drawing shows the theme's colours; set after
        // the grid's, which a list view may hand on to its header.
        SetWindowTheme(state.header, L" ", L" ");
    }
    repaint(state.valuePane);
    setSourceColors(state.sourceView, state.sourceColors);

    applyGridLines(state);
    if (isWindow(state.grid)) {
        ListView_SetTextColor(state.grid, state.colors[ThemeSlot::Text]);
        ListView_SetBkColor(state.grid, state.colors[ThemeSlot::Back]);
        ListView_SetTextBkColor(state.grid, state.colors[ThemeSlot::Back]);
    }
    if (isWindow(state.treePane)) {
        TreeView_SetBkColor(state.treePane, state.colors[ThemeSlot::Back]);
        TreeView_SetTextColor(state.treePane, state.colors[ThemeSlot::Text]);
        TreeView_SetLineColor(state.treePane, state.colors[ThemeSlot::LineNumberText]);
        repaint(state.treePane);
    }

    repaint(state.tabStrip);
    for (HWND window : {state.grid, state.header}) {
        if (isWindow(window) && IsWindowVisible(window)) {
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
    }
    for (HWND filter : state.filterEdits) {
        repaint(filter);
    }
    repaint(state.loadingLabel);
    repaint(state.sourceView);
    repaint(state.statusBar);
    repaint(state.hwnd);
}

} // namespace mv
