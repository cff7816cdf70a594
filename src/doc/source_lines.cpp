// The Source view's line index and its column walks.
#include "doc/source_lines.h"

#include "doc/unit_scan.h"

#include <algorithm>
#include <limits>

namespace mv {

// Jumps from one tab or break to the next and gets columns by subtraction, so ordinary units are
// not visited singly. For "a", tab, "b", LF, "c" at width 4, the tab at 1 moves the base to column
// 4, the LF at 3 then stands in column 5, and the result is starts 0 and 4 with 5 columns at most.
SourceLines buildSourceLines(std::u16string_view text, int32_t tabWidth) {
    const int32_t width = clampTabWidth(tabWidth);
    SourceLines lines;
    // Typical text has a line every few dozen units; a guess saves most of the regrowth.
    lines.starts.reserve(text.size() / 32 + 1);
    const char16_t* units = text.data();
    const size_t size = text.size();
    // The column of unit p of the current line is base + (p - segmentStart).
    int64_t base = 0;
    size_t segmentStart = 0;
    int64_t widest = 0;
    size_t i = 0;
    for (;;) {
        const size_t found = detail::findAnyOf3(units, i, size, u'\t', u'\n', u'\r');
        if (found == size) {
            break;
        }
        const int64_t column = base + static_cast<int64_t>(found - segmentStart);
        if (units[found] == u'\t') {
            // The next multiple of the width strictly after `column`, so a tab takes at least one
            // column: at width 4, columns 5 and 7 both go to 8, and column 8 goes to 12.
            base = (column / width + 1) * width;
            segmentStart = found + 1;
            i = found + 1;
            continue;
        }
        // The break stands one past the last content unit, so its column is the width of the line
        // without the break itself.
        widest = std::max(widest, column);
        size_t next = found + 1;
        // Taking the LF along makes the pair one break; otherwise an empty line would appear
        // between the two units.
        if (units[found] == u'\r' && next < size && units[next] == u'\n') {
            ++next;
        }
        lines.starts.push_back(static_cast<uint32_t>(next));
        base = 0;
        segmentStart = next;
        i = next;
    }
    // The last line has no break to measure it in the loop, so its width is added here. An empty
    // text gives 0.
    lines.maxColumns = std::max(widest, base + static_cast<int64_t>(size - segmentStart));
    return lines;
}

int32_t sourceLineOf(const SourceLines& lines, uint64_t position) {
    const auto after = std::upper_bound(
        lines.starts.begin(), lines.starts.end(), position,
        [](uint64_t value, uint32_t start) { return value < static_cast<uint64_t>(start); });
    const auto index = after - lines.starts.begin();
    return static_cast<int32_t>(index > 0 ? index - 1 : 0);
}

uint32_t sourceLineStart(const SourceLines& lines, int64_t line) {
    if (lines.starts.empty()) {
        return 0;
    }
    const int64_t last = static_cast<int64_t>(lines.starts.size()) - 1;
    return lines.starts[static_cast<size_t>(std::clamp<int64_t>(line, 0, last))];
}

uint32_t sourceLineEnd(std::u16string_view text, const SourceLines& lines, int64_t line) {
    if (lines.starts.empty()) {
        return 0;
    }
    const int64_t last = static_cast<int64_t>(lines.starts.size()) - 1;
    const size_t index = static_cast<size_t>(std::clamp<int64_t>(line, 0, last));
    const uint32_t start = lines.starts[index];
    uint32_t end = index + 1 < lines.starts.size() ? lines.starts[index + 1]
                                                   : static_cast<uint32_t>(text.size());
    // Keeps the reads below inside the text even when the index holds offsets beyond its end.
    end = std::min(end, static_cast<uint32_t>(text.size()));
    // Stopping at `start` keeps an empty line empty instead of running back into the line before
    // it.
    while (end > start && (text[end - 1] == u'\r' || text[end - 1] == u'\n')) {
        --end;
    }
    return end;
}

// Goes from tab to tab. For "ab", tab, "c" at width 4, target 3 stops at position 2 in column 2,
// because the tab would end in column 4; target 4 passes the tab and stops at position 3.
ColumnWalk walkToColumn(std::u16string_view text, uint32_t from, uint32_t end, int64_t startColumn,
                        int64_t targetColumn, int32_t tabWidth, uint32_t maxUnits) {
    const int32_t width = clampTabWidth(tabWidth);
    // Added in 64 bits so that a large `from` plus the unit limit cannot wrap around.
    const uint64_t cap = std::min<uint64_t>(
        {static_cast<uint64_t>(end), text.size(), static_cast<uint64_t>(from) + maxUnits});
    // Never below `from`, so a range that ends before it starts gives an empty walk that returns
    // `from` and `startColumn`.
    const size_t limit = static_cast<size_t>(std::max<uint64_t>(cap, from));
    const char16_t* units = text.data();
    size_t position = from;
    int64_t column = startColumn;
    while (position < limit) {
        const size_t tab = detail::findUnit(units, position, limit, u'\t', text.size());
        // Between tabs every unit is one column: the stop is found by arithmetic.
        const int64_t room = std::max<int64_t>(0, targetColumn - column);
        // Strictly less: when the target is exactly where the run ends, the walk goes on to the
        // tab, whose own test then decides.
        if (room < static_cast<int64_t>(tab - position)) {
            return {static_cast<uint32_t>(position + static_cast<size_t>(room)), column + room};
        }
        column += static_cast<int64_t>(tab - position);
        position = tab;
        if (position == limit) {
            break;
        }
        const int64_t next = (column / width + 1) * width;
        if (next > targetColumn) {
            return {static_cast<uint32_t>(position), column};
        }
        column = next;
        ++position;
    }
    return {static_cast<uint32_t>(position), column};
}

int64_t sourceColumnOf(std::u16string_view text, uint32_t lineStart, uint64_t position,
                       int32_t tabWidth) {
    const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(position, text.size()));
    if (end <= lineStart) {
        return 0;
    }
    // The largest target never stops the walk, so it ends at `position` or at the unit limit, and
    // the column reached there is the answer.
    return walkToColumn(text, lineStart, end, 0, std::numeric_limits<int64_t>::max(), tabWidth,
                        SourceColumnWalkLimit)
        .column;
}

