// The value pane under the grid: the whole, wrapped value of the current cell.
#pragma once

#include <string>
#include <string_view>

namespace mv {

struct ViewerState;

// Creates the pane hidden; leaves it null on failure. It shows only once a document has
// loaded, so it is made while the loader runs, not in ListLoadW.
void createValuePane(ViewerState& state);
// Shows the current cell's value; a hidden pane keeps its old text.
void refreshValuePane(ViewerState& state);
// Ctrl+D and the menu item: shows or hides the pane and writes `value-pane`.
void toggleValuePane(ViewerState& state);

namespace detail {
// The most units of a value the pane shows. The edit control wraps a paragraph in time that
// grows with the square of its length (each line is laid out again with the rest of the
// paragraph): a 400 KB value held the viewer, and Lister with it, for a minute.
constexpr size_t ValuePaneMaxUnits = 16384;
// Every LF without a CR before it becomes CR LF, as the edit control needs.
std::u16string withCrLf(std::u16string_view text);
// What the pane shows of a value: the value with CR LF line ends, or, for a value of more than
// ValuePaneMaxUnits units, its first ones up to a whole character and an ellipsis after them
// (the whole value is copied with the cell and shown in the Source tab).
std::u16string shownValue(std::u16string_view value);
// The pane's word breaks (action WB_LEFT, WB_RIGHT or WB_ISDELIMITER at `index` in `text`):
// words end at blanks, and a line with no blank before `index` breaks one character before it,
// never inside a surrogate pair.
int valuePaneWordBreak(std::u16string_view text, int index, int action);
} // namespace detail

} // namespace mv
