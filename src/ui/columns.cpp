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
#include "ui/grid_draw.h"
#include "ui/outline_view.h"
#include "ui/status_bar.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string>

namespace mv {
namespace {

constexpr int DefaultColumnWidth = 140;
constexpr int ColumnPad = 24;
constexpr int LineNumberPad = 12;
constexpr int OutlineIndent = 16;
// Columns inserted at once: those within this many grid widths from the left edge. The rest
// are appended after the first paint; inserting a column costs the list view and its header
// time that grows with the columns already there (seconds for ten thousand under Wine).
constexpr int FirstScreens = 2;
// Fewer columns than this beyond the first screens are inserted at once all the same.
constexpr int32_t MinDueColumns = 32;
// A timer tick appends columns for about this long, and at least MinAppendBatch of them.
constexpr double AppendSliceMs = 8.0;
constexpr int32_t MinAppendBatch = 16;
// Columns are measured as they are about to go in, this many at a time (each measurement is a
// pass over the sample rows); a due column not measured yet has the width Unmeasured.
constexpr int32_t MeasureBatch = 16;
constexpr int32_t AppendMeasureBatch = 64;
constexpr int32_t Unmeasured = -1;

int32_t sampleCountFor(const ViewerState& state) {
    return detail::columnSampleCount(state.rowView->visibleRowCount(),
                                     getSetting(setting::MaxColumnSamples),
                                     state.gridColumnCount());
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
    return state.gridWidths.width(dc, text) +
           scalePx(depth * OutlineIndent + 2 * OutlineIndent, state.dpi);
}

// The header titles as drawn: bold, inset at both sides, with room for the sort arrow, which a
// later click may add without the columns being measured again.
std::vector<int> titleWidths(const ViewerState& state, HDC dc, int32_t from, int32_t to) {
    std::vector<int> widths(static_cast<size_t>(std::max(state.gridColumnCount(), 0)), 0);
    SelectGuard bold(dc, state.boldFont.get());
    const int insets = scalePx(2 * CellPad + SortArrowReserve, state.dpi);
    for (int32_t column = from; column < to; ++column) {
        widths[static_cast<size_t>(column)] =
            insets + state.boldWidths.width(dc, gridColumnTitle(state, column));
    }
    return widths;
}

// What the sample rows show of one grid column.
struct ColumnSample {
    int cellWidth = 0;     // the widest cell text (with the outline's indent and summary)
    int integerWidth = 0;  // decimal alignment: the widest integer part, or integer
    int fractionWidth = 0; // the widest separator with its fraction
    bool numeric = false;
};

// Decimal alignment: a number widens the column's integer part and fraction.
void addNumber(ColumnSample& sample, const TextWidths& widths, HDC dc, std::u16string_view text) {
    detail::DecimalParts parts;
    if (detail::splitDecimalNumber(text, parts)) {
        sample.numeric = true;
        sample.integerWidth = std::max(sample.integerWidth, widths.width(dc, parts.integerPart));
        const std::u16string_view separator(&parts.separator, 1);
        sample.fractionWidth =
            std::max(sample.fractionWidth,
                     widths.width(dc, separator) + widths.width(dc, parts.fractionPart));
    } else if (detail::isIntegerText(text)) {
        sample.numeric = true;
        sample.integerWidth =
            std::max(sample.integerWidth, widths.width(dc, detail::trimBlanks(text)));
    }
}

// One pass over the sample rows, in the grid font: the widths and the decimal alignment come
// from the same cells, each text made and measured once. Row by row, since a delimited
// record is split once for all its cells, not once for each.
std::vector<ColumnSample> sampleColumns(const ViewerState& state, HDC dc, int32_t from,
                                        int32_t to) {
    const int32_t columns = std::max(state.gridColumnCount(), 0);
    std::vector<ColumnSample> samples(static_cast<size_t>(columns));
    const int32_t rows = state.rowView->visibleRowCount();
    const int32_t count = sampleCountFor(state);
    const bool outline = state.outlineMode();
    const bool aligned = state.decimalAlign && !outline;
    const TextWidths& widths = state.gridWidths;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t row = detail::columnSampleRow(rows, count, i);
        for (int32_t column = std::max(from, state.firstDataColumn()); column < to; ++column) {
            ColumnSample& sample = samples[static_cast<size_t>(column)];
            if (outline && state.modelColumn(column) == 0) {
                sample.cellWidth =
                    std::max(sample.cellWidth, outlineNameWidth(state, dc, row, column));
                continue;
            }
            const std::u16string text = gridCellText(state, row, column);
            sample.cellWidth = std::max(sample.cellWidth, widths.width(dc, text));
            if (aligned) {
                addNumber(sample, widths, dc, text);
            }
        }
    }
    return samples;
}

void clearNumericMeasure(ViewerState& state) {
    const size_t columns = static_cast<size_t>(std::max(state.gridColumnCount(), 0));
    state.intPartWidths.assign(columns, 0);
    state.numericColumns.assign(columns, false);
}

void storeNumericMeasure(ViewerState& state, const std::vector<ColumnSample>& samples, int32_t from,
                         int32_t to) {
    for (int32_t at = from; at < to; ++at) {
        const auto column = static_cast<size_t>(at);
        if (column >= samples.size() || column >= state.numericColumns.size()) {
            break;
        }
        state.numericColumns[column] = samples[column].numeric;
        state.intPartWidths[column] = samples[column].numeric ? samples[column].integerWidth : 0;
    }
}

// Both measurements of grid columns [from, to): their entries of `widths` (one per grid
// column), intPartWidths and numericColumns (which the widths of aligned columns depend on).
// The same sample rows serve every range, so columns measured a few at a time get what one
// measurement of all of them gives. The outline's columns are measured together: the Value
// column's cap depends on the Name column's width.
void measureColumnRange(ViewerState& state, std::vector<int32_t>& widths, int32_t from,
                        int32_t to) {
    const int32_t columns = state.gridColumnCount();
    to = std::min(to, std::min(columns, static_cast<int32_t>(widths.size())));
    if (from >= to) {
        return;
    }
    for (int32_t column = from; column < to; ++column) {
        widths[static_cast<size_t>(column)] = scalePx(DefaultColumnWidth, state.dpi);
    }
    if (state.intPartWidths.size() != static_cast<size_t>(columns) ||
        state.numericColumns.size() != static_cast<size_t>(columns)) {
        clearNumericMeasure(state);
    }
    if (!isWindow(state.grid) || !state.rowView) {
        return;
    }
    WindowDC dc(state.grid);
    if (!dc) {
        return;
    }
    SelectGuard font(dc.get(), state.gridFont.get());
    const std::vector<int> titles = titleWidths(state, dc.get(), from, to);
    const std::vector<ColumnSample> samples = sampleColumns(state, dc.get(), from, to);
    storeNumericMeasure(state, samples, from, to);

    const int pad = scalePx(ColumnPad, state.dpi);
    const int smallPad = scalePx(LineNumberPad, state.dpi);
    const int32_t rows = state.rowView->visibleRowCount();
    const int tableCap = scalePx(getSetting(setting::MaxColumnWidth), state.dpi);
    const bool outline = state.outlineMode();
    const int clientWidth = gridClientWidth(state);
    int nameWidth = 0;
    for (int32_t column = from; column < to; ++column) {
        int32_t& width = widths[static_cast<size_t>(column)];
        if (state.showLineNumbers && column == 0) {
            width = smallPad +
                    std::max(state.gridWidths.width(dc.get(), u"#"),
                             state.gridWidths.width(dc.get(), decimalText(std::max(rows, 1))));
            continue;
        }
        const int32_t modelColumn = state.modelColumn(column);
        if (isHiddenModelColumn(state, modelColumn)) {
            width = 0;
            continue;
        }
        const ColumnSample& sample = samples[static_cast<size_t>(column)];
        const bool nameColumn = outline && modelColumn == 0;
        int w = std::max(titles[static_cast<size_t>(column)], pad + sample.cellWidth);
        if (sample.numeric) {
            // Aligned numbers need the widest integer part and the widest fraction, which
            // may come from different cells.
            w = std::max(w, pad + sample.integerWidth + sample.fractionWidth);
        }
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
}

// Both measurements of every grid column.
void measureColumns(ViewerState& state, std::vector<int32_t>& widths) {
    const int32_t columns = std::max(state.gridColumnCount(), 0);
    widths.assign(static_cast<size_t>(columns), scalePx(DefaultColumnWidth, state.dpi));
    clearNumericMeasure(state);
    measureColumnRange(state, widths, 0, columns);
}

// Redrawing of a control off for a scope; it comes back on, and unless told otherwise the
// control is repainted, however the scope ends.
class RedrawOff {
public:
    explicit RedrawOff(HWND window, bool repaint = true) : window_(window), repaint_(repaint) {
        SendMessageW(window_, WM_SETREDRAW, FALSE, 0);
    }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;
    ~RedrawOff() {
        SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
        if (repaint_) {
            InvalidateRect(window_, nullptr, TRUE);
        }
    }

private:
    HWND window_;
    bool repaint_;
};

void setItemCount(ViewerState& state, DWORD flags) {
    const int32_t rows = state.rowView ? state.rowView->visibleRowCount() : 0;
    SendMessageW(state.grid, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows), flags);
}

// Appends grid columns [from, to) with their measured widths; a column that is the sort's
// gets its arrow as it goes in.
void insertColumns(ViewerState& state, int32_t from, int32_t to,
                   const std::vector<int32_t>& widths) {
    const int32_t sortColumn = state.rowView ? state.rowView->sortColumn() : -1;
    const int32_t direction = state.rowView ? state.rowView->sortDirection() : 0;
    for (int32_t column = from; column < to; ++column) {
        std::u16string title = gridColumnTitle(state, column);
        LVCOLUMNW item{};
        item.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        item.fmt = LVCFMT_LEFT;
        item.pszText = wide(title.data());
        item.cx = static_cast<size_t>(column) < widths.size()
                      ? widths[static_cast<size_t>(column)]
                      : scalePx(DefaultColumnWidth, state.dpi);
        item.iSubItem = column;
        state.askGrid(LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                      reinterpret_cast<LPARAM>(&item));
        if (direction != 0 && sortColumn >= 0 && state.modelColumn(column) == sortColumn &&
            isWindow(state.header)) {
            HDITEMW header{};
            header.mask = HDI_FORMAT;
            if (Header_GetItem(state.header, column, &header)) {
                header.fmt |= direction > 0 ? HDF_SORTUP : HDF_SORTDOWN;
                Header_SetItem(state.header, column, &header);
            }
        }
    }
}

void deleteAllColumns(ViewerState& state) {
    // From the last: the list view moves every column after a deleted one, so deleting from
    // the first would take time in the square of the columns.
    if (isWindow(state.header)) {
        for (int count = Header_GetItemCount(state.header); count > 0; --count) {
            if (!state.askGrid(LVM_DELETECOLUMN, static_cast<WPARAM>(count - 1), 0)) {
                break;
            }
        }
    }
    // Without a header the count cannot be asked; the list view refuses a column it lacks.
    while (state.askGrid(LVM_DELETECOLUMN, 0, 0)) {
    }
}

// How many columns go in at once: those that start within the first screens; all of them when
// only a few would be left over. Measures those, and a few beyond.
int32_t firstScreenColumns(ViewerState& state, std::vector<int32_t>& widths) {
    const int32_t columns = static_cast<int32_t>(widths.size());
    if (state.outlineMode()) {
        measureColumnRange(state, widths, 0, columns);
        return columns;
    }
    RECT viewer{};
    GetClientRect(state.hwnd, &viewer);
    const int reach = FirstScreens * std::max({gridClientWidth(state),
                                               static_cast<int>(viewer.right - viewer.left),
                                               scalePx(640, state.dpi)});
    int64_t left = 0;
    int32_t count = 0;
    int32_t measured = 0;
    while (count < columns && left < reach) {
        if (count == measured) {
            measured = std::min(columns, measured + MeasureBatch);
            measureColumnRange(state, widths, count, measured);
        }
        left += std::max(widths[static_cast<size_t>(count)], 0);
        ++count;
    }
    if (columns - count < MinDueColumns) {
        measureColumnRange(state, widths, measured, columns);
        return columns;
    }
    return count;
}

// Measures the due columns from `column` on that are not measured yet, at most `limit` of them.
void measureDue(ViewerState& state, int32_t column, int32_t limit) {
    std::vector<int32_t>& widths = state.dueColumnWidths;
    const auto columns = static_cast<int32_t>(widths.size());
    int32_t to = column;
    while (to < columns && to - column < limit && widths[static_cast<size_t>(to)] == Unmeasured) {
        ++to;
    }
    measureColumnRange(state, widths, column, to);
}

// Tests set MV_COLUMN_APPEND=hold to keep the due columns due until a command needs them, so
// that each command can be tried while columns are still missing.
bool appendHeld() {
    wchar_t value[8] = {};
    const DWORD length = GetEnvironmentVariableW(L"MV_COLUMN_APPEND", value, 8);
    return length > 0 && length < 8 && lstrcmpiW(value, L"hold") == 0;
}

void forgetDueColumns(ViewerState& state) {
    if (isWindow(state.hwnd)) {
        KillTimer(state.hwnd, TIMER_COLUMNS);
    }
    state.dueColumnWidths.clear();
    state.dueColumnWidths.shrink_to_fit();
    state.columnsStanding = 0;
}

double elapsedMs(const LARGE_INTEGER& from) {
    LARGE_INTEGER now{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart > 0 ? static_cast<double>(now.QuadPart - from.QuadPart) * 1000.0 /
                                        static_cast<double>(frequency.QuadPart)
                                  : 0.0;
}

} // namespace

void completeColumns(ViewerState& state) {
    if (state.dueColumnWidths.empty()) {
        return;
    }
    const int32_t from = state.columnsStanding;
    const auto columns = static_cast<int32_t>(state.dueColumnWidths.size());
    for (int32_t column = from; column < columns; ++column) {
        if (state.dueColumnWidths[static_cast<size_t>(column)] == Unmeasured) {
            measureDue(state, column, columns);
            break;
        }
    }
    const std::vector<int32_t> widths = std::move(state.dueColumnWidths);
    forgetDueColumns(state);
    if (!isWindow(state.grid) || from >= static_cast<int32_t>(widths.size())) {
        return;
    }
    FilterPlacementHold hold(state);
    std::optional<RedrawOff> redrawOff(std::in_place, state.grid);
    std::optional<RedrawOff> headerRedrawOff;
    if (isWindow(state.header)) {
        headerRedrawOff.emplace(state.header);
    }
    insertColumns(state, from, static_cast<int32_t>(widths.size()), widths);
    headerRedrawOff.reset();
    redrawOff.reset();
    placeFilterEdits(state);
}

void appendDueColumns(ViewerState& state) {
    const int32_t columns = static_cast<int32_t>(state.dueColumnWidths.size());
    if (columns == 0 || !isWindow(state.grid) || state.columnsStanding >= columns) {
        forgetDueColumns(state);
        return;
    }
    LARGE_INTEGER start{};
    QueryPerformanceCounter(&start);
    FilterPlacementHold hold(state);
    const int32_t from = state.columnsStanding;
    int32_t column = from;
    // What the grid still has to paint is painted first, since the batch's own repaint is
    // dropped below.
    UpdateWindow(state.grid);
    {
        // With redrawing on, the list view scrolls and repaints for every column it takes,
        // some milliseconds each under Wine. Turning it on again sets the scroll bar for the
        // new width and marks the whole grid for a repaint.
        RedrawOff redrawOff(state.grid, false);
        while (column < columns) {
            if (state.dueColumnWidths[static_cast<size_t>(column)] == Unmeasured) {
                measureDue(state, column, AppendMeasureBatch);
            }
            insertColumns(state, column, column + 1, state.dueColumnWidths);
            if (state.dueColumnWidths.size() != static_cast<size_t>(columns)) {
                return; // a rebuild from inside the insert took over
            }
            ++column;
            state.columnsStanding = column;
            if (column - from >= MinAppendBatch && elapsedMs(start) >= AppendSliceMs) {
                break;
            }
        }
    }
    // The repaint is needed only when the new columns reach into view: the window grew, or a
    // column was made narrower, since the build began.
    RECT client{};
    RECT first{};
    GetClientRect(state.grid, &client);
    const bool inView = !isWindow(state.header) ||
                        !Header_GetItemRect(state.header, from, &first) ||
                        first.left - GetScrollPos(state.grid, SB_HORZ) < client.right;
    if (inView) {
        InvalidateRect(state.grid, nullptr, TRUE);
        placeFilterEdits(state);
    } else {
        ValidateRect(state.grid, nullptr);
    }
    if (column >= columns) {
        forgetDueColumns(state);
    }
}

std::vector<int32_t> computeColumnWidths(ViewerState& state) {
    std::vector<int32_t> widths;
    measureColumns(state, widths);
    return widths;
}

void applyColumnWidths(ViewerState& state) {
    if (!isWindow(state.grid)) {
        return;
    }
    completeColumns(state);
    const std::vector<int32_t> widths = computeColumnWidths(state);
    FilterPlacementHold hold(state);
    for (size_t column = 0; column < widths.size(); ++column) {
        SendMessageW(state.grid, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(widths[column], 0));
    }
    fitLastOutlineColumn(state);
}

void measureNumericColumns(ViewerState& state) {
    std::vector<int32_t> widths;
    measureColumns(state, widths);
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
        int format = header.fmt & ~(HDF_SORTUP | HDF_SORTDOWN);
        if (direction != 0 && state.modelColumn(item) == sortColumn && sortColumn >= 0) {
            format |= direction > 0 ? HDF_SORTUP : HDF_SORTDOWN;
        }
        // Setting an item notifies and repaints; only the items whose arrow changes are set.
        if (format != header.fmt) {
            header.fmt = format;
            Header_SetItem(state.header, item, &header);
        }
    }
    InvalidateRect(state.header, nullptr, FALSE);
}

