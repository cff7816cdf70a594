// The line index of the Source view: line starts, tab-expanded columns, and the walks between
// columns and positions that painting, hit tests and caret moves share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// A column walk inside one line visits at most this many units, so that one enormous line (a
// minified file) cannot stall a caret move or a hit test.
constexpr uint32_t SourceColumnWalkLimit = 1000000;
constexpr int32_t SourceMinTabWidth = 1;
constexpr int32_t SourceMaxTabWidth = 32;

inline int32_t clampTabWidth(int32_t tabWidth) {
    return tabWidth < SourceMinTabWidth   ? SourceMinTabWidth
           : tabWidth > SourceMaxTabWidth ? SourceMaxTabWidth
                                          : tabWidth;
}

// The column after a unit that starts at `column`: a tab goes to the next tab stop.
inline int64_t columnAfter(char16_t unit, int64_t column, int32_t tabWidth) {
    return unit == u'\t' ? (column / tabWidth + 1) * tabWidth : column + 1;
}

struct SourceLines {
    std::vector<uint32_t> starts{0}; // start offset of every line; never empty
    int64_t maxColumns = 0;          // columns of the widest line, tabs expanded

    size_t count() const { return starts.size(); }
};

// Splits the text at CR, LF and CR LF (one break each); a text ending with a break has a last,
// empty line. `tabWidth` is clamped to 1..32.
SourceLines buildSourceLines(std::u16string_view text, int32_t tabWidth);

// The line holding `position`: the last line whose start is <= it.
int32_t sourceLineOf(const SourceLines& lines, uint64_t position);
// Where a line's content ends: before the CR and LF units that end it. Lines out of range are
// clamped to the first or last.
uint32_t sourceLineStart(const SourceLines& lines, int64_t line);
uint32_t sourceLineEnd(std::u16string_view text, const SourceLines& lines, int64_t line);

// The end of a walk through a line: the position reached and its column.
struct ColumnWalk {
    uint32_t position = 0;
    int64_t column = 0;
};

// Walks [from, end) starting in column `startColumn` and stops before the first unit whose end
// column would exceed `targetColumn` (at `end` when none does), after at most `maxUnits` units.
ColumnWalk walkToColumn(std::u16string_view text, uint32_t from, uint32_t end, int64_t startColumn,
                        int64_t targetColumn, int32_t tabWidth, uint32_t maxUnits);
// The column of `position` in the line that starts at `lineStart`, counted over at most
// SourceColumnWalkLimit units.
int64_t sourceColumnOf(std::u16string_view text, uint32_t lineStart, uint64_t position,
                       int32_t tabWidth);
// The position in a line at which a caret aimed at `column` stops (the walk limit applies).
uint32_t sourcePositionAtColumn(std::u16string_view text, uint32_t lineStart, uint32_t lineEnd,
                                int64_t column, int32_t tabWidth);

// Appends text[from, to) with every tab expanded to blanks up to its tab stop, starting in
// `column`; returns the column after the run.
int64_t appendExpanded(std::u16string& out, std::u16string_view text, uint32_t from, uint32_t to,
                       int64_t column, int32_t tabWidth);

// The decimal digits of the line count, at least 1; the gutter is this plus two characters.
int32_t sourceGutterDigits(size_t lineCount);

} // namespace mv
