// Drawing the outline's Name and Value cells, and the expander's hit test.
#include "ui/outline_draw.h"

#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "ui/dpi.h"
#include "ui/gdi.h"
#include "ui/grid.h"
#include "ui/viewer_state.h"

#include <algorithm>
#include <string>

namespace mv {
namespace {

// DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in the
// data from turning into an underline.
constexpr UINT TextFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

// The length is passed explicitly, so the view needs no terminating null; the rectangle is a copy
// because DrawTextW takes a non-const pointer.
void drawText(HDC dc, std::u16string_view text, RECT rect, UINT format) {
    DrawTextW(dc, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()),
              &rect, format);
}

// Measures with the font currently selected into the DC, so the caller selects the grid font
// first. Empty text and a failed measurement both give 0.
int textWidth(HDC dc, std::u16string_view text) {
    SIZE size{};
    if (text.empty() || !GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.data()),
                                               static_cast<int>(text.size()), &size)) {
        return 0;
    }
    return size.cx;
}

// Brushes and pens come from the paint cache the grid uses: made and deleted for every cell,
// they cost more under Wine than the cell's drawing.
void fillRect(ViewerState& state, HDC dc, const RECT& rect, COLORREF color) {
    if (HBRUSH brush = state.paintCache.brush(color)) {
        FillRect(dc, &rect, brush);
    }
}

// A filled shape with an outline: Rectangle or Ellipse under one pen and one brush.
template <typename Shape>
void drawShape(ViewerState& state, HDC dc, const RECT& rect, COLORREF border, COLORREF fill,
               Shape shape) {
    SelectGuard selectedPen(dc, state.paintCache.pen(border));
    SelectGuard selectedBrush(dc, state.paintCache.brush(fill));
    shape(dc, rect.left, rect.top, rect.right, rect.bottom);
}

void line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// Selection wins over the striping; otherwise rows 0, 2, 4 take Back and rows 1, 3, 5 take Back2,
// counted by visible row so that the stripes still alternate after filtering or sorting.
COLORREF backgroundFor(const ViewerState& state, int32_t visibleRow, bool selected) {
    if (selected) {
        return state.colors[ThemeSlot::SelectionBack];
    }
    return state.colors[visibleRow % 2 == 0 ? ThemeSlot::Back : ThemeSlot::Back2];
}

// The whole row as the list view reports it, or the custom-draw rectangle when it will not.
// Painting asks the list view's own procedure (askGrid), past the viewer's subclass of it.
RECT rowRect(const ViewerState& state, int32_t visibleRow, const RECT& fallback) {
    RECT rect{};
    // LVM_GETITEMRECT reads the wanted part from `left` before it overwrites the rectangle.
    rect.left = LVIR_BOUNDS;
    if (!isWindow(state.grid) || !state.askGrid(LVM_GETITEMRECT, static_cast<WPARAM>(visibleRow),
                                                reinterpret_cast<LPARAM>(&rect))) {
        return fallback;
    }
    return rect;
}

// The Name cell's left edge: the row's, past the line-number column when it is shown.
int nameCellLeft(const ViewerState& state, const RECT& row) {
    return row.left + (state.showLineNumbers ? gridColumnWidth(state, 0) : 0);
}

// Maps the visible row through the row view to the outline's model row. The result is null without
// an outline or row view or for an invalid row, and otherwise points into the outline's own rows,
// so it must not be kept across a change to them.
const OutlineRow* outlineRowOf(const ViewerState& state, int32_t visibleRow) {
    if (!state.outline || !state.rowView) {
        return nullptr;
    }
    const int32_t modelRow = state.rowView->modelRow(visibleRow);
    if (!state.outline->isValidRow(modelRow)) {
        return nullptr;
    }
    return &state.outline->rows()[static_cast<size_t>(modelRow)];
}

// Draws the box, then a minus for an expanded node or a plus for a collapsed one. At 96 DPI the
// box is 10 wide, so the centre is 5 in from the left and the reach is 5 - 2 = 3, giving strokes 7
// pixels long.
void drawExpander(ViewerState& state, HDC dc, const OutlineMetrics& metrics, const RECT& box,
                  bool expanded, bool hovered, COLORREF background) {
    const COLORREF text = state.colors[ThemeSlot::Text];
    if (hovered) {
        drawShape(state, dc, box, blendColor(background, text, 220),
                  blendColor(background, state.colors[ThemeSlot::Accent], 40), Rectangle);
    } else {
        drawShape(state, dc, box, blendColor(background, text, 130), background, Rectangle);
    }
    // The stroke's width follows the DPI; at one pixel it is the cache's pen.
    const int width = scalePx(1, state.dpi);
    // Declared before the guard that selects it, so it is destroyed after that guard; GDI pens
    // must not be deleted while selected into a DC.
    PenOwner wide(width > 1 ? CreatePen(PS_SOLID, width, text) : nullptr);
    SelectGuard selected(dc, wide ? wide.get() : state.paintCache.pen(text));
    const int cx = box.left + metrics.box / 2;
    const int cy = box.top + metrics.box / 2;
    const int reach = metrics.box / 2 - scalePx(2, state.dpi);
    // LineTo leaves out its end point, so each stroke ends one pixel further.
    line(dc, cx - reach, cy, cx + reach + 1, cy);
    if (!expanded) {
        line(dc, cx, cy - reach, cx, cy + reach + 1);
    }
}

} // namespace