void buildColumns(ViewerState& state) {
    state.searchText.clear();
    // A build still appending the columns of the document before is given up.
    forgetDueColumns(state);
    // Each inserted column sends header notifications that would re-place the filter boxes;
    // they are placed once, when the columns stand.
    FilterPlacementHold hold(state);
    destroyFilterBoxes(state);
    if (!isWindow(state.grid)) {
        return;
    }
    // Only the columns that go in now are measured now, the rest as they are appended; each
    // measurement gives the decimal alignment in the same pass.
    const int32_t columns = std::max(state.gridColumnCount(), 0);
    std::vector<int32_t> widths(static_cast<size_t>(columns), Unmeasured);
    clearNumericMeasure(state);
    const int32_t first = firstScreenColumns(state, widths);
    {
        // A list view with redrawing on updates its scroll bars for every inserted column.
        std::optional<RedrawOff> redrawOff(std::in_place, state.grid);
        std::optional<RedrawOff> headerRedrawOff;
        if (isWindow(state.header)) {
            headerRedrawOff.emplace(state.header);
        }
        deleteAllColumns(state);
        insertColumns(state, 0, first, widths);
    }
    if (first < columns) {
        state.dueColumnWidths = std::move(widths);
        state.columnsStanding = first;
        if (!appendHeld()) {
            SetTimer(state.hwnd, TIMER_COLUMNS, USER_TIMER_MINIMUM, nullptr);
        }
    }
    applyGridLines(state);
    buildFilterRow(state);
    updateSortArrows(state);
    setItemCount(state, 0);
    updateStatusBar(state);
}

void sortByColumn(ViewerState& state, int32_t gridColumn) {
    completeColumns(state);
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
    completeColumns(state);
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
    completeColumns(state);
    std::fill(state.hiddenColumns.begin(), state.hiddenColumns.end(), false);
    applyColumnWidths(state);
    placeFilterEdits(state);
}

} // namespace mv
