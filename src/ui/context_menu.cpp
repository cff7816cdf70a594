// The context menu: built once, brought up to date before each showing, tracked at the cursor.
#include "ui/context_menu.h"

#include "config/themes.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "text/table_model.h"
#include "ui/commands.h"
#include "ui/part_menu.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"

#include <string>

namespace mv {
namespace {

// One row of the context menu. The ID doubles as the command handed to runCommand, and the text is
// null for separators.
struct MenuItem {
    int id; // 0: a separator; -1 and -2: the "Copy node as" and "Theme" submenus
    const wchar_t* text;
};

// Negative values cannot collide with the command IDs, which start at 5000. buildMenus catches
// both markers before appendItem, so neither becomes the ID of a menu item.
constexpr int CopyNodeSubmenu = -1;
constexpr int ThemeSubmenu = -2;

// Items appear in this order. Windows sets the part after a tab apart as a shortcut hint; it is
// only a label and binds no key.
const MenuItem ContextItems[] = {
    {CMD_COPY_CELL, L"Copy cell"},
    {CMD_COPY_ROWS, L"Copy row(s)\tShift+C"},
    {CMD_COPY_COLUMN, L"Copy column\tCtrl+C"},
    {CopyNodeSubmenu, L"Copy node as"},
    {CMD_INSERT_ROW, L"Insert row below"},
    {CMD_DELETE_ROWS, L"Delete row(s)\tCtrl+X"},
    {CMD_DELETE_COLUMN, L"Delete column"},
    {0, nullptr},
    {CMD_HIDE_COLUMN, L"Hide column\tCtrl+Click"},
    {CMD_SHOW_ALL_COLUMNS, L"Show all columns\tCtrl+Space"},
    {0, nullptr},
    {CMD_FILTERS, L"Filters"},
    {CMD_VALUE_PANE, L"Value pane\tCtrl+D"},
    {CMD_HEADER_ROW, L"Header row"},
    {CMD_EDIT_MODE, L"Edit mode\tCtrl+E"},
    {CMD_SAVE, L"Save\tCtrl+S"},
    {0, nullptr},
    {CMD_OUTLINE_VIEW, L"Outline view"},
    {CMD_EXPAND_NODE, L"Expand node\tShift+Num *"},
    {CMD_EXPAND_ALL, L"Expand all\tNum *"},
    {CMD_COLLAPSE_ALL, L"Collapse all\tNum /"},
    {0, nullptr},
    {CMD_LOCATE, L"Locate in source\tCtrl+L"},
    {CMD_LINE_NUMBERS, L"Show line numbers"},
    {ThemeSubmenu, L"Theme"},
    {CMD_FONT, L"Font..."},
    {CMD_SOURCE_FONT, L"Source font..."},
};

void appendItem(HMENU menu, int id, const wchar_t* text) {
    if (id == 0) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(id), text);
    }
}

// Writes the mark in both directions, so one left from an earlier showing is cleared. Lookup is by
// command ID, so items can move within the table freely.
void setChecked(HMENU menu, int id, bool checked) {
    CheckMenuItem(menu, static_cast<UINT>(id),
                  MF_BYCOMMAND | static_cast<UINT>(checked ? MF_CHECKED : MF_UNCHECKED));
}

// A grayed item cannot be chosen. MF_BYCOMMAND also searches submenus, which lets the caller reach
// the "Copy node as" items through the top menu.
void setEnabled(HMENU menu, int id, bool enabled) {
    EnableMenuItem(menu, static_cast<UINT>(id),
                   MF_BYCOMMAND | static_cast<UINT>(enabled ? MF_ENABLED : MF_GRAYED));
}

// Takes a row of the view, not of the model. With 10 visible rows, 0 to 9 pass, while -1 (no
// current row) and 10 fail.
bool isVisibleRow(const ViewerState& state, int32_t row) {
    return state.rowView && row >= 0 && row < state.rowView->visibleRowCount();
}

// The mode and row tests come first because the lines below dereference the outline and the row
// view.
bool currentNodeHasChildren(const ViewerState& state) {
    if (!state.outlineMode() || !isVisibleRow(state, state.currentRow)) {
        return false;
    }
    // The outline is indexed by model row, so the visible row is translated first, and isValidRow
    // guards the rowAt call after it.
    const int32_t row = state.rowView->modelRow(state.currentRow);
    return state.outline->isValidRow(row) && state.outline->rowAt(row).hasChildren != 0;
}

// False without a current column or an active model, and when the grid column maps to a negative
// or too large model column. With five model columns, 0 to 4 pass.
bool currentColumnIsModelColumn(const ViewerState& state) {
    const ITableModel* model = state.activeModel();
    const int32_t column = state.modelColumn(state.currentColumn);
    return state.currentColumn >= 0 && model != nullptr && column >= 0 &&
           column < model->columnCount();
}

} // namespace

