// Opening and closing outline nodes, by key and by command, with the selection kept on the node.
#pragma once

#include <windows.h>

#include <cstdint>

namespace mv {

struct ViewerState;

// Expands or collapses the node of `visibleRow` and selects its row again.
void toggleOutlineRow(ViewerState& state, int32_t visibleRow);
// Num * and Num /, "Expand all" and "Collapse all": the selection stays on the current node, or
// goes to its nearest ancestor still shown after collapsing.
void expandOrCollapseAll(ViewerState& state, bool expand);
// Shift+Num * and "Expand node": the current node and everything below it.
void expandCurrentSubtree(ViewerState& state);
// The outline keys (Left, Right, Num + and -, the main keyboard's plus and minus, Num *,
// Shift+Num *, Num /); true when the key was consumed. Tried before every other key handler.
bool handleOutlineKey(ViewerState& state, WPARAM key);
// The characters the outline takes as keys, which the list view must not see as type-ahead.
bool isOutlineCharacter(const ViewerState& state, WPARAM character);

} // namespace mv
