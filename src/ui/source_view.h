// The Source tab's text control, window class MirovelSourceView: the whole text with its line
// index and lexer states, a gutter, caret, selection, scrolling and copy. Read-only.
#pragma once

#include "config/themes.h"
#include "doc/source_lexer.h"
#include "doc/source_lines.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mv {

// Colouring covers at most this many units of a line; the rest of a longer line is Text.
constexpr uint32_t SourceColourLimit = 65536;

// The owner's look at a message before the control's own handling, in place of a subclass
// chain (which under Wine costs a call to its server for every message): true when the owner
// has handled it, with its result in `result`.
using SourceViewHook = bool (*)(void* owner, HWND view, UINT message, WPARAM wParam, LPARAM lParam,
                                LRESULT& result);

// One per control: allocated by createSourceView and owned by the window from WM_NCCREATE
// (its user data) to WM_NCDESTROY.
struct SourceViewState {
    HWND hwnd = nullptr;
    std::u16string text; // all positions are UTF-16 offsets into it
    SourceLanguage language = SourceLanguage::Delimited;
    char16_t delimiter = u',';
    SourcePalette palette;
    HFONT font = nullptr; // not owned
    int32_t charWidth = 8;
    int32_t lineHeight = 16;
    int32_t tabWidth = 4;
    int32_t topLine = 0;
    int64_t scrollX = 0;
    uint64_t anchor = 0;
    uint64_t caret = 0; // the selection is [min(anchor, caret), max(anchor, caret))
    bool mouseSelecting = false;
    bool hasFocus = false;
    SourceLines lines;                  // line starts and the widest line's columns
    std::vector<uint8_t> lineStates{0}; // one per line, like lines.starts

    // Scratch of painting, reused from line to line.
    std::vector<SourceClass> classScratch;
    std::u16string runScratch;
    // Text runs drawn by the last paint; tests read it to see that only visible lines are
    // drawn.
    uint64_t paintedRuns = 0;
    SourceViewHook hook = nullptr;
    void* hookOwner = nullptr;

    uint64_t selectionStart() const { return anchor < caret ? anchor : caret; }
    uint64_t selectionEnd() const { return anchor < caret ? caret : anchor; }
    SourceLexer lexer() const { return SourceLexer{language, delimiter}; }
    int32_t gutterDigits() const { return sourceGutterDigits(lines.count()); }
    int64_t gutterWidth() const { return static_cast<int64_t>(gutterDigits() + 2) * charWidth; }
};

// The state of a source view window, null before WM_NCCREATE and after WM_NCDESTROY (or for
// another window).
SourceViewState* sourceViewFromWindow(HWND window);

// Registers the class when needed and creates the control hidden, 100 by 100; null when it
// cannot be created.
HWND createSourceView(HWND parent, int controlId);
// Takes the control's class back, as the plug-in is unloaded.
void unregisterSourceViewClass();
// Sets the owner's hook (null for none), which sees every message from the next one on.
void setSourceViewHook(HWND view, SourceViewHook hook, void* owner);

// Takes the text over, puts caret and scroll position at the top, rebuilds the index, repaints.
// A delimiter of 0 means ",".
void setSourceText(HWND view, std::u16string text, SourceLanguage language, char16_t delimiter);
// Tab stops every `tabWidth` columns (clamped to 1..32).
void setTabWidth(HWND view, int32_t tabWidth);
void setSourceColors(HWND view, const SourcePalette& palette);
// Selects [offset, offset + length), clamped to the text, with its first line brought a third
// down the view when it was out of view.
void selectRange(HWND view, uint64_t offset, uint64_t length);

} // namespace mv