// Creates both submenus first, then walks ContextItems and attaches each where its marker stands.
// If a submenu cannot be created or attached, its entry is left out and the rest of the menu still
// works.
void buildMenus(ViewerState& state) {
    state.contextMenu.reset(CreatePopupMenu());
    HMENU menu = state.contextMenu.get();
    if (menu == nullptr) {
        return;
    }
    MenuOwner copyNode(CreatePopupMenu());
    if (copyNode.get() != nullptr) {
        AppendMenuW(copyNode.get(), MF_STRING, CMD_COPY_NODE_JSON, L"JSON");
        AppendMenuW(copyNode.get(), MF_STRING, CMD_COPY_NODE_XML, L"XML");
        AppendMenuW(copyNode.get(), MF_SEPARATOR, 0, nullptr);
        AppendMenuW(copyNode.get(), MF_STRING, CMD_COPY_NODE_PATH, L"Path");
    }
    MenuOwner theme(CreatePopupMenu());
    if (theme.get() != nullptr) {
        for (int i = 0; i < themeCount(); ++i) {
            // AppendMenuW reads up to a terminating null, which this copy provides for the length
            // of the call.
            const std::u16string name(themeAt(i).name);
            AppendMenuW(theme.get(), MF_STRING, static_cast<UINT_PTR>(CMD_THEME_FIRST + i),
                        wide(name));
        }
    }
    for (const MenuItem& item : ContextItems) {
        if (item.id == CopyNodeSubmenu || item.id == ThemeSubmenu) {
            MenuOwner& submenu = item.id == CopyNodeSubmenu ? copyNode : theme;
            // The release waits until AppendMenuW has succeeded; before that the submenu still
            // belongs to its MenuOwner. The handles kept in the state are for lookup only and own
            // nothing.
            if (submenu.get() != nullptr &&
                AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu.get()), item.text)) {
                // From here the context menu owns the submenu and destroys it with itself.
                (item.id == CopyNodeSubmenu ? state.copyNodeMenu : state.themeMenu) =
                    submenu.release();
            }
            continue;
        }
        appendItem(menu, item.id, item.text);
    }
    buildPartMenus(state);
}

// Recomputes marks and graying from the state before the menu opens. Items not handled here, such
// as CMD_COPY_CELL, stay enabled as they were built.
void updateContextMenu(ViewerState& state) {
    HMENU menu = state.contextMenu.get();
    if (menu == nullptr) {
        return;
    }
    const bool delimited = !state.isJson && !state.isXml;
    const bool tree = state.isJson || state.isXml;
    const bool outline = state.outlineMode();
    setChecked(menu, CMD_FILTERS, state.filterRowShown);
    setChecked(menu, CMD_VALUE_PANE, state.valuePaneShown);
    setChecked(menu, CMD_HEADER_ROW, state.headerRow);
    setChecked(menu, CMD_EDIT_MODE, state.editMode);
    setChecked(menu, CMD_LINE_NUMBERS, state.showLineNumbers);
    setChecked(menu, CMD_OUTLINE_VIEW, outline);
    // The handle is null when the submenu was not attached. The last ID is inclusive, hence the
    // -1: four themes give 5100 to 5103. Marking the active row clears the mark on the others in
    // that range.
    if (state.themeMenu != nullptr) {
        CheckMenuRadioItem(state.themeMenu, CMD_THEME_FIRST, CMD_THEME_FIRST + themeCount() - 1,
                           static_cast<UINT>(CMD_THEME_FIRST + activeThemeIndex()), MF_BYCOMMAND);
    }
    // Inserting needs a visible current row to insert below. Deleting rows acts on the selection,
    // so the next item does not test the current row.
    setEnabled(menu, CMD_INSERT_ROW,
               delimited && state.editMode && isVisibleRow(state, state.currentRow));
    setEnabled(menu, CMD_DELETE_ROWS, delimited && state.editMode);
    setEnabled(menu, CMD_DELETE_COLUMN,
               delimited && state.editMode && currentColumnIsModelColumn(state));
    setEnabled(menu, CMD_HEADER_ROW, delimited);
    setEnabled(menu, CMD_OUTLINE_VIEW, tree);
    setEnabled(menu, CMD_EXPAND_ALL, tree && outline);
    setEnabled(menu, CMD_COLLAPSE_ALL, tree && outline);
    setEnabled(menu, CMD_EXPAND_NODE, currentNodeHasChildren(state));
    for (const int id : {CMD_COPY_NODE_JSON, CMD_COPY_NODE_XML, CMD_COPY_NODE_PATH}) {
        setEnabled(menu, id, outline);
    }
    // Reads "JSON path" only for a JSON document in outline mode. In every other case it is
    // "XPath", grayed when there is no outline.
    const wchar_t* pathText = outline && state.isJson ? L"JSON path" : L"XPath";
    // ModifyMenuW replaces the item's state along with its text, so the graying set in the loop
    // above has to be passed again or it would be lost.
    ModifyMenuW(menu, CMD_COPY_NODE_PATH,
                MF_BYCOMMAND | MF_STRING | static_cast<UINT>(outline ? MF_ENABLED : MF_GRAYED),
                CMD_COPY_NODE_PATH, pathText);
}

void showContextMenu(ViewerState& state) {
    if (!state.loaded || state.contextMenu.get() == nullptr) {
        return;
    }
    updateContextMenu(state);
    // GetCursorPos gives screen coordinates, which is what TrackPopupMenu expects, so no
    // conversion is needed.
    POINT point{};
    GetCursorPos(&point);
    // Messages keep being dispatched while the menu is open, so the viewer can close in the
    // meantime. The handle is copied now so that the check afterwards does not have to read it
    // from the state.
    HWND viewer = state.hwnd;
    // With TPM_RETURNCMD the chosen ID comes back as the result instead of as a WM_COMMAND
    // message. It is 0 when the menu is dismissed without a choice.
    const int id = static_cast<int>(TrackPopupMenu(state.contextMenu.get(),
                                                   TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                                   point.x, point.y, 0, viewer, nullptr));
    if (id != 0 && viewerStillOpen(viewer, state)) {
        runCommand(state, id);
    }
}

} // namespace mv
