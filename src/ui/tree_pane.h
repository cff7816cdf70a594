// The tree pane beside the record table: lazy filling, its notifications, and the switch
// between it and the outline (Ctrl+T).
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>

namespace mv {

struct ViewerState;

// Creates the tree pane of a JSON or XML document hidden (null for a delimited file, or when it
// cannot be created). It shows only once the document has loaded, so it is made while the
// loader runs, not in ListLoadW.
void createTreePane(ViewerState& state);
// In tree-pane mode (re)fills the tree and selects a first node, whose records the grid shows;
// in outline mode builds the outline instead.
void fillTreePane(ViewerState& state);
// Ctrl+T and "Outline view", JSON and XML only: switches when `treeOutline` differs from the
// flag, writes `tree-outline`, and in the tree pane opens the document's record array.
void setTreeOutline(ViewerState& state, bool treeOutline);
// TVN_SELCHANGEDW and TVN_ITEMEXPANDINGW from the tree pane; true when the code was one of them.
bool handleTreeNotify(ViewerState& state, NMHDR& header, LRESULT& result);

// An item for `node` as the last child of `parent`, marked as a branch (a button, no child
// items yet) when the node has children to show.
HTREEITEM insertTreeItem(ViewerState& state, HTREEITEM parent, int32_t node,
                         const std::u16string& text);
// Gives a branch one item per child of its node, the first time it opens.
void fillTreeChildren(ViewerState& state, HTREEITEM item);
// The node an item stands for; -1 for no item or no tree pane.
int32_t treeItemNode(const ViewerState& state, HTREEITEM item);
// The item of `node`, its ancestors filled and expanded on the way; null when there is none.
HTREEITEM treeItemForNode(ViewerState& state, int32_t node);

} // namespace mv
