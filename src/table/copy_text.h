// The texts of the grid's copy commands: a column's cells, rows as delimited lines, and nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

class RowView;
class TreeTableView;

// Among the columns of a copy, the line-number column "#": its cell is the visible row + 1.
constexpr int32_t LineNumberColumn = -1;

// The most units a copy text may hold; a longer one fails as if its memory could not be had.
constexpr size_t MaxCopyUnits = size_t(1) << 40;

// The cells of model `column` (or LineNumberColumn) of `visibleRows`, or of every visible row
// when it is null, one cell per line. CR LF goes before a cell only once the text is not empty,
// so empty cells at the start leave no empty lines; no line break at the end. False, with `out`
// empty, when the memory could not be had or the text would pass `maxUnits`.
bool columnCopyText(const RowView& view, const std::vector<int32_t>* visibleRows, int32_t column,
                    std::u16string& out, size_t maxUnits = MaxCopyUnits);

// Each of `visibleRows` as one line of the cells of `columns` in that order (model columns or
// LineNumberColumn), the cells joined by `delimiter`; CR LF before a line once the text is not
// empty. Fails as columnCopyText.
bool rowsCopyText(const RowView& view, const std::vector<int32_t>& visibleRows,
                  const std::vector<int32_t>& columns, char16_t delimiter, std::u16string& out,
                  size_t maxUnits = MaxCopyUnits);

// The "Copy node as" texts (format 0 JSON, 1 XML, 2 path) of the outline's `rows`; empty texts
// are skipped and the others joined by CR LF. Fails as columnCopyText.
bool nodesCopyText(const TreeTableView& outline, const std::vector<int32_t>& rows, int format,
                   std::u16string& out, size_t maxUnits = MaxCopyUnits);

// The separator of copied rows from the setting `column-delimiter`: its first character, a tab
// when it is empty, or when it is the word TAB (any case) or backslash-t as the INI template
// shows it.
char16_t copyDelimiter(std::u16string_view setting);

} // namespace mv
