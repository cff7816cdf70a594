// The outline keys and the expand and collapse commands; each keeps the selection on its node.
#include "ui/outline_keys.h"

#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "ui/cell_editor.h"
#include "ui/columns.h"
#include "ui/filter_row.h"
#include "ui/outline_view.h"
#include "ui/viewer_state.h"

#include <commctrl.h>

#include <algorithm>

namespace mv {
namespace {

// Turns key presses and expand or collapse commands into changes of the outline's open nodes. A
// key acts on the active row, whose OutlineRow decides whether a node is toggled or the selection
// moves. Changes to open nodes follow one order: end the cell edit, change the outline, ask it for
// the remembered node's new row, and hand that row to refreshOutline. Callers pass visible rows,
// while the outline is addressed by model rows, so the row view converts between them.
bool keyHeld(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

// Also rejects -1, the value for no row, and row numbers left over from a longer list.
bool isVisibleRow(const ViewerState& state, int32_t row) {
    return state.rowView && row >= 0 && row < state.rowView->visibleRowCount();
}

// The row the keys act on: the current cell's row, else the list view's focused item.
int32_t activeRow(const ViewerState& state) {
    if (isVisibleRow(state, state.currentRow)) {
        return state.currentRow;
    }
    if (!isWindow(state.grid)) {
        return -1;
    }
    // The list view keeps its own focus and item count, so its answer, which is -1 without a
    // focused item, is checked against the row view too.
    const int32_t focused = ListView_GetNextItem(state.grid, -1, LVNI_FOCUSED);
    return isVisibleRow(state, focused) ? focused : -1;
}

// Fills `row` only when it returns true; on false the caller's value is untouched and must not be
// read as a row.
bool outlineRowAt(const ViewerState& state, int32_t visibleRow, OutlineRow& row) {
    if (!state.outlineMode() || !isVisibleRow(state, visibleRow)) {
        return false;
    }
    const int32_t modelRow = state.rowView->modelRow(visibleRow);
    if (!state.outline->isValidRow(modelRow)) {
        return false;
    }
    row = state.outline->rowAt(modelRow);
    return true;
}

// The nearest row above with a smaller depth: the row of the parent node.
int32_t parentRow(const ViewerState& state, int32_t visibleRow, int depth) {
    // With depths 0, 1, 2, 2 in rows 0 to 3, a search from row 3 at depth 2 passes row 2 and stops
    // at row 1. Depth 0 finds nothing and gives -1.
    for (int32_t above = visibleRow - 1; above >= 0; --above) {
        OutlineRow row;
        if (outlineRowAt(state, above, row) && row.depth < depth) {
            return above;
        }
    }
    return -1;
}

// The first press closes an open node and the next one moves to its parent; a closed node or a
// leaf goes to the parent at once.
bool onLeft(ViewerState& state, int32_t visibleRow, const OutlineRow& row) {
    if (row.hasChildren && row.expanded) {
        toggleOutlineRow(state, visibleRow);
        return true;
    }
    const int32_t parent = parentRow(state, visibleRow, row.depth);
    if (parent >= 0) {
        selectOutlineRow(state, parent);
        return true;
    }
    // A top-level row still consumes the key although nothing moves.
    return row.depth == 0;
}

bool onRight(ViewerState& state, int32_t visibleRow, const OutlineRow& row) {
    if (!row.hasChildren) {
        return false;
    }
    if (!row.expanded) {
        toggleOutlineRow(state, visibleRow);
        return true;
    }
    // An open node can be the last visible row; then there is no row below to enter and the key is
    // passed on.
    if (!isVisibleRow(state, visibleRow + 1)) {
        return false;
    }
    selectOutlineRow(state, visibleRow + 1);
    return true;
}

} // namespace

void toggleOutlineRow(ViewerState& state, int32_t visibleRow) {
    OutlineRow row;
    if (!outlineRowAt(state, visibleRow, row) || !row.hasChildren) {
        return;
    }
    endCellEdit(state, true);
    if (state.outline->toggleRow(state.rowView->modelRow(visibleRow))) {
        // The node and sub-index were read before the toggle and still name the same row, whatever
        // its number is now.
        refreshOutline(state, state.outline->revealNode(row.node, row.subIndex));
    }
}

void expandOrCollapseAll(ViewerState& state, bool expand) {
    if (!state.outlineMode() || !state.rowView) {
        return;
    }
    endCellEdit(state, true);
    // The active row must be read before the outline changes, because its number means another
    // node afterwards. With no active row, `row` stays 0.
    OutlineRow current;
    const bool remembered = outlineRowAt(state, activeRow(state), current);
    int32_t row = 0;
    if (expand) {
        state.outline->expandAll();
        if (remembered) {
            row = state.outline->revealNode(current.node, current.subIndex);
        }
    } else {
        state.outline->collapseAll();
        if (remembered) {
            // Revealing the node here could open the branches that were just collapsed, so the
            // nearest row still shown is taken instead.
            row = state.outline->rowOfNodeOrAncestor(current.node);
        }
    }
    refreshOutline(state, std::max(row, 0));
    applyColumnWidths(state);
    placeFilterEdits(state);
}

void expandCurrentSubtree(ViewerState& state) {
    const int32_t visibleRow = activeRow(state);
    OutlineRow row;
    if (!outlineRowAt(state, visibleRow, row)) {
        return;
    }
    endCellEdit(state, true);
    // When nothing was expanded the rows and widths stay as they are, though a cell edit has
    // already been ended.
    if (state.outline->expandSubtree(state.rowView->modelRow(visibleRow))) {
        refreshOutline(state, state.outline->revealNode(row.node, row.subIndex));
        applyColumnWidths(state);
        placeFilterEdits(state);
    }
}

bool handleOutlineKey(ViewerState& state, WPARAM key) {
    // While the cell editor exists, keys such as Left and minus belong to its text.
    if (!state.outlineMode() || !state.rowView || isWindow(state.cellEditor) ||
        keyHeld(VK_CONTROL)) {
        return false;
    }
    const int32_t visibleRow = activeRow(state);
    OutlineRow row;
    if (!outlineRowAt(state, visibleRow, row)) {
        // Without an active row only Num * has work to do here, and Shift makes no difference
        // because there is no current node.
        if (key != VK_MULTIPLY) {
            return false;
        }
        expandOrCollapseAll(state, true);
        return true;
    }
    switch (key) {
    case VK_LEFT:
        return onLeft(state, visibleRow, row);
    case VK_RIGHT:
        return onRight(state, visibleRow, row);
    case VK_ADD:
    case VK_OEM_PLUS:
        if (row.hasChildren && !row.expanded) {
            toggleOutlineRow(state, visibleRow);
        }
        // Consumed even on a leaf or an already open node.
        return true;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        if (row.hasChildren && row.expanded) {
            toggleOutlineRow(state, visibleRow);
        }
        return true;
    case VK_MULTIPLY:
        if (keyHeld(VK_SHIFT)) {
            expandCurrentSubtree(state);
        } else {
            expandOrCollapseAll(state, true);
        }
        return true;
    case VK_DIVIDE:
        expandOrCollapseAll(state, false);
        return true;
    default:
        return false;
    }
}

bool isOutlineCharacter(const ViewerState& state, WPARAM character) {
    return state.outlineMode() &&
           (character == '*' || character == '+' || character == '-' || character == '/');
}

} // namespace mv
