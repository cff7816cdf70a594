// The Source view's caret arithmetic: unit steps over CR LF, line moves that keep the column,
// hit tests from pixels, the double-click word, the copied text and scrolling into view.
#pragma once

#include "doc/source_lines.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

// One unit back or forward; a CR LF pair counts as one. Positions stay in 0..text length.
uint64_t sourceStepLeft(std::u16string_view text, uint64_t caret);
uint64_t sourceStepRight(std::u16string_view text, uint64_t caret);

// The caret moved to `targetLine` (clamped to the first and last line) at its current column; a
// tab that crosses the column stops the caret before the tab.
uint64_t sourceCaretOnLine(std::u16string_view text, const SourceLines& lines, uint64_t caret,
                           int64_t targetLine, int32_t tabWidth);

// The pixel geometry of the view that a hit test needs.
struct SourceGeometry {
    int32_t charWidth = 8;
    int32_t lineHeight = 16;
    int32_t topLine = 0;
    int64_t scrollX = 0;
    int32_t tabWidth = 4;

    // The gutter: line-count digits plus two characters.
    int64_t gutterWidth(size_t lineCount) const {
        return static_cast<int64_t>(sourceGutterDigits(lineCount) + 2) * charWidth;
    }
};

// The position under the client pixel (x, y); 0 for an empty text.
uint64_t sourceHitTest(std::u16string_view text, const SourceLines& lines,
                       const SourceGeometry& geometry, int32_t x, int32_t y);

// Word units: ASCII letters and digits, `_`, and every unit from 128 on.
bool isSourceWordUnit(char16_t unit);
// The word around `position`: false (nothing to select) when the unit there is no word unit.
bool sourceWordAt(std::u16string_view text, uint64_t position, uint64_t& start, uint64_t& end);

// text[from, to) with every CR, LF and CR LF written as CR LF, as the clipboard gets it.
std::u16string sourceCopyText(std::u16string_view text, uint64_t from, uint64_t to);

// The first visible line that brings `line` into a view of `visible` lines: centred puts it a
// third down when it is outside the view; otherwise the view moves as little as it can.
int64_t topLineShowing(int64_t line, int64_t topLine, int64_t visible, bool centred);
// The horizontal scroll offset that brings caret pixel `x` into a text area `width` wide.
int64_t scrollXShowing(int64_t x, int64_t scrollX, int64_t width, int32_t charWidth);

} // namespace mv
