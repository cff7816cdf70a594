// Painting the source view: gutter, line numbers, runs of one class and selection state, the
// block after a selected line break; double-buffered, visible lines only.
#include "ui/source_view_paint.h"

#include "ui/gdi.h"
#include "ui/source_view.h"

#include <algorithm>
#include <string>

namespace mv {
namespace {

// Paints one frame of the source view from the state's text, line index and lexer states.
// paintSourceView rejects an empty or inconsistent view, then has drawFrame fill the backgrounds
// and draw each visible line, number first and text second. For the text, a line is lexed afresh
// into a scratch array and cut into runs that share one class and one selection state, each sent
// to GDI in one call. The frame's geometry and selection are computed once and shared by its
// lines, so the view must not change while it is drawn.
SourceColor colourOf(SourceClass cls) {
    switch (cls) {
    case SourceClass::Comment:
        return SourceColor::Comment;
    case SourceClass::Tag:
        return SourceColor::Tag;
    case SourceClass::Attr:
        return SourceColor::Attr;
    case SourceClass::String:
        return SourceColor::String;
    case SourceClass::Number:
        return SourceColor::Number;
    case SourceClass::Keyword:
        return SourceColor::Keyword;
    case SourceClass::Punct:
        return SourceColor::Punct;
    default:
        return SourceColor::Text;
    }
}

// Leaves the DC's background colour changed, which is why both text routines set their own before
// drawing.
void fill(HDC dc, const RECT& rect, ColorRef colour) {
    // ETO_OPAQUE with no text fills without a brush to create and free.
    SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// One frame's fixed values.
struct Frame {
    HDC dc;
    RECT client;
    // Width of the line-number area in pixels, (digits + 2) * charWidth; text is clipped to start
    // here.
    int64_t gutter;
    int32_t digits;
    uint64_t selectionStart;
    uint64_t selectionEnd;
};

void drawLineNumber(SourceViewState& view, const Frame& frame, size_t line, int y) {
    const std::string digits = std::to_string(line + 1);
    const std::u16string number(digits.begin(), digits.end());
    const int64_t cw = view.charWidth;
    // Right-aligns the number with half a column free on each side. With 3 digits and 8-pixel
    // columns the gutter is 40 wide: "42" starts at 4 + 40 - 24 = 20 and ends at 36.
    const int64_t x =
        cw / 2 + std::max<int64_t>(0, frame.gutter - cw * static_cast<int64_t>(number.size() + 1));
    SetTextColor(frame.dc, view.palette[SourceColor::LineNumberText]);
    SetBkColor(frame.dc, view.palette[SourceColor::LineNumberBack]);
    ExtTextOutW(frame.dc, static_cast<int>(x), y, 0, nullptr,
                reinterpret_cast<const wchar_t*>(number.data()), static_cast<UINT>(number.size()),
                nullptr);
}

void drawLineText(SourceViewState& view, const Frame& frame, size_t line, int y) {
    const std::u16string_view text = view.text;
    const uint32_t start = view.lines.starts[line];
    const uint32_t end = sourceLineEnd(text, view.lines, static_cast<int64_t>(line));
    // In a line of 100000 units the first 65536 are lexed. classAt answers Text for the rest
    // without reading past the scratch array.
    const uint32_t coloured = std::min(end - start, SourceColourLimit);
    view.classScratch.assign(coloured, SourceClass::Text);
    // Lexing starts at the line's first unit even when the view is scrolled right, because the
    // stored state belongs to the line's start.
    view.lexer().lex(text, view.lineStates[line], start, start + coloured, line == 0,
                     view.classScratch.data());

    const int64_t cw = view.charWidth;
    // The x of column 0, which moves left of the gutter, and below zero, as the view scrolls
    // right.
    const int64_t origin = static_cast<int64_t>(frame.digits + 2) * cw - view.scrollX;
    // Units left of the text area are skipped by a walk, not drawn; drawing stops two columns
    // past the right edge.
    const int64_t firstColumn = std::max<int64_t>(0, (frame.gutter - origin) / cw - 1);
    // With a 40-pixel gutter, scrollX 80, 8-pixel columns and a client width of 400, origin is
    // -40, so drawing covers columns 9 to 57.
    const int64_t lastColumn = (frame.client.right - origin) / cw + 2;
    ColumnWalk walk = walkToColumn(text, start, end, 0, firstColumn, view.tabWidth, UINT32_MAX);
    uint32_t position = walk.position;
    int64_t column = walk.column;
    while (position < end && column <= lastColumn) {
        const auto classAt = [&](uint32_t p) {
            return p - start < coloured ? view.classScratch[p - start] : SourceClass::Text;
        };
        const auto selectedAt = [&](uint32_t p) {
            return p >= frame.selectionStart && p < frame.selectionEnd;
        };
        const SourceClass cls = classAt(position);
        const bool selected = selectedAt(position);
        // A unit takes at least one column, so a run never needs more units than columns left.
        const uint32_t runLimit =
            position +
            static_cast<uint32_t>(std::min<int64_t>(end - position, lastColumn - column + 1));
        uint32_t runEnd = position + 1;
        while (runEnd < runLimit && classAt(runEnd) == cls && selectedAt(runEnd) == selected) {
            ++runEnd;
        }
        view.runScratch.clear();
        // Expansion needs the starting column because a tab's width depends on where it stands.
        // The returned column is where the next run begins.
        const int64_t after =
            appendExpanded(view.runScratch, text, position, runEnd, column, view.tabWidth);
        const int64_t x = origin + column * cw;
        // A run that ends at or before the gutter is skipped; one that straddles it is cut by the
        // clip's left edge, which keeps scrolled text off the line number already drawn.
        if (origin + after * cw > frame.gutter) {
            const RECT clip{static_cast<LONG>(std::max<int64_t>(x, frame.gutter)), y,
                            frame.client.right, y + view.lineHeight};
            SetTextColor(frame.dc, selected ? view.palette[SourceColor::SelectionText]
                                            : view.palette[colourOf(cls)]);
            SetBkColor(frame.dc, selected ? view.palette[SourceColor::SelectionBack]
                                          : view.palette[SourceColor::Back]);
            ExtTextOutW(frame.dc, static_cast<int>(x), y, ETO_OPAQUE | ETO_CLIPPED, &clip,
                        reinterpret_cast<const wchar_t*>(view.runScratch.data()),
                        static_cast<UINT>(view.runScratch.size()), nullptr);
            ++view.paintedRuns;
        }
        column = after;
        position = runEnd;
    }
    // A selected line break shows as a small block after the line's last column.
    if (position == end && frame.selectionStart <= end && end < frame.selectionEnd &&
        end != text.size()) {
        // Reached when the walk got to the end of the line, so an empty line inside a selection
        // gets its block too. With 8-pixel columns it is 6 pixels wide, and it vanishes once
        // scrolled behind the gutter.
        const int64_t x = origin + column * cw;
        const RECT block{static_cast<LONG>(std::max<int64_t>(x, frame.gutter)), y,
                         static_cast<LONG>(x + cw / 2 + 2), y + view.lineHeight};
        if (block.right > block.left) {
            fill(frame.dc, block, view.palette[SourceColor::SelectionBack]);
        }
    }
}

void drawFrame(SourceViewState& view, HDC dc, const RECT& client) {
    SelectGuard font(dc, view.font);
    Frame frame{dc,
                client,
                view.gutterWidth(),
                view.gutterDigits(),
                view.selectionStart(),
                view.selectionEnd()};
    // The order matters: the whole client first, then the gutter over it, then the lines on top.
    fill(dc, client, view.palette[SourceColor::Back]);
    const RECT gutter{0, 0, static_cast<LONG>(std::min<int64_t>(frame.gutter, client.right)),
                      client.bottom};
    fill(dc, gutter, view.palette[SourceColor::LineNumberBack]);
    SetBkMode(dc, OPAQUE);
    view.paintedRuns = 0;
    const int64_t visible = std::max<int64_t>(1, (client.bottom - client.top) / view.lineHeight);
    const size_t first = static_cast<size_t>(std::max(0, view.topLine));
    // One line more than fits covers a partly visible last line: 100 pixels at 16 per line hold 6
    // whole lines, and the seventh starts at y = 96.
    const size_t last =
        std::min<size_t>(view.lines.count(), first + static_cast<size_t>(visible) + 1);
    for (size_t line = first; line < last; ++line) {
        const int y = static_cast<int>(static_cast<int64_t>(line - first) * view.lineHeight);
        drawLineNumber(view, frame, line, y);
        drawLineText(view, frame, line, y);
    }
}

} // namespace

void paintSourceView(SourceViewState& view, HDC target, const RECT& client) {
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // drawLineText indexes the line starts and the lexer states with the same line number, so
    // their sizes have to agree.
    if (width <= 0 || height <= 0 || view.lines.count() == 0 ||
        view.lineStates.size() != view.lines.count()) {
        return;
    }
    MemoryDC memory(target);
    // The bitmap is made compatible with the target because a new memory DC holds a monochrome
    // bitmap, and one compatible with that would lose the colours.
    BitmapOwner bitmap(memory ? CreateCompatibleBitmap(target, width, height) : nullptr);
    if (!bitmap) {
        // Without an off-screen bitmap the frame is drawn directly: it flickers, but shows.
        drawFrame(view, target, client);
        return;
    }
    {
        // Declared after the bitmap, so the selection ends before the bitmap is deleted; GDI
        // cannot delete a bitmap still selected into a DC.
        SelectGuard selected(memory.get(), bitmap.get());
        drawFrame(view, memory.get(), client);
        BitBlt(target, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
    }
}

} // namespace mv
