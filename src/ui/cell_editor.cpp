// Edit mode and the in-place cell editor: opening it over a cell, its keys, storing its text.
#include "ui/cell_editor.h"

#include "doc/cell_edit.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "ui/columns.h"
#include "ui/grid.h"
#include "ui/module.h"
#include "ui/status_bar.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"

#include <commctrl.h>

#include <string>

namespace mv {
namespace {

// Only the pointers of the table on show are filled in. The outline is asked first, so it takes
// the edit whatever isXml and isJson say. The pointers stay owned by the viewer state; endCellEdit
// uses the result for a single storeCellEdit call.
EditableTable editableTable(ViewerState& state) {
    EditableTable table;
    if (state.outlineMode()) {
        table.outline = state.outline.get();
    } else if (state.isXml) {
        table.xmlRecords = state.xmlRecords.get();
        table.xmlDocument = state.xmlDocument.get();
    } else if (state.isJson) {
        table.jsonRecords = state.jsonRecords.get();
        table.jsonDocument = state.jsonDocument.get();
    } else {
        table.csvModel = state.csvModel.get();
    }
    return table;
}

void warningBeep() {
    MessageBeep(MB_ICONEXCLAMATION);
}

LRESULT CALLBACK cellEditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                UINT_PTR subclassId, DWORD_PTR reference);

LRESULT cellEditorMessage(ViewerState& state, HWND window, UINT message, WPARAM wParam,
                          LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE:
        // Enter and Escape belong to the editor, not to a dialog manager of the host.
        return DefSubclassProc(window, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        // Enter commits and Escape discards. A successful end destroys this window, so the message
        // must not go on to DefSubclassProc afterwards.
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            endCellEdit(state, wParam == VK_RETURN);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == u'\r' || wParam == 0x1B) {
            return 0; // the key went to WM_KEYDOWN; a single-line edit would only beep
        }
        break;
    case WM_KILLFOCUS: {
        // The edit control handles the loss of focus first, because endCellEdit may destroy the
        // window.
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        HWND next = reinterpret_cast<HWND>(wParam);
        // wParam names the window gaining the focus. The grid is focused only when that is the
        // grid itself or no window at all; any other control keeps the focus it is being given.
        endCellEdit(state, true, next == nullptr || next == state.grid);
        return result;
    }
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK cellEditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                UINT_PTR subclassId, DWORD_PTR reference) {
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, cellEditorProc, subclassId);
        auto* state = reinterpret_cast<ViewerState*>(reference);
        // endCellEdit takes the subclass off before it destroys the editor, so this runs for a
        // window destroyed some other way. The comparison keeps the handle of a different editor
        // from being cleared.
        if (state->cellEditor == window) {
            state->cellEditor = nullptr; // destroyed with the grid or the viewer
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }
    // An exception, such as a failed allocation while the text is stored, must not unwind through
    // the system's window code; the message then counts as handled.
    try {
        return cellEditorMessage(*reinterpret_cast<ViewerState*>(reference), window, message,
                                 wParam, lParam);
    } catch (...) {
        return 0;
    }
}

} // namespace

void toggleEditMode(ViewerState& state) {
    endCellEdit(state, true);
    state.editMode = !state.editMode;
    updateStatusBar(state);
}

void beginCellEdit(ViewerState& state, int32_t visibleRow, int32_t gridColumn) {
    // Columns still due are measured on the cells as they were before the edit.
    completeColumns(state);
    endCellEdit(state, true);
    if (isWindow(state.cellEditor)) {
        return; // the open edit was refused and stays
    }
    // The model and the row view are read only after the commit above, so the range checks apply
    // to the table as the commit left it.
    const ITableModel* model = state.activeModel();
    const int32_t modelColumn = state.modelColumn(gridColumn);
    if (!state.editMode || !state.rowView || model == nullptr || !isWindow(state.grid) ||
        visibleRow < 0 || visibleRow >= state.rowView->visibleRowCount() || modelColumn < 0 ||
        modelColumn >= model->columnCount()) {
        return;
    }
    const int32_t modelRow = state.rowView->modelRow(visibleRow);
    if (modelRow < 0 || !model->isEditable(modelRow, modelColumn)) {
        if (state.isJson || state.isXml) {
            warningBeep();
        }
        return;
    }
    // Scrolling comes before measuring: the rectangle is in the grid's client coordinates and
    // would be out of date once the row moved.
    ListView_EnsureVisible(state.grid, visibleRow, FALSE);
    RECT cell{};
    if (!gridCellRect(state, visibleRow, gridColumn, cell)) {
        return;
    }
    const std::u16string text = state.rowView->visibleCellText(visibleRow, modelColumn);
    // The two indices are of different kinds: editRow is a visible row, which endCellEdit maps to
    // a model row when it commits, while editColumn is already a model column.
    state.editRow = visibleRow;
    state.editColumn = modelColumn;
    HWND editor = CreateWindowExW(
        0, L"Edit", wide(text), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell.left,
        cell.top, cell.right - cell.left, cell.bottom - cell.top, state.grid,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_CELL_EDITOR)), ownModule(), nullptr);
    if (editor == nullptr) {
        return;
    }
    // The handle and the subclass are in place before SetFocus, so the first key and any later
    // loss of focus reach cellEditorProc. The subclass holds the address of the state, which must
    // therefore outlive it.
    state.cellEditor = editor;
    SetWindowSubclass(editor, cellEditorProc, VIEWER_SUBCLASS_ID,
                      reinterpret_cast<DWORD_PTR>(&state));
    // The default limit of a single-line edit would stop typing at 30000 units.
    SendMessageW(editor, EM_SETLIMITTEXT, 0, 0);
    if (state.gridFont) {
        SendMessageW(editor, WM_SETFONT, reinterpret_cast<WPARAM>(state.gridFont.get()), TRUE);
    }
    // The whole text is selected, so typing replaces it.
    SendMessageW(editor, EM_SETSEL, 0, -1);
    SetFocus(editor);
    updateStatusBar(state);
}

