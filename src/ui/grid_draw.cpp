// Custom drawing of grid cells (banding, selection, line numbers, decimal alignment) and headers.
#include "ui/grid_draw.h"

#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "table/row_view.h"
#include "ui/cell_text.h"
#include "ui/dpi.h"
#include "ui/gdi.h"
#include "ui/grid.h"
#include "ui/outline_draw.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"

#include <algorithm>
#include <string>
#include <vector>

namespace mv {
namespace {

// Paints the grid's cells and header in the theme's colours through the custom-draw stages.
// drawGridCell chooses the stages and row colours, and drawSubItem either sets a cell's colours
// and lets the list view draw it, or has it painted here and returns CDRF_SKIPDEFAULT. Cells
// painted here must fill their own background and redraw the grid lines they cover. Brushes, pens
// and the scratch region are borrowed from state.paintCache, so nothing here deletes them, and
// each pen or brush selected is put back before the function returns.
void drawText(HDC dc, std::u16string_view text, RECT rect, UINT format) {
    DrawTextW(dc, wide(text.data()), static_cast<int>(text.size()), &rect, format);
}

void fillRect(ViewerState& state, HDC dc, const RECT& rect, COLORREF color) {
    // The cache owns the brush and keeps it for later paints. If none could be made, the area is
    // left as it was.
    if (HBRUSH brush = state.paintCache.brush(color)) {
        FillRect(dc, &rect, brush);
    }
}

// What a cell's text changes in the DC (font, text colour, background mode and, when asked, a
// narrower clipping), put back on scope exit: SaveDC and RestoreDC copy and put back the whole
// drawing state, which under Wine cost more than the cell's text.
class CellTextScope {
public:
    // The members are initialised in the order they are declared, and each setter returns the
    // value it replaces, which is what the destructor puts back.
    CellTextScope(HDC dc, HGDIOBJ font, COLORREF text)
        : dc_(dc), font_(dc, font), text_(SetTextColor(dc, text)),
          mode_(SetBkMode(dc, TRANSPARENT)) {}
    CellTextScope(const CellTextScope&) = delete;
    CellTextScope& operator=(const CellTextScope&) = delete;
    ~CellTextScope() {
        if (clipped_) {
            // SelectClipRgn copies the region, so the shared scratch region is free again
            // afterwards. Null removes clipping, which is right when the DC had none before.
            SelectClipRgn(dc_, hadClip_ ? region_ : nullptr);
        }
        SetBkMode(dc_, mode_);
        SetTextColor(dc_, text_);
    }
    void clipTo(ViewerState& state, int left, int top, int right, int bottom) {
        // The cache has just one scratch region, so two clipped scopes must not be alive at once:
        // the inner one would overwrite the clipping saved by the outer.
        region_ = state.paintCache.scratchRegion();
        // GetClipRgn gives 1 when it copied a region, 0 when the DC has none and -1 on failure.
        const int had = region_ != nullptr ? GetClipRgn(dc_, region_) : -1;
        if (had < 0) {
            return; // without the old clipping to put back, the text is drawn unclipped
        }
        hadClip_ = had == 1;
        clipped_ = true;
        // Intersecting can only narrow the clipping, so text stays inside the area already being
        // painted.
        IntersectClipRect(dc_, left, top, right, bottom);
    }

private:
    HDC dc_;
    SelectGuard font_;
    COLORREF text_;
    int mode_;
    HRGN region_ = nullptr;
    bool hadClip_ = false;
    bool clipped_ = false;
};

bool rowSelected(const ViewerState& state, int32_t row) {
    return (state.askGrid(LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) &
            LVIS_SELECTED) != 0;
}

COLORREF bandColor(const ViewerState& state, int32_t row) {
    // Bands follow the visible position and not the record, so rows 0, 2 and 4 share a colour
    // however the table is sorted.
    return state.colors[row % 2 == 0 ? ThemeSlot::Back : ThemeSlot::Back2];
}

// The row's rectangle cut down to column 0, which LVIR_BOUNDS reports as the whole row.
RECT firstColumnRect(const ViewerState& state, int32_t row, const RECT& fallback) {
    RECT rect{};
    rect.left = LVIR_BOUNDS;
    if (!state.askGrid(LVM_GETITEMRECT, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&rect))) {
        // When the grid gives no rectangle, the one from the draw notification stands in, and it
        // too is cut to the width of column 0.
        rect = fallback;
    }
    rect.right = rect.left + static_cast<int>(state.askGrid(LVM_GETCOLUMNWIDTH, 0, 0));
    return rect;
}

// The right and bottom edges of a cell or header item in the grid lines' colour, which the
// owner-drawn cells and the dark header draw over.
void drawEdgeLines(ViewerState& state, HDC dc, const RECT& rect) {
    // Right and bottom edges are exclusive, so a rectangle of 0..100 gets its line at 99. LineTo
    // leaves out its end point, which keeps the lines inside the rectangle.
    SelectGuard selected(dc, state.paintCache.pen(gridLineColor(state)));
    MoveToEx(dc, rect.right - 1, rect.top, nullptr);
    LineTo(dc, rect.right - 1, rect.bottom);
    MoveToEx(dc, rect.left, rect.bottom - 1, nullptr);
    LineTo(dc, rect.right, rect.bottom - 1);
}

LRESULT drawLineNumber(ViewerState& state, NMLVCUSTOMDRAW& draw, int32_t row) {
    HDC dc = draw.nmcd.hdc;
    const RECT cell = firstColumnRect(state, row, draw.nmcd.rc);
    fillRect(state, dc, cell, state.colors[ThemeSlot::LineNumberBack]);
    RECT text = cell;
    const int pad = scalePx(CellPad, state.dpi);
    text.left += pad;
    text.right -= pad;
    // Without a grid font the stock GUI font is selected, so line numbers do not depend on
    // whatever font the DC holds.
    const CellTextScope scope(dc,
                              state.gridFont.get() ? static_cast<HGDIOBJ>(state.gridFont.get())
                                                   : GetStockObject(DEFAULT_GUI_FONT),
                              state.colors[ThemeSlot::LineNumberText]);
    drawText(dc, gridCellText(state, row, 0), text,
             DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The list view draws nothing more for this cell, so the fill and the text above are all it
    // gets.
    return CDRF_SKIPDEFAULT;
}

LRESULT drawAlignedNumber(ViewerState& state, NMLVCUSTOMDRAW& draw, int32_t row, int32_t column,
                          const std::u16string& text, COLORREF textColor, COLORREF backColor) {
    HDC dc = draw.nmcd.hdc;
    RECT cell{};
    // As in gridCellRect, top passes the subitem index in and left the part wanted.
    cell.top = column;
    cell.left = LVIR_BOUNDS;
    if (!state.askGrid(LVM_GETSUBITEMRECT, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&cell))) {
        cell = firstColumnRect(state, row, draw.nmcd.rc);
    } else if (column == 0) {
        cell.right = cell.left + static_cast<int>(state.askGrid(LVM_GETCOLUMNWIDTH, 0, 0));
    }
    fillRect(state, dc, cell, backColor);

    {
        // This block ends the scope before the grid lines are drawn, since its clipping leaves out
        // the cell's outermost pixels, where those lines go.
        CellTextScope scope(dc, state.gridFont.get(), textColor);
        scope.clipTo(state, cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1);
        const int pad = scalePx(CellPad, state.dpi);
        // Every row of a column gets the same separator position, which is what lines the numbers
        // up. With the cell at 200, a pad of 4 and an integer width of 30 it is 234: both 12.5 and
        // 1234.75 have their integer part end there.
        const int separatorX = cell.left + pad + state.intPartWidths[static_cast<size_t>(column)];
        const UINT line = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        RECT integerRect{cell.left + pad, cell.top, separatorX, cell.bottom};
        detail::DecimalParts parts;
        if (detail::splitDecimalNumber(text, parts)) {
            drawText(dc, parts.integerPart, integerRect, line | DT_RIGHT);
            // The separator is drawn with the fraction, left-aligned from separatorX, so only this
            // part is shortened with an ellipsis when the column is narrow.
            std::u16string rest(1, parts.separator);
            rest.append(parts.fractionPart);
            const RECT fractionRect{separatorX, cell.top, cell.right - pad, cell.bottom};
            drawText(dc, rest, fractionRect, line | DT_LEFT | DT_END_ELLIPSIS);
        } else {
            // A whole number ends where a separator would begin, so its units stand under those of
            // the decimals.
            drawText(dc, detail::trimBlanks(text), integerRect, line | DT_RIGHT);
        }
    }

    // The background fill has covered the cell's lines, whether the list view or drawOwnGridLines
    // is in charge of them, so both cases draw them again.
    if (state.ownGridLines ||
        (state.askGrid(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_GRIDLINES) != 0) {
        drawEdgeLines(state, dc, cell);
    }
    return CDRF_SKIPDEFAULT;
}

LRESULT drawSubItem(ViewerState& state, NMLVCUSTOMDRAW& draw) {
    const auto row = static_cast<int32_t>(draw.nmcd.dwItemSpec);
    const int32_t column = draw.iSubItem;
    // Tested before outline mode, so column 0 shows line numbers there too.
    if (state.showLineNumbers && column == 0) {
        return drawLineNumber(state, draw, row);
    }
    if (state.outlineMode()) {
        const bool selected = rowSelected(state, row);
        return column == state.firstDataColumn() ? drawOutlineNameCell(state, draw, row, selected)
                                                 : drawOutlineValueCell(state, draw, row, selected);
    }
    COLORREF textColor = state.colors[ThemeSlot::Text];
    COLORREF backColor = bandColor(state, row);
    if (rowSelected(state, row)) {
        textColor = state.colors[ThemeSlot::SelectionText];
        // The current cell gets its own colour only while its row is selected; otherwise it looks
        // like the rest of the band.
        const bool current = row == state.currentRow && column == state.currentColumn;
        backColor = state.colors[current ? ThemeSlot::CurrentCellBack : ThemeSlot::SelectionBack];
    }
    // The colours are set for every cell that gets this far, because the list view may carry them
    // over from one subitem to the next.
    draw.clrText = textColor;
    draw.clrTextBk = backColor;
    const auto slot = static_cast<size_t>(column);
    // The measured lists can be shorter than the column count, so both sizes are checked before
    // either is indexed.
    if (state.outlineMode() || !state.decimalAlign || column < 0 ||
        slot >= state.intPartWidths.size() || slot >= state.numericColumns.size() ||
        !state.numericColumns[slot]) {
        return CDRF_NEWFONT;
    }
    const std::u16string text = gridCellText(state, row, column);
    detail::DecimalParts parts;
    // A numeric column may still hold other text; such a cell is left to the list view's normal
    // drawing.
    if (!detail::splitDecimalNumber(text, parts) && !detail::isIntegerText(text)) {
        return CDRF_NEWFONT;
    }
    return drawAlignedNumber(state, draw, row, column, text, textColor, backColor);
}

// The lines a list view draws with LVS_EX_GRIDLINES, in the theme's line colour: one below
// each row over the whole client height (rows or not), one right of each visible column.
void drawOwnGridLines(ViewerState& state, HDC dc) {
    RECT client{};
    GetClientRect(state.grid, &client);
    RECT headerRect{};
    if (isWindow(state.header) && IsWindowVisible(state.header)) {
        GetWindowRect(state.header, &headerRect);
        // The header's rectangle is in screen coordinates, and as two points it is mapped into the
        // grid's client area so that no line is drawn over the header.
        MapWindowPoints(nullptr, state.grid, reinterpret_cast<POINT*>(&headerRect), 2);
        client.top = std::max(client.top, headerRect.bottom);
    }
    SelectGuard selected(dc, state.paintCache.pen(gridLineColor(state)));
    const auto rows = static_cast<int32_t>(state.askGrid(LVM_GETITEMCOUNT, 0, 0));
    RECT item{};
    item.left = LVIR_BOUNDS;
    if (rows > 0 &&
        state.askGrid(LVM_GETITEMRECT, static_cast<WPARAM>(state.askGrid(LVM_GETTOPINDEX, 0, 0)),
                      reinterpret_cast<LPARAM>(&item)) &&
        item.bottom > item.top) {
        const int height = item.bottom - item.top;
        // The top row's height serves for all rows: an item at 24..44 gives lines at 43, 63, 83
        // and on. The test for a height above 0 keeps this loop from running forever.
        for (int y = item.bottom - 1; y < client.bottom; y += height) {
            if (y >= client.top) {
                MoveToEx(dc, client.left, y, nullptr);
                LineTo(dc, client.right, y);
            }
        }
    }
    for (const ColumnSpan& span : visibleColumnSpans(state)) {
        RECT rect{};
        // Spans are clipped, so a line is drawn only where the column's true right edge is in
        // view: a column ending at 400 in a client 300 wide has a span ending at 300 and gets
        // none. The scroll position is subtracted just as visibleColumnSpans does.
        if (Header_GetItemRect(state.header, span.column, &rect) &&
            span.right == rect.right - GetScrollPos(state.grid, SB_HORZ)) {
            MoveToEx(dc, span.right - 1, client.top, nullptr);
            LineTo(dc, span.right - 1, client.bottom);
        }
    }
}

// A dark header: the room right of the last item in the header's colour, not the system's.
void fillHeaderBeyondItems(ViewerState& state, HDC dc) {
    RECT client{};
    GetClientRect(state.header, &client);
    const int items = Header_GetItemCount(state.header);
    RECT last{};
    // With no items the left edge stays where it is and the whole header is filled.
    if (items > 0 && Header_GetItemRect(state.header, items - 1, &last)) {
        client.left = std::max(client.left, last.right);
    }
    if (client.left < client.right) {
        fillRect(state, dc, client, state.colors[ThemeSlot::HeaderBack]);
        RECT line = client;
        line.right += 1; // no right edge: the filler runs on to the window's edge
        drawEdgeLines(state, dc, line);
    }
}

} // namespace

COLORREF gridLineColor(const ViewerState& state) {
    if (!state.colors.dark) {
        return GetSysColor(COLOR_BTNFACE);
    }
    return blendColor(state.colors[ThemeSlot::Back], state.colors[ThemeSlot::Text], 48);
}

void applyGridLines(ViewerState& state) {
    if (!isWindow(state.grid)) {
        return;
    }
    const bool lines = !state.outlineMode() && getSetting(setting::DisableGridLines) == 0;
    // The lines come either from here in a dark theme or from the list view's own style in a light
    // one, never from both.
    state.ownGridLines = lines && state.colors.dark;
    // Cached brushes and pens are keyed by colour, so after a theme change the old ones would only
    // take up room.
    state.paintCache.clear();
    // The first flag is a mask, so the grid's other extended styles stay as they are.
    ListView_SetExtendedListViewStyleEx(state.grid, LVS_EX_GRIDLINES,
                                        lines && !state.colors.dark ? LVS_EX_GRIDLINES : 0);
}

LRESULT drawGridCell(ViewerState& state, NMLVCUSTOMDRAW& draw) {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // The list view sends the later stages only when asked to, so the post-paint stage is
        // requested just when lines are to be drawn in it.
        return CDRF_NOTIFYITEMDRAW | (state.ownGridLines ? CDRF_NOTIFYPOSTPAINT : 0);
    case CDDS_POSTPAINT:
        if (state.ownGridLines) {
            drawOwnGridLines(state, draw.nmcd.hdc);
        }
        return CDRF_DODEFAULT;
    case CDDS_ITEMPREPAINT: {
        const auto row = static_cast<int32_t>(draw.nmcd.dwItemSpec);
        draw.clrText = state.colors[ThemeSlot::Text];
        if (!rowSelected(state, row)) {
            draw.clrTextBk = bandColor(state, row);
            // With no cell needing its own treatment, the row colours set above are enough, and
            // the list view is spared a notification for each subitem.
            if (!state.showLineNumbers && !state.decimalAlign && !state.outlineMode()) {
                return CDRF_DODEFAULT;
            }
        } else {
            // The cells paint the selection themselves, with the current cell set apart.
            draw.nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED);
        }
        return CDRF_NOTIFYSUBITEMDRAW;
    }
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        return drawSubItem(state, draw);
    default:
        return CDRF_DODEFAULT;
    }
}

