// The table commands of edit mode: each closes an open editor without storing, then changes the
// CSV model's overlay and refreshes the grid.
#include "ui/edit_commands.h"

#include "csv/csv_model.h"
#include "table/row_view.h"
#include "ui/cell_editor.h"
#include "ui/cell_text.h"
#include "ui/columns.h"
#include "ui/commands.h"
#include "ui/filter_row.h"
#include "ui/grid.h"
#include "ui/lister_keys.h"
#include "ui/load.h"
#include "ui/status_bar.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace mv {
namespace {

// The commands act on delimited files in edit mode only.
bool tableCommandAllowed(ViewerState& state) {
    // Passing this test means csvModel and rowView are both set, which is why the commands use
    // them without testing again.
    if (!state.editMode || state.isJson || state.isXml || !state.csvModel || !state.rowView) {
        return false;
    }
    // Comes before the caller changes anything, since inserting or deleting would shift the cell
    // under an open editor.
    endCellEdit(state, false);
    return true;
}

int32_t visibleRowOf(const ViewerState& state, int32_t modelRow) {
    // The position in the list is the visible row: with rows {4, 7, 9}, model row 7 gives 1 and
    // model row 5 gives -1.
    const std::vector<int32_t>& rows = state.rowView->visibleRows();
    const auto found = std::find(rows.begin(), rows.end(), modelRow);
    return found == rows.end() ? -1 : static_cast<int32_t>(found - rows.begin());
}

} // namespace

void insertRowBelowCurrent(ViewerState& state) {
    if (!tableCommandAllowed(state)) {
        return;
    }
    const int32_t modelRow = state.rowView->modelRow(state.currentRow);
    if (modelRow < 0 || !state.csvModel->insertRowBelow(modelRow)) {
        return;
    }
    // Taken before the refresh. A current column of -1, or the line-number column, is raised to
    // the first data column.
    const int32_t column = std::max(state.currentColumn, state.firstDataColumn());
    refreshAfterDataChange(state);
    // The new row directly follows `modelRow` in the model, but its place in the grid has to be
    // looked up after the refresh, and it may not be among the visible rows at all.
    const int32_t inserted = visibleRowOf(state, modelRow + 1);
    if (inserted >= 0) {
        setCurrentCell(state, inserted, column);
    }
    selectOnlyRow(state, inserted); // with no row found, only the selection is cleared
    updateStatusBar(state);
}

void deleteSelectedRows(ViewerState& state) {
    if (!tableCommandAllowed(state)) {
        return;
    }
    // All model rows are gathered before the first deletion, while the grid's row numbers still
    // match the row view.
    std::vector<int32_t> modelRows;
    if (isWindow(state.grid)) {
        for (int visible = ListView_GetNextItem(state.grid, -1, LVNI_SELECTED); visible >= 0;
             visible = ListView_GetNextItem(state.grid, visible, LVNI_SELECTED)) {
            modelRows.push_back(state.rowView->modelRow(visible));
        }
    }
    if (modelRows.empty()) {
        // May add a negative number when there is no current row; the deletion loop skips it.
        modelRows.push_back(state.rowView->modelRow(state.currentRow));
    }
    // From the last row up, so that a deletion never moves a row still to be deleted.
    std::sort(modelRows.begin(), modelRows.end(), std::greater<int32_t>());
    // A repeated number would delete a second row: with 5 listed twice, the second pass would take
    // the old row 6, which has moved up to 5.
    modelRows.erase(std::unique(modelRows.begin(), modelRows.end()), modelRows.end());
    bool deleted = false;
    for (const int32_t modelRow : modelRows) {
        // The call stands left of `|| deleted` so that it runs for each row; the other way round,
        // the first success would end the deleting.
        deleted = (modelRow >= 0 && state.csvModel->deleteRow(modelRow)) || deleted;
    }
    if (!deleted) {
        return;
    }
    // The old current cell and selection are row numbers from before the deletion, so they are
    // dropped before the grid refreshes.
    setCurrentCell(state, -1, -1);
    selectOnlyRow(state, -1); // clears the selection
    refreshAfterDataChange(state);
}

void deleteCurrentColumn(ViewerState& state) {
    if (!tableCommandAllowed(state)) {
        return;
    }
    const int32_t modelColumn = state.modelColumn(state.currentColumn);
    if (modelColumn < 0 || modelColumn >= state.csvModel->columnCount()) {
        return;
    }
    const std::u16string question =
        u"Delete column \"" + gridColumnTitle(state, state.currentColumn) + u"\"?";
    // The question comes first in the condition, so the column is deleted only after a Yes. A
    // refused deletion returns before any view is rebuilt.
    if (MessageBoxW(state.hwnd, wide(question), L"mirovel",
                    MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES ||
        !state.csvModel->deleteColumn(modelColumn)) {
        return;
    }
    state.sourceStale = true;
    state.sourceFromEdits = true;
    // Filters are set by model column, and the columns after the deleted one move down by one, so
    // a new row view replaces the old one.
    state.rowView = newRowView(state.csvModel.get(), state.headerRow);
    // Sized to the new column count before buildColumns, because buildFilterRow resets the flags
    // itself when the size differs. All columns become visible again.
    state.hiddenColumns.assign(static_cast<size_t>(state.csvModel->columnCount()), false);
    setCurrentCell(state, -1, -1);
    buildColumns(state);
    if (isWindow(state.grid)) {
        InvalidateRect(state.grid, nullptr, TRUE);
    }
    placeFilterEdits(state);
    updateStatusBar(state);
}

bool handleDeleteRowsKey(ViewerState& state, WPARAM key) {
    // Outside edit mode the key is reported as not taken.
    if (key != 'X' || !ctrlDown() || !state.editMode) {
        return false;
    }
    runCommand(state, CMD_DELETE_ROWS);
    return true;
}

} // namespace mv
