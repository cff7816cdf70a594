// The JSON and XML outline in the grid: building it, refreshing after changes, row selection.
#include "ui/outline_view.h"

#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "table/json_table_view.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "table/xml_table_view.h"
#include "ui/columns.h"
#include "ui/dpi.h"
#include "ui/filter_row.h"
#include "ui/fonts.h"
#include "ui/grid.h"
#include "ui/status_bar.h"
#include "ui/viewer_state.h"
#include "xml/xml_document.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

namespace mv {
namespace {

// Selects and focuses the row, scrolls to it and makes it the current row.
void selectRow(ViewerState& state, int32_t row) {
    selectOnlyRow(state, row);
    // Keeps the column the user was in; without one the first data column is used.
    const int32_t column = state.currentColumn >= 0 ? state.currentColumn : state.firstDataColumn();
    setCurrentCell(state, row, column);
}

bool isVisibleRow(const ViewerState& state, int32_t row) {
    return state.rowView && row >= 0 && row < state.rowView->visibleRowCount();
}

} // namespace

void buildOutline(ViewerState& state) {
    // A negative setting counts as 0.
    const int32_t limit = std::max(getSetting(setting::OutlineExpandMax), 0);
    std::unique_ptr<TreeTableView> outline;
    if (state.isXml && state.xmlDocument) {
        outline = std::make_unique<TreeTableView>(state.xmlDocument.get(), limit);
    } else if (state.jsonDocument) {
        outline = std::make_unique<TreeTableView>(state.jsonDocument.get(), limit);
    } else {
        // Returns before anything is replaced, so without a document the present view stays whole.
        return;
    }
    // The old row view reads the old outline; it goes first.
    state.rowView.reset();
    state.outline = std::move(outline);
    state.rowView = std::make_unique<RowView>(state.outline.get(), false);
    // The row view may have been reading one of these tables, so they are freed only after it has
    // been replaced. Setting the node numbers to -1 matters as well: the record views skip a node
    // that equals the remembered one, and would otherwise not rebuild its table.
    state.xmlRecords.reset();
    state.jsonRecords.reset();
    state.jsonRecordsNode = -1;
    state.xmlRecordsNode = -1;
    if (isWindow(state.treePane)) {
        ShowWindow(state.treePane, SW_HIDE);
    }
    updateRowHeight(state);
    if (isWindow(state.grid)) {
        // The mask names the one style to change and the value 0 clears it; other extended styles
        // are kept.
        ListView_SetExtendedListViewStyleEx(state.grid, LVS_EX_GRIDLINES, 0);
    }
    // The old cell position belongs to the previous table and must not survive into the new
    // columns.
    setCurrentCell(state, -1, -1);
    buildColumns(state);
    fitLastOutlineColumn(state);
    placeFilterEdits(state);

    int32_t rootNode = -1;
    if (state.isXml && state.xmlDocument) {
        rootNode = rootElement(*state.xmlDocument);
    } else if (state.outline->isValidRow(0)) {
        rootNode = state.outline->rowAt(0).node; // the JSON root is the outline's first row
    }
    // Sub-index -1 asks for the node's own row. Without a root node the first row is used.
    const int32_t row = rootNode >= 0 ? state.outline->revealNode(rootNode, -1) : 0;
    {
        // Revealing may have opened rows; the row view follows the outline.
        state.rowView->rebuild();
        if (isWindow(state.grid)) {
            SendMessageW(state.grid, LVM_SETITEMCOUNT,
                         static_cast<WPARAM>(state.rowView->visibleRowCount()), LVSICF_NOSCROLL);
        }
    }
    // The item count has to be set before this, or the list view would be asked to select a row it
    // does not have yet. In an empty outline row 0 is not visible and nothing is selected.
    selectOutlineRow(state, std::max(row, 0));
    if (isWindow(state.grid)) {
        InvalidateRect(state.grid, nullptr, TRUE);
    }
}

void refreshOutline(ViewerState& state, int32_t visibleRow) {
    if (!state.outlineMode() || !state.rowView) {
        return;
    }
    // The row view must be rebuilt first, since both the item count and the range check below read
    // its row count.
    state.rowView->rebuild();
    if (isWindow(state.grid)) {
        SendMessageW(state.grid, LVM_SETITEMCOUNT,
                     static_cast<WPARAM>(state.rowView->visibleRowCount()), LVSICF_NOSCROLL);
    }
    if (isVisibleRow(state, visibleRow)) {
        selectRow(state, visibleRow);
    } else {
        // A row out of range, such as -1 from a failed lookup, clears the current cell instead of
        // leaving it on a row that now shows another node.
        setCurrentCell(state, -1, -1);
    }
    if (isWindow(state.grid)) {
        InvalidateRect(state.grid, nullptr, TRUE);
    }
    updateStatusBar(state);
}

void selectOutlineRow(ViewerState& state, int32_t visibleRow) {
    // An invalid row leaves the present selection as it is, unlike refreshOutline, which clears
    // the current cell.
    if (!isVisibleRow(state, visibleRow)) {
        return;
    }
    selectRow(state, visibleRow);
    if (isWindow(state.grid)) {
        InvalidateRect(state.grid, nullptr, FALSE);
    }
    updateStatusBar(state);
}

void fitLastOutlineColumn(ViewerState& state) {
    if (!state.outlineMode() || !isWindow(state.grid) || !isWindow(state.header)) {
        return;
    }
    const int columns = Header_GetItemCount(state.header);
    // The last column takes what the others leave, so at least two are needed.
    if (columns < 2) {
        return;
    }
    // The first width change can add or remove the horizontal scroll bar, so look twice.
    for (int pass = 0; pass < 2; ++pass) {
        RECT client{};
        GetClientRect(state.grid, &client);
        int others = 0;
        for (int column = 0; column < columns - 1; ++column) {
            others += ListView_GetColumnWidth(state.grid, column);
        }
        // At 96 DPI, a client width of 800 with 300 taken by the other columns gives 800 - 4 - 300
        // = 496. With a client width of 400 the rest would be 96, so the minimum of 120 applies
        // and the grid scrolls sideways.
        const int width =
            std::max(scalePx(120, state.dpi),
                     static_cast<int>(client.right - client.left) - scalePx(4, state.dpi) - others);
        // Stops once the width fits, which also avoids a needless resize and repaint.
        if (ListView_GetColumnWidth(state.grid, columns - 1) == width) {
            break;
        }
        ListView_SetColumnWidth(state.grid, columns - 1, width);
    }
}

} // namespace mv
