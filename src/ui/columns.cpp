// Grid columns: titles and measured widths, decimal-alignment measurement, sorting and hiding.
#include "ui/columns.h"

#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "text/plain_text.h"
#include "ui/cell_text.h"
#include "ui/dpi.h"
#include "ui/filter_row.h"
#include "ui/gdi.h"
#include "ui/grid.h"
#include "ui/outline_view.h"
#include "ui/status_bar.h"
#include "ui/viewer_state.h"
#include "ui/viewer_window.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

namespace mv {
namespace {

constexpr int DefaultColumnWidth = 140;
constexpr int ColumnPad = 24;
constexpr int LineNumberPad = 12;
constexpr int OutlineIndent = 16;

int textWidth(HDC dc, std::u16string_view text) {
    if (text.empty()) {
        return 0;
    }
    SIZE size{};
    if (!GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.data()),
                               static_cast<int>(text.size()), &size)) {
        return 0;
    }
    return size.cx;
}

int32_t sampleCountFor(const ViewerState& state) {
    return detail::columnSampleCount(state.rowView->visibleRowCount(),
                                     getSetting(setting::MaxColumnSamples));
}

bool isHiddenModelColumn(const ViewerState& state, int32_t modelColumn) {
    return modelColumn >= 0 && static_cast<size_t>(modelColumn) < state.hiddenColumns.size() &&
           state.hiddenColumns[static_cast<size_t>(modelColumn)];
}

int gridClientWidth(const ViewerState& state) {
    RECT client{};
    GetClientRect(state.grid, &client);
    return client.right - client.left;
}

// The Name cell as measured: the label, and the summary the drawing puts after it.
int outlineNameWidth(const ViewerState& state, HDC dc, int32_t visibleRow, int32_t gridColumn) {
    std::u16string text = gridCellText(state, visibleRow, gridColumn);
    int depth = 0;
    const int32_t modelRow = state.rowView->modelRow(visibleRow);
    if (state.outline && state.outline->isValidRow(modelRow)) {
        depth = state.outline->rowAt(modelRow).depth;
        const std::u16string summary = state.outline->rowSummary(modelRow);
        if (!summary.empty()) {
            text += u"  : ";
            text += summary;
        }
    }
    return textWidth(dc, text) + scalePx(depth * OutlineIndent + 2 * OutlineIndent, state.dpi);
}

void setItemCount(ViewerState& state, DWORD flags) {
    const int32_t rows = state.rowView ? state.rowView->visibleRowCount() : 0;
    SendMessageW(state.grid, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows), flags);
}

} // namespace

std::vector<int32_t> computeColumnWidths(ViewerState& state) {
    const int32_t columns = state.gridColumnCount();
    std::vector<int32_t> widths(static_cast<size_t>(std::max(columns, 0)),
                                scalePx(DefaultColumnWidth, state.dpi));
    if (!isWindow(state.grid) || !state.rowView) {
        return widths;
    }
    WindowDC dc(state.grid);
    if (!dc) {
        return widths;
    }
    SelectGuard font(dc.get(), state.gridFont.get());
    const int pad = scalePx(ColumnPad, state.dpi);
    const int smallPad = scalePx(LineNumberPad, state.dpi);
    const int32_t rows = state.rowView->visibleRowCount();
    const int32_t samples = sampleCountFor(state);
    const int tableCap = scalePx(getSetting(setting::MaxColumnWidth), state.dpi);
    const bool outline = state.outlineMode();
    const int clientWidth = gridClientWidth(state);
    int nameWidth = 0;
    for (int32_t column = 0; column < columns; ++column) {
        int32_t& width = widths[static_cast<size_t>(column)];
        if (state.showLineNumbers && column == 0) {
            width = smallPad + std::max(textWidth(dc.get(), u"#"),
                                        textWidth(dc.get(), decimalText(std::max(rows, 1))));
            continue;
        }
        const int32_t modelColumn = state.modelColumn(column);
        if (isHiddenModelColumn(state, modelColumn)) {
            width = 0;
            continue;
        }
        const bool nameColumn = outline && modelColumn == 0;
        int w = pad + textWidth(dc.get(), gridColumnTitle(state, column));
        for (int32_t i = 0; i < samples; ++i) {
            const int32_t row = detail::columnSampleRow(rows, samples, i);
            const int cell = nameColumn ? outlineNameWidth(state, dc.get(), row, column)
                                        : textWidth(dc.get(), gridCellText(state, row, column));
            w = std::max(w, pad + cell);
        }
        w = std::max(w, pad);
        int cap = tableCap;
        if (outline) {
            cap = nameColumn ? std::min(clientWidth * 45 / 100, scalePx(700, state.dpi))
                             : std::max(clientWidth - nameWidth - scalePx(8, state.dpi),
                                        scalePx(120, state.dpi));
        }
        if (columns >= 2 && cap >= 1) {
            w = std::min(w, cap);
        }
        width = w;
        if (nameColumn) {
            nameWidth = w;
        }
    }
    return widths;
}