// The marker radius has a floor of 2 so that the marker stays visible at a small scale.
OutlineMetrics::OutlineMetrics(uint32_t dpi)
    : margin(scalePx(2, dpi)), indent(scalePx(16, dpi)), box(scalePx(10, dpi)),
      tolerance(scalePx(2, dpi)), markerRadius(std::max(scalePx(3, dpi), 2)),
      textGap(scalePx(5, dpi)), summaryGap(scalePx(8, dpi)) {}

// Centres the box on the guide column of the row's own depth. At 96 DPI with `cellLeft` 0, depth 0
// gives 2 + 3 = 5 to 15 and depth 2 gives 37 to 47; the centres, 10 and 42, are where deeper rows
// draw their guides for those levels.
RECT expanderBox(const OutlineMetrics& metrics, int cellLeft, int top, int bottom, int depth) {
    RECT box{};
    box.left =
        cellLeft + metrics.margin + (metrics.indent - metrics.box) / 2 + metrics.indent * depth;
    box.top = (top + bottom) / 2 - metrics.box / 2;
    box.right = box.left + metrics.box;
    box.bottom = box.top + metrics.box;
    return box;
}

// JSON containers share the tag colour with XML elements, and a kind not listed falls back to the
// plain text colour.
ColorRef kindColor(const ViewerState& state, OutlineKind kind) {
    switch (kind) {
    case OutlineKind::Element:
    case OutlineKind::Object:
    case OutlineKind::Array:
        return state.sourceColors[SourceColor::Tag];
    case OutlineKind::Attribute:
        return state.sourceColors[SourceColor::Attr];
    case OutlineKind::Text:
    case OutlineKind::String:
        return state.sourceColors[SourceColor::String];
    case OutlineKind::Number:
        return state.sourceColors[SourceColor::Number];
    case OutlineKind::Comment:
        return state.sourceColors[SourceColor::Comment];
    case OutlineKind::Cdata:
    case OutlineKind::ProcessingInstruction:
    case OutlineKind::Doctype:
    case OutlineKind::Boolean:
    case OutlineKind::Null:
        return state.sourceColors[SourceColor::Keyword];
    default:
        return state.colors[ThemeSlot::Text];
    }
}

// Rebuilds the box from the same metrics, left edge and expanderBox call as the painter, so a
// change to the geometry has to go through those helpers to keep clicks on the drawn box.
bool hitExpander(const ViewerState& state, int32_t visibleRow, POINT point) {
    if (!state.outlineMode() || !isWindow(state.grid)) {
        return false;
    }
    const OutlineRow* row = outlineRowOf(state, visibleRow);
    if (row == nullptr || !row->hasChildren) {
        return false;
    }
    RECT item{};
    item.left = LVIR_BOUNDS;
    // Without a row rectangle there is no hit; unlike painting, no fallback rectangle exists here.
    if (!SendMessageW(state.grid, LVM_GETITEMRECT, static_cast<WPARAM>(visibleRow),
                      reinterpret_cast<LPARAM>(&item))) {
        return false;
    }
    const OutlineMetrics metrics(state.dpi);
    RECT box = expanderBox(metrics, nameCellLeft(state, item), item.top, item.bottom, row->depth);
    // At 96 DPI a box from 5 to 15 grows to 3 to 17, and as PtInRect leaves out the right and
    // bottom edges, x from 3 to 16 hits.
    InflateRect(&box, metrics.tolerance, metrics.tolerance);
    return PtInRect(&box, point) != FALSE;
}

