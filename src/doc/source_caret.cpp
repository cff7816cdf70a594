// The Source view's caret arithmetic.
#include "doc/source_caret.h"

#include <algorithm>

namespace mv {

// Maps between caret positions, lines, displayed columns and pixels over one UTF-16 text.
// Positions are unit indexes from 0 to the text size, and the single steps treat CR LF as one.
// Vertical moves and hit tests both work out a column and convert it back to a position within the
// target line. The scroll helpers at the end return the offset that brings a line or x into view.
uint64_t sourceStepLeft(std::u16string_view text, uint64_t caret) {
    caret = std::min<uint64_t>(caret, text.size());
    if (caret == 0) {
        return 0;
    }
    if (caret >= 2 && text[caret - 1] == u'\n' && text[caret - 2] == u'\r') {
        return caret - 2;
    }
    return caret - 1;
}

uint64_t sourceStepRight(std::u16string_view text, uint64_t caret) {
    if (caret >= text.size()) {
        return text.size();
    }
    if (text[caret] == u'\r' && caret + 1 < text.size() && text[caret + 1] == u'\n') {
        return caret + 2;
    }
    return caret + 1;
}

uint64_t sourceCaretOnLine(std::u16string_view text, const SourceLines& lines, uint64_t caret,
                           int64_t targetLine, int32_t tabWidth) {
    const int32_t line = sourceLineOf(lines, caret);
    const int64_t column = sourceColumnOf(text, sourceLineStart(lines, line), caret, tabWidth);
    const int64_t last = static_cast<int64_t>(lines.count()) - 1;
    const int64_t target = std::clamp<int64_t>(targetLine, 0, last);
    return sourcePositionAtColumn(text, sourceLineStart(lines, target),
                                  sourceLineEnd(text, lines, target), column, tabWidth);
}

uint64_t sourceHitTest(std::u16string_view text, const SourceLines& lines,
                       const SourceGeometry& geometry, int32_t x, int32_t y) {
    if (text.empty() || lines.count() == 0) {
        return 0;
    }
    const int32_t lineHeight = std::max(1, geometry.lineHeight);
    const int32_t charWidth = std::max(1, geometry.charWidth);
    // Division truncates towards zero, so -5 / 16 would give row 0; the explicit -1 makes a point
    // above the view hit the line before topLine.
    const int64_t row = y < 0 ? -1 : y / lineHeight;
    const int64_t last = static_cast<int64_t>(lines.count()) - 1;
    const int64_t line = std::clamp<int64_t>(geometry.topLine + row, 0, last);
    // Half a character is added so the caret goes to the nearer edge: with charWidth 8, a text
    // offset of 11 gives column 1 and 12 gives column 2.
    const int64_t target =
        (x + geometry.scrollX - geometry.gutterWidth(lines.count()) + charWidth / 2) / charWidth;
    return sourcePositionAtColumn(text, sourceLineStart(lines, line),
                                  sourceLineEnd(text, lines, line), std::max<int64_t>(target, 0),
                                  geometry.tabWidth);
}

// Units from 128 up all count as word units, which keeps both halves of a surrogate pair in the
// same word.
bool isSourceWordUnit(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'0' && unit <= u'9') || unit == u'_' || unit >= 128;
}

bool sourceWordAt(std::u16string_view text, uint64_t position, uint64_t& start, uint64_t& end) {
    if (position >= text.size() || !isSourceWordUnit(text[position])) {
        return false;
    }
    start = position;
    while (start > 0 && isSourceWordUnit(text[start - 1])) {
        --start;
    }
    end = position + 1;
    while (end < text.size() && isSourceWordUnit(text[end])) {
        ++end;
    }
    return true;
}

std::u16string sourceCopyText(std::u16string_view text, uint64_t from, uint64_t to) {
    to = std::min<uint64_t>(to, text.size());
    std::u16string out;
    if (from >= to) {
        return out;
    }
    out.reserve(static_cast<size_t>(to - from) + (to - from) / 16);
    for (size_t i = static_cast<size_t>(from); i < to; ++i) {
        const char16_t unit = text[i];
        if (unit == u'\r') {
            out += u"\r\n";
            // The LF is swallowed only inside the range; a range that ends between CR and LF still
            // yields one full CR LF.
            if (i + 1 < to && text[i + 1] == u'\n') {
                ++i;
            }
        } else if (unit == u'\n') {
            out += u"\r\n";
        } else {
            out += unit;
        }
    }
    return out;
}

int64_t topLineShowing(int64_t line, int64_t topLine, int64_t visible, bool centred) {
    visible = std::max<int64_t>(1, visible);
    if (centred) {
        return line < topLine || line >= topLine + visible ? line - visible / 3 : topLine;
    }
    if (line < topLine) {
        return line;
    }
    if (line >= topLine + visible) {
        return line + 1 - visible;
    }
    return topLine;
}

int64_t scrollXShowing(int64_t x, int64_t scrollX, int64_t width, int32_t charWidth) {
    width = std::max<int64_t>(1, width);
    if (x < scrollX) {
        return x;
    }
    // The right edge keeps one character of margin, and scrolling leaves two: with width 100,
    // charWidth 8 and scrollX 0, x = 91 stays, while x = 92 returns 8 and so sits at 84 in the
    // view.
    if (x >= scrollX - charWidth + width) {
        return x + 2 * static_cast<int64_t>(charWidth) - width;
    }
    return scrollX;
}

} // namespace mv
