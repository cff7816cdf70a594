// The viewer's four fonts at its DPI, the zoom steps and the outline row height.
#include "ui/fonts.h"

#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "ui/columns.h"
#include "ui/dpi.h"
#include "ui/layout.h"
#include "ui/tab_strip.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"

#include <commctrl.h>

namespace mv {
namespace {

// Builds the viewer's fonts from the face, size and weight in ViewerState and hands them to its
// child windows. The state owns the handles and the windows only borrow them, so assignFonts has
// to follow whenever makeFonts has replaced them. remakeFontsAndColumns and setFontSize then bring
// the row height, the numeric columns and the layout up to date, in that order, since these depend
// on the new text metrics.
HFONT makeFont(int height, int weight, bool italic, DWORD pitchAndFamily,
               const std::u16string& face) {
    return CreateFontW(height, 0, 0, 0, weight, italic ? TRUE : FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       pitchAndFamily, wide(face));
}

// A window that has the font already is left alone, and only a visible one is redrawn: a hidden
// one paints with it when it is shown.
void assignFont(HWND window, HFONT font) {
    // A null font is ignored because WM_SETFONT with null would switch the window to the system
    // font.
    if (!isWindow(window) || font == nullptr ||
        reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)) == font) {
        return;
    }
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font),
                 IsWindowVisible(window) ? TRUE : FALSE);
}

// What the columns, the filter row and the tab strip need to know of the fonts, read once per
// font so that neither building the columns nor painting measures them again.
void measureFonts(ViewerState& state) {
    // The old measurements go first, so that without a DC or a font none are left over from the
    // previous size.
    state.gridTextHeight = 0;
    state.gridWidths.clear();
    state.boldWidths.clear();
    WindowDC dc(state.hwnd);
    if (!dc) {
        return;
    }
    if (state.gridFont) {
        // The guard ends with this block and puts the DC's former font back before the bold one is
        // selected and before the DC is released.
        SelectGuard selected(dc.get(), state.gridFont.get());
        TEXTMETRICW metrics{};
        if (GetTextMetricsW(dc.get(), &metrics)) {
            state.gridTextHeight = metrics.tmHeight;
        }
        state.gridWidths.measure(dc.get());
    }
    if (state.boldFont) {
        SelectGuard selected(dc.get(), state.boldFont.get());
        state.boldWidths.measure(dc.get());
    }
}

void makeGridFont(ViewerState& state) {
    state.gridFont.reset();
    state.gridFont.reset(makeFont(fontHeightPx(state.fontSize, state.dpi), state.fontWeight, false,
                                  DEFAULT_PITCH | FF_DONTCARE, state.fontFace));
}

// The bold, italic and source fonts, and what the views need to know of the fonts.
void makeOtherFonts(ViewerState& state) {
    state.boldFont.reset();
    state.italicFont.reset();
    state.sourceFont.reset();
    const int height = fontHeightPx(state.fontSize, state.dpi);
    state.boldFont.reset(
        makeFont(height, FW_BOLD, false, DEFAULT_PITCH | FF_DONTCARE, state.fontFace));
    state.italicFont.reset(
        makeFont(height, state.fontWeight, true, DEFAULT_PITCH | FF_DONTCARE, state.fontFace));
    state.sourceFont.reset(
        makeFont(height, 0, false, FIXED_PITCH | FF_MODERN, getSetting(setting::SourceFont)));
    measureFonts(state);
}

void assignFonts(ViewerState& state) {
    sizeTabStrip(state);
    HFONT grid = state.gridFont.get();
    for (HWND window : {state.grid, state.tabStrip, state.treePane, state.loadingLabel,
                        state.valuePane, state.cellEditor}) {
        assignFont(window, grid);
    }
    for (HWND filter : state.filterEdits) {
        assignFont(filter, grid);
    }
    for (HWND filter : state.filterBoxPool) {
        assignFont(filter, grid);
    }
    assignFont(state.header, state.boldFont.get());
    assignFont(state.sourceView, state.sourceFont.get());
}

} // namespace

void readFontSettings(ViewerState& state) {
    state.fontFace = getSetting(setting::Font);
    state.fontSize = getSetting(setting::FontSize);
    const int32_t weight = getSetting(setting::FontWeight);
    // A setting of 4 becomes 400; anything outside 1..9 becomes 0, which lets CreateFontW use a
    // default weight.
    state.fontWeight = weight >= 1 && weight <= 9 ? weight * 100 : 0;
}

void makeLabelFont(ViewerState& state) {
    makeGridFont(state);
    assignFont(state.loadingLabel, state.gridFont.get());
}

void prepareFonts(ViewerState& state) {
    if (!state.gridFont) {
        makeGridFont(state);
    }
    makeOtherFonts(state);
    assignFonts(state);
}

void createFonts(ViewerState& state) {
    makeGridFont(state);
    makeOtherFonts(state);
    assignFonts(state);
}

void remakeFontsAndColumns(ViewerState& state) {
    createFonts(state);
    updateRowHeight(state);
    // Before the load there are no columns to measure, and only the fonts, row height and layout
    // are redone. Unlike setFontSize, this path also calls applyColumnWidths.
    if (state.loaded) {
        measureNumericColumns(state);
        applyColumnWidths(state);
    }
    layoutViewer(state);
    if (isWindow(state.grid)) {
        InvalidateRect(state.grid, nullptr, TRUE);
    }
}

void setFontSize(ViewerState& state, int32_t points) {
    // Sizes out of range are dropped here, not clamped as in applyChosenFont: a step from 48 to 49
    // changes and stores nothing.
    if (points < MIN_FONT_SIZE || points > MAX_FONT_SIZE || points == state.fontSize) {
        return;
    }
    // Columns still due are measured in the font the others were measured in.
    completeColumns(state);
    state.fontSize = points;
    createFonts(state);
    updateRowHeight(state);
    setSettingInt(u"font-size", points);
    if (state.loaded) {
        measureNumericColumns(state);
    }
    layoutViewer(state);
    if (isWindow(state.grid)) {
        InvalidateRect(state.grid, nullptr, TRUE);
    }
}

void updateRowHeight(ViewerState& state) {
    if (!isWindow(state.grid)) {
        return;
    }
    if (state.rowHeightImages) {
        // The list view lets go of the image list before it is destroyed, so it never holds a dead
        // handle. Outside outline mode it then stays without one and rows return to their normal
        // height.
        ListView_SetImageList(state.grid, nullptr, LVSIL_SMALL);
        state.rowHeightImages.reset();
    }
    if (!state.outlineMode()) {
        return;
    }
    WindowDC dc(state.grid);
    if (!dc) {
        return;
    }
    TEXTMETRICW metrics{};
    {
        // A DC from GetDC does not carry the window's font, so the grid font is selected before
        // its height is read.
        SelectGuard font(dc.get(), state.gridFont.get());
        GetTextMetricsW(dc.get(), &metrics);
    }
    // A list view makes its rows at least as high as its small images, so an empty image sets the
    // height. With a text height of 16 and a scaled margin of 7 the image is 23 pixels high.
    state.rowHeightImages.reset(
        ImageList_Create(1, metrics.tmHeight + scalePx(7, state.dpi), ILC_COLOR32, 1, 1));
    if (state.rowHeightImages) {
        ListView_SetImageList(state.grid, state.rowHeightImages.get(), LVSIL_SMALL);
    }
}

} // namespace mv