// Paints the cell from back to front: background, guides, expander, marker, name, summary.
// CDRF_SKIPDEFAULT then keeps the list view from drawing over it; a row the outline does not know
// is left to the default drawing.
LRESULT drawOutlineNameCell(ViewerState& state, NMLVCUSTOMDRAW& draw, int32_t visibleRow,
                            bool selected) {
    const OutlineRow* row = outlineRowOf(state, visibleRow);
    if (row == nullptr) {
        return CDRF_DODEFAULT;
    }
    HDC dc = draw.nmcd.hdc;
    RECT cell = rowRect(state, visibleRow, draw.nmcd.rc);
    // The row rectangle is narrowed to the Name cell; `left` must be set first because `right` is
    // measured from it.
    cell.left = nameCellLeft(state, cell);
    cell.right = cell.left + gridColumnWidth(state, state.firstDataColumn());
    const COLORREF background = backgroundFor(state, visibleRow, selected);
    fillRect(state, dc, cell, background);

    // Deep nesting can push guides, marker and text past the column's edge, so drawing is clipped
    // to the cell until RestoreDC lifts the clip.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
    const OutlineMetrics metrics(state.dpi);
    const COLORREF text = state.colors[ThemeSlot::Text];
    const int x0 = cell.left + metrics.margin;
    if (row->depth > 0) {
        SelectGuard selectedGuide(dc, state.paintCache.pen(blendColor(background, text, 56)));
        // One guide per ancestor level, over the full row height so that the lines of adjacent
        // rows join. At 96 DPI a row at depth 2 has them 10 and 26 pixels from the cell's left
        // edge.
        for (int level = 0; level < row->depth; ++level) {
            const int x = x0 + metrics.indent * level + metrics.indent / 2;
            line(dc, x, cell.top, x, cell.bottom);
        }
    }
    if (row->hasChildren) {
        const RECT box = expanderBox(metrics, cell.left, cell.top, cell.bottom, row->depth);
        drawExpander(state, dc, metrics, box, row->expanded != 0, state.hoverRow == visibleRow,
                     background);
    }

    const COLORREF color = kindColor(state, row->kind);
    const int radius = metrics.markerRadius;
    // The marker starts one indent past the row's own level, which leaves the expander column free
    // even for rows without children, so siblings line up. At depth 0 and 96 DPI that is 2 + 16 =
    // 18, right of the expander's end at 15.
    const int markerX = x0 + metrics.indent * (row->depth + 1);
    const int cy = (cell.top + cell.bottom) / 2;
    const RECT marker{markerX, cy - radius, markerX + 2 * radius, cy + radius};
    // Rows with children get a square marker, leaves a round one.
    drawShape(state, dc, marker, blendColor(color, text, 60), color,
              row->hasChildren ? Rectangle : Ellipse);

    // Has to be selected before the name is drawn and before textWidth measures it for the
    // summary's position.
    SelectGuard font(dc, state.gridFont.get());
    SetBkMode(dc, TRANSPARENT);
    const COLORREF selectionText = state.colors[ThemeSlot::SelectionText];
    SetTextColor(dc, selected ? selectionText : color);
    const std::u16string name = state.outline->rowLabel(row->node, row->subIndex);
    RECT nameRect{markerX + 2 * radius + metrics.textGap, cell.top, cell.right, cell.bottom};
    drawText(dc, name, nameRect, TextFlags);

    // rowSummary takes a model row, so the visible row is mapped again; rowLabel goes by node and
    // sub-index instead.
    const std::u16string summary = state.outline->rowSummary(state.rowView->modelRow(visibleRow));
    if (!summary.empty()) {
        const int summaryX = nameRect.left + textWidth(dc, name) + metrics.summaryGap;
        // A name that already fills the cell leaves no room, and the summary is dropped.
        if (summaryX < cell.right) {
            SetTextColor(dc, selected ? selectionText : blendColor(background, text, 150));
            drawText(dc, u": " + summary, RECT{summaryX, cell.top, cell.right, cell.bottom},
                     TextFlags);
        }
    }
    RestoreDC(dc, saved);
    return CDRF_SKIPDEFAULT;
}

// Fills the cell's background and draws the node's value over it. A row the outline does not know
// still gets its background and skips the default drawing.
LRESULT drawOutlineValueCell(ViewerState& state, NMLVCUSTOMDRAW& draw, int32_t visibleRow,
                             bool selected) {
    HDC dc = draw.nmcd.hdc;
    RECT cell{};
    // LVM_GETSUBITEMRECT takes the column in `top` and the wanted part in `left`, then returns the
    // rectangle in the same structure.
    cell.top = draw.iSubItem;
    cell.left = LVIR_BOUNDS;
    if (!isWindow(state.grid) || !state.askGrid(LVM_GETSUBITEMRECT, static_cast<WPARAM>(visibleRow),
                                                reinterpret_cast<LPARAM>(&cell))) {
        // Replaces the whole rectangle, since `top` and `left` may still hold the request values.
        cell = draw.nmcd.rc;
    }
    const COLORREF background = backgroundFor(state, visibleRow, selected);
    fillRect(state, dc, cell, background);

    const OutlineRow* row = outlineRowOf(state, visibleRow);
    COLORREF color = state.colors[ThemeSlot::Text];
    if (selected) {
        color = state.colors[ThemeSlot::SelectionText];
    } else if (row != nullptr) {
        // The values of elements and attributes are text, so they take the string colour;
        // kindColor would give them the colour of their names.
        color = row->kind == OutlineKind::Element || row->kind == OutlineKind::Attribute
                    ? state.sourceColors[SourceColor::String]
                    : kindColor(state, row->kind);
    }
    if (row == nullptr) {
        return CDRF_SKIPDEFAULT;
    }
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
    SelectGuard font(dc, state.gridFont.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    RECT textRect = cell;
    // Pads the text only, the background keeps the full cell: at 96 DPI a cell from 100 to 200 has
    // its text between 106 and 196.
    textRect.left += scalePx(6, state.dpi);
    textRect.right -= scalePx(4, state.dpi);
    drawText(dc, state.outline->rowValue(row->node, row->subIndex), textRect, TextFlags);
    RestoreDC(dc, saved);
    return CDRF_SKIPDEFAULT;
}

} // namespace mv