LRESULT drawHeaderItem(ViewerState& state, NMCUSTOMDRAW& draw) {
    if (draw.dwDrawStage == CDDS_PREPAINT) {
        // Post-paint is needed only in a dark theme, to fill the header to the right of its last
        // item.
        return CDRF_NOTIFYITEMDRAW | (state.colors.dark ? CDRF_NOTIFYPOSTPAINT : 0);
    }
    if (draw.dwDrawStage == CDDS_POSTPAINT) {
        if (state.colors.dark && isWindow(state.header)) {
            fillHeaderBeyondItems(state, draw.hdc);
        }
        return CDRF_DODEFAULT;
    }
    if (draw.dwDrawStage != CDDS_ITEMPREPAINT) {
        return CDRF_DODEFAULT;
    }
    HDC dc = draw.hdc;
    const RECT item = draw.rc;
    const auto index = static_cast<int32_t>(draw.dwItemSpec);
    fillRect(state, dc, item, state.colors[ThemeSlot::HeaderBack]);

    wchar_t buffer[512] = {};
    HDITEMW header{};
    header.mask = HDI_TEXT;
    header.pszText = buffer;
    header.cchTextMax = 512;
    if (!isWindow(state.header) ||
        !SendMessageW(state.header, HDM_GETITEMW, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(&header))) {
        // If the title cannot be read, the item is still painted, with an empty one.
        buffer[0] = 0;
    }
    // The sort is kept by model column while index is a grid column, so it is mapped before the
    // two are compared. A sort column below 0 is ruled out first.
    const bool sorted = state.rowView && state.rowView->sortDirection() != 0 &&
                        state.rowView->sortColumn() >= 0 &&
                        state.modelColumn(index) == state.rowView->sortColumn();
    const bool ascending = sorted && state.rowView->sortDirection() > 0;

    RECT textRect = item;
    textRect.left += scalePx(CellPad, state.dpi);
    // A sorted column gives up extra room on the right, so a long title ends in an ellipsis before
    // it reaches the arrow.
    textRect.right -=
        scalePx(CellPad, state.dpi) + (sorted ? scalePx(SortArrowReserve, state.dpi) : 0);
    const CellTextScope scope(dc, state.boldFont.get(), state.colors[ThemeSlot::HeaderText]);
    DrawTextW(dc, buffer, -1, &textRect,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);

    if (sorted) {
        RECT arrow = item;
        // The arrow sits in a box 16 wide at the right edge. Unscaled, an item at right 200 and 24
        // high gives 188..196 after the inset and a centre of 192, 12; ascending, the tip is at y
        // 9 and the base at y 15, from 188 to 196.
        arrow.left = arrow.right - scalePx(16, state.dpi);
        const int inset = scalePx(4, state.dpi);
        InflateRect(&arrow, -inset, -inset);
        const int cx = (arrow.left + arrow.right) / 2;
        const int cy = (arrow.top + arrow.bottom) / 2;
        const int h = scalePx(3, state.dpi);
        const int w = scalePx(4, state.dpi);
        const int apex = ascending ? cy - h : cy + h;
        const int base = ascending ? cy + h : cy - h;
        const POINT points[3] = {{cx, apex}, {cx - w, base}, {cx + w, base}};
        // Polygon outlines with the pen and fills with the brush, so both are set to the header's
        // text colour to give a solid arrow.
        SelectGuard selectedPen(dc, state.paintCache.pen(state.colors[ThemeSlot::HeaderText]));
        SelectGuard selectedBrush(dc, state.paintCache.brush(state.colors[ThemeSlot::HeaderText]));
        Polygon(dc, points, 3);
    }
    // The dark header uses the grid's line colour, because DrawEdge always takes the system's edge
    // colours.
    if (state.colors.dark) {
        drawEdgeLines(state, dc, item);
    } else {
        RECT edge = item;
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RIGHT | BF_BOTTOM);
    }
    return CDRF_SKIPDEFAULT;
}

} // namespace mv