void endCellEdit(ViewerState& state, bool commit, bool focusGrid) {
    // Storing and refreshing run while the editor is still subclassed. A focus change during them
    // sends WM_KILLFOCUS back into this function, and the flag turns that nested call into
    // nothing.
    if (state.endingEdit) {
        return;
    }
    if (!isWindow(state.cellEditor)) {
        state.cellEditor = nullptr;
        return;
    }
    ReentryGuard ending(state.endingEdit);
    HWND editor = state.cellEditor;
    if (commit) {
        const std::u16string text = windowText(editor);
        // Without a row view the row is -1, which is treated like a refused value: the editor
        // stays and the typed text is kept.
        const int32_t modelRow = state.rowView ? state.rowView->modelRow(state.editRow) : -1;
        if (modelRow < 0 ||
            !storeCellEdit(editableTable(state), modelRow, state.editColumn, text)) {
            warningBeep();
            return;
        }
        refreshAfterDataChange(state);
    }
    // The handle is cleared and the subclass removed before DestroyWindow, since destroying a
    // focused window makes it lose the focus and that message would otherwise start another
    // commit.
    state.cellEditor = nullptr;
    RemoveWindowSubclass(editor, cellEditorProc, VIEWER_SUBCLASS_ID);
    DestroyWindow(editor);
    if (focusGrid && isWindow(state.grid)) {
        SetFocus(state.grid);
    }
    updateStatusBar(state);
}

bool handleEditKey(ViewerState& state, WPARAM key) {
    const bool gridFocused = isWindow(state.grid) && GetFocus() == state.grid;
    // F2 is used up even when no editor opens, for example with edit mode off or the focus outside
    // the grid.
    if (key == VK_F2) {
        if (gridFocused) {
            beginCellEdit(state, state.currentRow, state.currentColumn);
        }
        return true;
    }
    if (key != VK_RETURN || !state.editMode || !gridFocused || !state.rowView) {
        return false;
    }
    const ITableModel* model = state.activeModel();
    // The current column counts grid columns, so the model's range is shifted by the first data
    // column: with first = 1 and 3 model columns, grid columns 1 to 3 pass, while 0 and 4 leave
    // Enter unhandled.
    const int32_t first = state.firstDataColumn();
    if (model == nullptr || state.currentRow < 0 ||
        state.currentRow >= state.rowView->visibleRowCount() || state.currentColumn < first ||
        state.currentColumn >= first + model->columnCount()) {
        return false;
    }
    beginCellEdit(state, state.currentRow, state.currentColumn);
    return true;
}

bool editOnDoubleClick(ViewerState& state) {
    // Outside the outline the double click counts as taken even when beginCellEdit opens nothing.
    if (!state.outlineMode()) {
        beginCellEdit(state, state.currentRow, state.currentColumn);
        return true;
    }
    // A missing row view gives row -1, for which isEditable answers false, so the click falls
    // through to the outline.
    const int32_t modelRow = state.rowView ? state.rowView->modelRow(state.currentRow) : -1;
    if (!state.editMode || state.currentColumn == state.firstDataColumn() ||
        !state.outline->isEditable(modelRow, 1)) {
        return false; // the outline toggles the node instead
    }
    beginCellEdit(state, state.currentRow, state.currentColumn);
    return true;
}

} // namespace mv