uint32_t sourcePositionAtColumn(std::u16string_view text, uint32_t lineStart, uint32_t lineEnd,
                                int64_t column, int32_t tabWidth) {
    // A negative column is treated as 0, which gives the line start.
    return walkToColumn(text, lineStart, lineEnd, 0, std::max<int64_t>(0, column), tabWidth,
                        SourceColumnWalkLimit)
        .position;
}

// Existing content of `out` is kept. The starting column matters for a run that begins in
// mid-line: at width 4, a tab met in column 6 becomes two blanks, not four.
int64_t appendExpanded(std::u16string& out, std::u16string_view text, uint32_t from, uint32_t to,
                       int64_t column, int32_t tabWidth) {
    const int32_t width = clampTabWidth(tabWidth);
    const size_t end = std::min<size_t>(to, text.size());
    size_t position = from;
    while (position < end) {
        const size_t tab = detail::findUnit(text.data(), position, end, u'\t', text.size());
        out.append(text.data() + position, tab - position);
        column += static_cast<int64_t>(tab - position);
        if (tab == end) {
            break;
        }
        // The same tab stop rule as in buildSourceLines and walkToColumn; if they differed,
        // expanded text would no longer match the computed columns.
        const int64_t next = (column / width + 1) * width;
        out.append(static_cast<size_t>(next - column), u' ');
        column = next;
        position = tab + 1;
    }
    return column;
}

int32_t sourceGutterDigits(size_t lineCount) {
    int32_t digits = 1;
    // 9 gives 1 digit, 10 gives 2 and 1000 gives 4; a count of 0 skips the loop and gives 1.
    for (size_t rest = lineCount; rest >= 10; rest /= 10) {
        ++digits;
    }
    return digits;
}

} // namespace mv