void applyColumnWidths(ViewerState& state) {
    if (!isWindow(state.grid)) {
        return;
    }
    const std::vector<int32_t> widths = computeColumnWidths(state);
    for (size_t column = 0; column < widths.size(); ++column) {
        SendMessageW(state.grid, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(widths[column], 0));
    }
    fitLastOutlineColumn(state);
}

void measureNumericColumns(ViewerState& state) {
    const size_t columns = static_cast<size_t>(std::max(state.gridColumnCount(), 0));
    state.intPartWidths.assign(columns, 0);
    state.numericColumns.assign(columns, false);
    if (!state.decimalAlign || !isWindow(state.grid) || !state.rowView || state.outlineMode()) {
        return;
    }
    const int32_t samples = sampleCountFor(state);
    if (samples < 1) {
        return;
    }
    WindowDC dc(state.grid);
    if (!dc) {
        return;
    }
    SelectGuard font(dc.get(), state.gridFont.get());
    const int32_t rows = state.rowView->visibleRowCount();
    for (size_t column = static_cast<size_t>(state.firstDataColumn()); column < columns; ++column) {
        for (int32_t i = 0; i < samples; ++i) {
            const std::u16string text = gridCellText(
                state, detail::columnSampleRow(rows, samples, i), static_cast<int32_t>(column));
            detail::DecimalParts parts;
            int width = -1;
            if (detail::splitDecimalNumber(text, parts)) {
                width = textWidth(dc.get(), parts.integerPart);
            } else if (detail::isIntegerText(text)) {
                width = textWidth(dc.get(), detail::trimBlanks(text));
            }
            if (width >= 0) {
                state.numericColumns[column] = true;
                state.intPartWidths[column] = std::max(state.intPartWidths[column], width);
            }
        }
    }
}

void updateSortArrows(ViewerState& state) {
    if (!isWindow(state.header)) {
        return;
    }
    const int items = Header_GetItemCount(state.header);
    const int32_t sortColumn = state.rowView ? state.rowView->sortColumn() : -1;
    const int32_t direction = state.rowView ? state.rowView->sortDirection() : 0;
    for (int item = 0; item < items; ++item) {
        HDITEMW header{};
        header.mask = HDI_FORMAT;
        if (!Header_GetItem(state.header, item, &header)) {
            continue;
        }
        header.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (direction != 0 && state.modelColumn(item) == sortColumn && sortColumn >= 0) {
            header.fmt |= direction > 0 ? HDF_SORTUP : HDF_SORTDOWN;
        }
        Header_SetItem(state.header, item, &header);
    }
    InvalidateRect(state.header, nullptr, FALSE);
}

