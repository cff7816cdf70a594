// runCommand: what each menu command (and each key that does the same) changes in the viewer.
#include "ui/commands.h"

#include "config/settings_store.h"
#include "config/themes.h"
#include "csv/csv_model.h"
#include "table/row_view.h"
#include "ui/cell_editor.h"
#include "ui/columns.h"
#include "ui/copy_commands.h"
#include "ui/edit_commands.h"
#include "ui/filter_row.h"
#include "ui/font_dialog.h"
#include "ui/grid.h"
#include "ui/outline_keys.h"
#include "ui/part_menu.h"
#include "ui/save_changes.h"
#include "ui/source_tab.h"
#include "ui/status_bar.h"
#include "ui/tab_strip.h"
#include "ui/theme.h"
#include "ui/tree_pane.h"
#include "ui/value_pane.h"
#include "ui/viewer_state.h"

#include <memory>

namespace mv {
namespace {

// The index is a row in the theme table. runCommand gets it by subtracting CMD_THEME_FIRST, so ID
// 5102 arrives here as 2.
void chooseThemeRow(ViewerState& state, int index) {
    chooseTheme(index);
    applyTheme(state);
    if (isWindow(state.grid)) {
        // InvalidateRect given a null window would repaint every window on the desktop, so the
        // handle is tested first.
        InvalidateRect(state.grid, nullptr, TRUE);
    }
}

// Works only on delimited documents that have a model. RowView takes the header flag in its
// constructor, so a new view is built instead of changing the old one, and the case setting has to
// be applied to it again.
void toggleHeaderRow(ViewerState& state) {
    if (state.isJson || state.isXml || !state.csvModel) {
        return;
    }
    state.headerRow = !state.headerRow;
    setSettingInt(u"header-row", state.headerRow ? 1 : 0);
    auto view = std::make_unique<RowView>(state.csvModel.get(), state.headerRow);
    view->setCaseSensitive(getSettingInt(u"filter-case-sensitive", 0) != 0);
    // The assignment destroys the old view, so buildColumns runs after it and rebuilds the grid
    // from the new one.
    state.rowView = std::move(view);
    buildColumns(state);
}

// The columns are about to be rebuilt, so an open cell edit and the current cell are dropped
// first. With row and column at -1, tests such as isVisibleRow fail until a cell is current again.
void toggleLineNumbers(ViewerState& state) {
    endCellEdit(state, true);
    state.showLineNumbers = !state.showLineNumbers;
    setSettingInt(u"show-line-numbers", state.showLineNumbers ? 1 : 0);
    setCurrentCell(state, -1, -1);
    buildColumns(state);
}

} // namespace

void runCommand(ViewerState& state, int id) {
    // Copying, hiding, sizing, saving and the rest act on every column.
    completeColumns(state);
    if (!state.loaded) {
        return;
    }
    // The upper end depends on themeCount, so it cannot be a case label. With three themes, 5100
    // to 5102 are taken here and 5103 falls through to the switch, which ignores it.
    if (id >= CMD_THEME_FIRST && id < CMD_THEME_FIRST + themeCount()) {
        chooseThemeRow(state, id - CMD_THEME_FIRST);
        return;
    }
    // The test covers the whole span 5010 to 5033, including unused numbers such as 5014. A new
    // command numbered inside it would never reach the switch; CMD_INSERT_ROW, at 5034, is just
    // past the end.
    if (id >= CMD_ENCODING_ANSI && id <= CMD_COMMENTS_AUTO) {
        applyPartChoice(state, id);
        return;
    }
    switch (id) {
    case CMD_COPY_CELL:
        copyCell(state);
        break;
    case CMD_COPY_ROWS:
        copyRows(state);
        break;
    case CMD_COPY_COLUMN:
        copyColumn(state);
        break;
    case CMD_FILTERS:
        toggleFilterRow(state);
        break;
    case CMD_HEADER_ROW:
        toggleHeaderRow(state);
        break;
    case CMD_LINE_NUMBERS:
        toggleLineNumbers(state);
        break;
    case CMD_HIDE_COLUMN:
        hideColumn(state, state.currentColumn);
        break;
    case CMD_SHOW_ALL_COLUMNS:
        showAllColumns(state);
        break;
    case CMD_EDIT_MODE:
        toggleEditMode(state);
        break;
    case CMD_SAVE:
        saveDocument(state);
        break;
    case CMD_INSERT_ROW:
        insertRowBelowCurrent(state);
        break;
    case CMD_DELETE_ROWS:
        deleteSelectedRows(state);
        break;
    case CMD_DELETE_COLUMN:
        deleteCurrentColumn(state);
        break;
    case CMD_LOCATE:
        locateInSource(state);
        break;
    case CMD_OUTLINE_VIEW:
        setTreeOutline(state, !state.treeOutline);
        break;
    case CMD_EXPAND_ALL:
    case CMD_COLLAPSE_ALL:
        expandOrCollapseAll(state, id == CMD_EXPAND_ALL);
        break;
    case CMD_EXPAND_NODE:
        expandCurrentSubtree(state);
        break;
    case CMD_COPY_NODE_JSON:
    case CMD_COPY_NODE_XML:
    case CMD_COPY_NODE_PATH:
        // Passes 0 for JSON, 1 for XML and 2 for the path, so these three IDs must stay
        // consecutive and in this order.
        copyNodes(state, id - CMD_COPY_NODE_JSON);
        break;
    case CMD_VALUE_PANE:
        toggleValuePane(state);
        break;
    case CMD_FONT:
    case CMD_SOURCE_FONT:
        chooseFont(state, id == CMD_SOURCE_FONT);
        break;
    default:
        break;
    }
}

} // namespace mv