void buildColumns(ViewerState& state) {
    state.searchText.clear();
    for (HWND box : state.filterEdits) {
        if (isWindow(box)) {
            DestroyWindow(box);
        }
    }
    state.filterEdits.clear();
    if (!isWindow(state.grid)) {
        return;
    }
    if (isWindow(state.header)) {
        while (Header_GetItemCount(state.header) > 0) {
            if (!ListView_DeleteColumn(state.grid, 0)) {
                break;
            }
        }
    } else {
        while (ListView_DeleteColumn(state.grid, 0)) {
        }
    }
    const std::vector<int32_t> widths = computeColumnWidths(state);
    const int32_t columns = state.gridColumnCount();
    for (int32_t column = 0; column < columns; ++column) {
        std::u16string title = gridColumnTitle(state, column);
        LVCOLUMNW item{};
        item.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        item.fmt = LVCFMT_LEFT;
        item.pszText = reinterpret_cast<wchar_t*>(title.data());
        item.cx = static_cast<size_t>(column) < widths.size()
                      ? widths[static_cast<size_t>(column)]
                      : scalePx(DefaultColumnWidth, state.dpi);
        item.iSubItem = column;
        SendMessageW(state.grid, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                     reinterpret_cast<LPARAM>(&item));
    }
    buildFilterRow(state);
    updateSortArrows(state);
    setItemCount(state, 0);
    measureNumericColumns(state);
    updateStatusBar(state);
}

void sortByColumn(ViewerState& state, int32_t gridColumn) {
    if (!state.loaded || !state.rowView || state.outlineMode() || !isWindow(state.grid)) {
        return;
    }
    const int32_t modelColumn = state.modelColumn(gridColumn);
    if (modelColumn < 0) {
        return;
    }
    RowView& view = *state.rowView;
    const int32_t rememberedRow = state.currentRow >= 0 && state.currentRow < view.visibleRowCount()
                                      ? view.modelRow(state.currentRow)
                                      : -1;
    const int32_t topRow = static_cast<int32_t>(SendMessageW(state.grid, LVM_GETTOPINDEX, 0, 0));
    int32_t direction = 1;
    if (view.sortColumn() == modelColumn) {
        direction = view.sortDirection() > 0 ? -1 : (view.sortDirection() < 0 ? 0 : 1);
    }

    SendMessageW(state.grid, WM_SETREDRAW, FALSE, 0);
    view.setSort(modelColumn, direction);
    state.searchText.clear();
    updateSortArrows(state);
    setItemCount(state, LVSICF_NOSCROLL);

    int32_t found = -1;
    if (rememberedRow >= 0) {
        const std::vector<int32_t>& rows = view.visibleRows();
        const auto at = std::find(rows.begin(), rows.end(), rememberedRow);
        if (at != rows.end()) {
            found = static_cast<int32_t>(at - rows.begin());
        }
    }
    setCurrentCell(state, found, state.currentColumn == -1 ? gridColumn : state.currentColumn);
    const int32_t rows = view.visibleRowCount();
    if (found >= 0) {
        selectOnlyRow(state, found);
    } else {
        ListView_SetItemState(state.grid, -1, 0, LVIS_SELECTED);
        if (rows > 0) {
            ListView_EnsureVisible(state.grid, std::min(rows - 1, std::max(topRow, 0)), FALSE);
        }
    }
    SendMessageW(state.grid, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(state.grid, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
    placeFilterEdits(state);
    updateStatusBar(state);
}

void hideColumn(ViewerState& state, int32_t gridColumn) {
    const ITableModel* model = state.activeModel();
    if (model == nullptr || !isWindow(state.grid)) {
        return;
    }
    const int32_t modelColumn = state.modelColumn(gridColumn);
    const int32_t modelColumns = model->columnCount();
    if (modelColumn < 0 || modelColumn >= modelColumns) {
        return;
    }
    if (state.hiddenColumns.size() != static_cast<size_t>(modelColumns)) {
        state.hiddenColumns.assign(static_cast<size_t>(modelColumns), false);
    }
    state.hiddenColumns[static_cast<size_t>(modelColumn)] = true;
    SendMessageW(state.grid, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(gridColumn), 0);
    placeFilterEdits(state);
}

void showAllColumns(ViewerState& state) {
    std::fill(state.hiddenColumns.begin(), state.hiddenColumns.end(), false);
    applyColumnWidths(state);
    placeFilterEdits(state);
}

} // namespace mv
