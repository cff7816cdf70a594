// The source view control: registration, its state's lifetime, scrolling, caret, mouse, keys,
// selection messages and the clipboard.
#include "ui/source_view.h"

#include "doc/source_caret.h"
#include "ui/gdi.h"
#include "ui/module.h"
#include "ui/source_view_paint.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace mv {
namespace {

// Implements a read-only text window whose whole state hangs from the window's user data:
// sourceViewProc stores it at WM_NCCREATE, frees it at WM_NCDESTROY, and in between offers a
// message to the owner's hook before dispatch routes it to a handler. Handlers change the caret,
// anchor or scroll position, then move the system caret and invalidate the window, and drawing
// happens later in WM_PAINT. The text, its line index and its lexer states must describe the same
// content, so a new text or tab width goes through rebuildIndex before the scroll bars are
// measured again. The functions outside the unnamed namespace take a plain HWND and look the state
// up through sourceViewFromWindow.
const wchar_t* const kSourceViewClass = L"MirovelSourceView";

// What CreateWindowExW carries to WM_NCCREATE: the window takes the state out of it, and when
// creation fails before that, the creator's copy frees it.
struct Creation {
    // Still set after CreateWindowExW returns only if WM_NCCREATE did not take it, so the state
    // has one owner at any moment.
    std::unique_ptr<SourceViewState> state;
};

// --- geometry -----------------------------------------------------------------------------

RECT clientOf(const SourceViewState& view) {
    // Stays all zero if the call fails; visibleLines and textAreaWidth then fall back to their
    // minimum of 1.
    RECT client{};
    GetClientRect(view.hwnd, &client);
    return client;
}

// Counts whole lines only: a client height of 100 with lines of 16 gives 6. The minimum of 1 keeps
// page keys and page scrolling moving in a very low window. The division relies on lineHeight
// being at least 1, which onSetFont keeps.
int32_t visibleLines(const SourceViewState& view) {
    const RECT client = clientOf(view);
    return std::max<int32_t>(1, (client.bottom - client.top) / view.lineHeight);
}

// What is left of the client width beside the gutter: 600 pixels with 3 gutter digits and a
// charWidth of 8 leave 600 - (3 + 2) * 8 = 560. A window narrower than its gutter gives 1, not a
// negative width.
int64_t textAreaWidth(const SourceViewState& view) {
    const RECT client = clientOf(view);
    return std::max<int64_t>(1, client.right - client.left - view.gutterWidth());
}

// The text's width in pixels, kept inside what a scroll bar can hold.
int64_t contentWidth(const SourceViewState& view) {
    // The extra column leaves room for the caret after the last character of the widest line: 120
    // columns at 8 pixels give 968.
    return std::min<int64_t>((view.lines.maxColumns + 1) * view.charWidth, INT_MAX);
}

// The largest top line that still fills the view: 100 lines with 30 visible give 70, and a text
// shorter than the view gives 0.
int32_t maxTopLine(const SourceViewState& view) {
    return std::max<int32_t>(0, static_cast<int32_t>(view.lines.count()) - visibleLines(view));
}

int64_t maxScrollX(const SourceViewState& view) {
    return std::max<int64_t>(0, contentWidth(view) - textAreaWidth(view));
}

int32_t caretLine(const SourceViewState& view) {
    return sourceLineOf(view.lines, view.caret);
}

// A column, not an offset: it is counted from the start of the caret's line with the tab width
// applied, so it must be taken again when the tab width changes.
int64_t caretColumn(const SourceViewState& view) {
    return sourceColumnOf(view.text, sourceLineStart(view.lines, caretLine(view)), view.caret,
                          view.tabWidth);
}

void repaint(const SourceViewState& view) {
    InvalidateRect(view.hwnd, nullptr, FALSE);
}

// Moves the system caret to the caret's offset. It must run after each change of caret, scroll
// position, font or text, because the system caret does not follow these by itself.
void placeCaret(const SourceViewState& view) {
    // The system caret is shared by the windows of a thread, so without the focus this call could
    // move another window's caret.
    if (!view.hasFocus) {
        return;
    }
    // The gutter takes gutterDigits() + 2 columns before the text. With 3 digits, column 10, a
    // charWidth of 8 and no scrolling, x is (3 + 2 + 10) * 8 = 120.
    const int64_t x = (view.gutterDigits() + 2 + caretColumn(view)) * view.charWidth - view.scrollX;
    const int64_t y = static_cast<int64_t>(caretLine(view) - view.topLine) * view.lineHeight;
    // A caret scrolled far out of view can have coordinates beyond an int; the clamp keeps the
    // casts valid and still leaves it outside the window.
    SetCaretPos(static_cast<int>(std::clamp<int64_t>(x, INT_MIN / 2, INT_MAX / 2)),
                static_cast<int>(std::clamp<int64_t>(y, INT_MIN / 2, INT_MAX / 2)));
}

// --- scrolling ----------------------------------------------------------------------------

void updateScrollBars(SourceViewState& view) {
    SCROLLINFO vertical{};
    vertical.cbSize = sizeof(vertical);
    vertical.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The range is inclusive, and Windows limits the position to nMax - nPage + 1. For 100 lines
    // with 30 visible that is 99 - 30 + 1 = 70, the same limit as maxTopLine.
    vertical.nMax = static_cast<int>(view.lines.count()) - 1;
    vertical.nPage = static_cast<UINT>(visibleLines(view));
    view.topLine = std::clamp(view.topLine, 0, maxTopLine(view));
    vertical.nPos = view.topLine;
    SetScrollInfo(view.hwnd, SB_VERT, &vertical, TRUE);

    SCROLLINFO horizontal{};
    horizontal.cbSize = sizeof(horizontal);
    horizontal.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    horizontal.nMax = static_cast<int>(std::max<int64_t>(0, contentWidth(view) - 1));
    // The client width is read again here, after the vertical bar was set, because showing or
    // hiding that bar changes it.
    horizontal.nPage = static_cast<UINT>(std::min<int64_t>(textAreaWidth(view), INT_MAX));
    view.scrollX = std::clamp<int64_t>(view.scrollX, 0, maxScrollX(view));
    horizontal.nPos = static_cast<int>(view.scrollX);
    SetScrollInfo(view.hwnd, SB_HORZ, &horizontal, TRUE);
}

// Takes any line, even a negative one or one past the end, and clamps it, so callers can add and
// subtract freely. When the clamped line is already on top it returns without a repaint; a caller
// that changed something else must repaint itself.
void setTopLine(SourceViewState& view, int64_t line) {
    const int32_t clamped = static_cast<int32_t>(std::clamp<int64_t>(line, 0, maxTopLine(view)));
    if (clamped == view.topLine) {
        return;
    }
    view.topLine = clamped;
    SetScrollPos(view.hwnd, SB_VERT, clamped, TRUE);
    placeCaret(view);
    repaint(view);
}

// The horizontal counterpart of setTopLine, in pixels, not columns, with the same clamping and the
// same early return.
void setScrollX(SourceViewState& view, int64_t x) {
    const int64_t clamped = std::clamp<int64_t>(x, 0, maxScrollX(view));
    if (clamped == view.scrollX) {
        return;
    }
    view.scrollX = clamped;
    SetScrollPos(view.hwnd, SB_HORZ, static_cast<int>(clamped), TRUE);
    placeCaret(view);
    repaint(view);
}

// Both positions are measured from the text's own origin, without the gutter, as scrollX is. If
// neither axis has to move, nothing is repainted and the system caret stays put, so callers follow
// this with placeCaret and repaint.
void scrollCaretIntoView(SourceViewState& view, bool centred) {
    setTopLine(view, topLineShowing(caretLine(view), view.topLine, visibleLines(view), centred));
    setScrollX(view, scrollXShowing(caretColumn(view) * view.charWidth, view.scrollX,
                                    textAreaWidth(view), view.charWidth));
}

int trackPosition(HWND window, int bar) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_TRACKPOS;
    GetScrollInfo(window, bar, &info);
    return info.nTrackPos;
}

void onVScroll(SourceViewState& view, int code) {
    const int64_t page = visibleLines(view);
    switch (code) {
    case SB_LINEUP:
        setTopLine(view, view.topLine - 1);
        break;
    case SB_LINEDOWN:
        setTopLine(view, view.topLine + 1);
        break;
    case SB_PAGEUP:
        setTopLine(view, view.topLine - page);
        break;
    case SB_PAGEDOWN:
        setTopLine(view, view.topLine + page);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        setTopLine(view, trackPosition(view.hwnd, SB_VERT));
        break;
    case SB_TOP:
        setTopLine(view, 0);
        break;
    case SB_BOTTOM:
        // One past the last line; setTopLine brings it back to maxTopLine.
        setTopLine(view, static_cast<int64_t>(view.lines.count()));
        break;
    default:
        break;
    }
}

void onHScroll(SourceViewState& view, int code) {
    switch (code) {
    case SB_LINELEFT:
        setScrollX(view, view.scrollX - 4 * view.charWidth);
        break;
    case SB_LINERIGHT:
        setScrollX(view, view.scrollX + 4 * view.charWidth);
        break;
    case SB_PAGELEFT:
        setScrollX(view, view.scrollX - textAreaWidth(view));
        break;
    case SB_PAGERIGHT:
        setScrollX(view, view.scrollX + textAreaWidth(view));
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        setScrollX(view, trackPosition(view.hwnd, SB_HORZ));
        break;
    case SB_LEFT:
        setScrollX(view, 0);
        break;
    default:
        break;
    }
}

int wheelLines() {
    UINT lines = 3;
    if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) {
        lines = 3;
    }
    // The "one screen at a time" setting is reported as UINT_MAX, which would turn into -1 as an
    // int and reverse the direction; the cap keeps the count positive.
    return static_cast<int>(std::min<UINT>(lines, 10000));
}

void onMouseWheel(SourceViewState& view, WPARAM wParam, bool horizontalWheel) {
    const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
    const int64_t step = static_cast<int64_t>(notches) * view.charWidth * 8;
    if (horizontalWheel) {
        setScrollX(view, view.scrollX + step);
    } else if ((GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) != 0) {
        setScrollX(view, view.scrollX - step);
    } else {
        setTopLine(view, view.topLine - static_cast<int64_t>(wheelLines()) * notches);
    }
}

// --- caret, selection and clipboard -------------------------------------------------------

void moveCaret(SourceViewState& view, uint64_t position, bool extend) {
    view.caret = std::min<uint64_t>(position, view.text.size());
    if (!extend) {
        view.anchor = view.caret;
    }
    scrollCaretIntoView(view, false);
    placeCaret(view);
    repaint(view);
}

// Unlike moveCaret this does not scroll, so selecting everything or a double-clicked word leaves
// the view where it is.
void setSelection(SourceViewState& view, uint64_t anchor, uint64_t caret) {
    view.anchor = std::min<uint64_t>(anchor, view.text.size());
    view.caret = std::min<uint64_t>(caret, view.text.size());
    placeCaret(view);
    repaint(view);
}

void copySelection(const SourceViewState& view) {
    // With nothing selected the clipboard keeps what it holds.
    if (view.selectionStart() == view.selectionEnd()) {
        return;
    }
    const std::u16string text =
        sourceCopyText(view.text, view.selectionStart(), view.selectionEnd());
    // The memory is made ready before the clipboard is opened and emptied, so that a failure
    // leaves the clipboard as it was.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    if (memory == nullptr) {
        return;
    }
    void* target = GlobalLock(memory);
    if (target == nullptr) {
        GlobalFree(memory);
        return;
    }
    // The extra unit copies the terminating null that CF_UNICODETEXT requires.
    std::memcpy(target, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    GlobalUnlock(memory);
    if (!OpenClipboard(view.hwnd)) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    // On success the system owns the memory and it must not be freed here; only a refused handle
    // is still ours.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
        GlobalFree(memory);
    }
    CloseClipboard();
}

LRESULT onGetText(const SourceViewState& view, WPARAM size, LPARAM buffer) {
    if (size == 0 || buffer == 0) {
        return 0;
    }
    // The caller's size includes the terminator, so a size of 5 copies at most 4 units. The
    // result, like that of WM_GETTEXTLENGTH, leaves the terminator out.
    const size_t count = std::min<size_t>(static_cast<size_t>(size) - 1, view.text.size());
    auto* out = reinterpret_cast<wchar_t*>(buffer);
    std::memcpy(out, view.text.data(), count * sizeof(char16_t));
    out[count] = L'\0';
    return static_cast<LRESULT>(count);
}

void onSetSelection(SourceViewState& view, WPARAM start, LPARAM end) {
    // The edit control's convention for selecting everything.
    if (start == 0 && end == -1) {
        setSelection(view, 0, view.text.size());
        return;
    }
    const auto clampPosition = [&](int64_t value) {
        return static_cast<uint64_t>(
            std::clamp<int64_t>(value, 0, static_cast<int64_t>(view.text.size())));
    };
    setSelection(view, clampPosition(static_cast<int64_t>(start)), clampPosition(end));
}

// --- input --------------------------------------------------------------------------------

bool keyDown(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

// Coordinates are read as signed values, because during a captured drag the mouse can be left of
// or above the window. The geometry must hold the same measures as the last layout, or a click
// lands on a different character.
uint64_t hitTest(const SourceViewState& view, LPARAM lParam) {
    SourceGeometry geometry;
    geometry.charWidth = view.charWidth;
    geometry.lineHeight = view.lineHeight;
    geometry.topLine = view.topLine;
    geometry.scrollX = view.scrollX;
    geometry.tabWidth = view.tabWidth;
    return sourceHitTest(view.text, view.lines, geometry, GET_X_LPARAM(lParam),
                         GET_Y_LPARAM(lParam));
}

void onButtonDown(SourceViewState& view, WPARAM wParam, LPARAM lParam) {
    // SetFocus delivers WM_SETFOCUS before it returns, so the system caret exists by the time
    // moveCaret places it.
    SetFocus(view.hwnd);
    // Capture keeps mouse moves and the button release coming when the pointer leaves the window.
    SetCapture(view.hwnd);
    view.mouseSelecting = true;
    moveCaret(view, hitTest(view, lParam), (wParam & MK_SHIFT) != 0);
}

void onMouseMove(SourceViewState& view, WPARAM wParam, LPARAM lParam) {
    // The button state is checked as well as the flag, so a move with the button up does not
    // extend the selection.
    if (!view.mouseSelecting || (wParam & MK_LBUTTON) == 0) {
        return;
    }
    moveCaret(view, hitTest(view, lParam), true);
}

void onButtonUp(SourceViewState& view) {
    if (view.mouseSelecting) {
        // Cleared first because ReleaseCapture sends WM_CAPTURECHANGED, which runs through
        // dispatch before the call returns.
        view.mouseSelecting = false;
        ReleaseCapture();
    }
}

// The second press arrives as this message instead of WM_LBUTTONDOWN, so no drag starts and small
// movements do not disturb the selected word. The caret ends up after the word.
void onDoubleClick(SourceViewState& view, LPARAM lParam) {
    uint64_t start = 0;
    uint64_t end = 0;
    if (sourceWordAt(view.text, hitTest(view, lParam), start, end)) {
        setSelection(view, start, end);
    }
}

// The key table; false for keys the control leaves to DefWindowProcW.
bool onKeyDown(SourceViewState& view, WPARAM key) {
    const bool ctrl = keyDown(VK_CONTROL);
    const bool shift = keyDown(VK_SHIFT);
    // A view into the control's text, not a copy; it holds because no key here changes the text.
    const std::u16string_view text = view.text;
    const int64_t line = caretLine(view);
    const int64_t page = visibleLines(view);
    switch (key) {
    case VK_LEFT:
        moveCaret(view, sourceStepLeft(text, view.caret), shift);
        return true;
    case VK_RIGHT:
        moveCaret(view, sourceStepRight(text, view.caret), shift);
        return true;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        const int64_t distance = key == VK_UP || key == VK_DOWN ? 1 : page;
        const int64_t direction = key == VK_UP || key == VK_PRIOR ? -1 : 1;
        if (ctrl) {
            setTopLine(view, view.topLine + direction * distance);
        } else {
            moveCaret(view,
                      sourceCaretOnLine(text, view.lines, view.caret, line + direction * distance,
                                        view.tabWidth),
                      shift);
        }
        return true;
    }
    case VK_HOME:
        moveCaret(view, ctrl ? 0 : sourceLineStart(view.lines, line), shift);
        return true;
    case VK_END:
        moveCaret(view, ctrl ? text.size() : sourceLineEnd(text, view.lines, line), shift);
        return true;
    case 'A':
        // Without Ctrl the key stays unhandled and goes on to DefWindowProcW. In the Source tab
        // the owner's hook answers Ctrl+A before it gets here.
        if (ctrl) {
            setSelection(view, 0, text.size());
            return true;
        }
        return false;
    case 'C':
        if (ctrl) {
            copySelection(view);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void onSetFocus(SourceViewState& view) {
    // Set before placeCaret, which does nothing without it.
    view.hasFocus = true;
    // The caret widens with the font: 2 pixels at a charWidth of 8, 3 at 16. It is created hidden,
    // so it is first placed and then shown.
    CreateCaret(view.hwnd, nullptr, view.charWidth / 8 + 1, view.lineHeight);
    placeCaret(view);
    ShowCaret(view.hwnd);
}

void onKillFocus(SourceViewState& view) {
    view.hasFocus = false;
    DestroyCaret();
}

// Takes the cell size from the font; if no device context or metrics can be had, the previous size
// stays. The scroll bars come before the caret because the new size changes how much fits and may
// clamp topLine and scrollX, which placeCaret uses.
void onSetFont(SourceViewState& view, HFONT font, bool redraw) {
    view.font = font;
    WindowDC dc(view.hwnd);
    if (dc) {
        TEXTMETRICW metrics{};
        SelectGuard selected(dc.get(), font);
        if (GetTextMetricsW(dc.get(), &metrics)) {
            view.charWidth = metrics.tmAveCharWidth < 2 ? 1 : metrics.tmAveCharWidth;
            // The minimum of 1 protects the division in visibleLines.
            view.lineHeight = std::max<int32_t>(1, metrics.tmHeight + metrics.tmExternalLeading);
        }
    }
    if (view.hasFocus) {
        // The caret takes the new line height.
        DestroyCaret();
        CreateCaret(view.hwnd, nullptr, view.charWidth / 8 + 1, view.lineHeight);
        ShowCaret(view.hwnd);
    }
    updateScrollBars(view);
    placeCaret(view);
    if (redraw) {
        repaint(view);
    }
}

void onPaint(SourceViewState& view) {
    PaintScope paint(view.hwnd);
    if (paint.dc() != nullptr) {
        // Gets the whole client area, not just the invalid part.
        paintSourceView(view, paint.dc(), clientOf(view));
    }
}

// Rebuilds the line index and the lexer states; the view keeps its old ones when this fails.
void rebuildIndex(SourceViewState& view) {
    // Both parts are built in locals first, since either can throw. The states are computed from
    // the new lines and have one entry per line, so the two members must be replaced together.
    SourceLines lines = buildSourceLines(view.text, view.tabWidth);
    std::vector<uint8_t> states = buildLineStates(view.text, lines, view.lexer());
    view.lines = std::move(lines);
    view.lineStates = std::move(states);
}

LRESULT dispatch(SourceViewState& view, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        onPaint(view);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, so nothing is cleared before WM_PAINT draws; this
        // avoids flicker and means painting has to cover the whole client area.
        return 1;
    case WM_SIZE:
        updateScrollBars(view);
        placeCaret(view);
        repaint(view);
        return 0;
    case WM_SETFONT:
        onSetFont(view, reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(view.font);
    case WM_GETTEXT:
        return onGetText(view, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(view.text.size());
    case EM_SETSEL:
        onSetSelection(view, wParam, lParam);
        return 0;
    case WM_COPY:
        copySelection(view);
        return 0;
    case WM_GETDLGCODE:
        // Inside a dialog this keeps arrow keys and characters for the control, while Tab still
        // moves between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        onSetFocus(view);
        return 0;
    case WM_KILLFOCUS:
        onKillFocus(view);
        return 0;
    case WM_VSCROLL:
        onVScroll(view, LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
        onHScroll(view, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        onMouseWheel(view, wParam, message == WM_MOUSEHWHEEL);
        return 0;
    case WM_LBUTTONDOWN:
        onButtonDown(view, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE:
        onMouseMove(view, wParam, lParam);
        return 0;
    case WM_LBUTTONUP:
        onButtonUp(view);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window can take the capture in the middle of a drag; without this the next move
        // with the button down would go on selecting.
        view.mouseSelecting = false;
        return 0;
    case WM_LBUTTONDBLCLK:
        onDoubleClick(view, lParam);
        return 0;
    case WM_KEYDOWN:
        if (onKeyDown(view, wParam)) {
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(view.hwnd, message, wParam, lParam);
}

LRESULT CALLBACK sourceViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* creation =
            create != nullptr ? static_cast<Creation*>(create->lpCreateParams) : nullptr;
        if (creation == nullptr || !creation->state) {
            // FALSE here makes CreateWindowExW fail and return null.
            return FALSE;
        }
        // Ownership passes to the window here; from now on WM_NCDESTROY frees the state, not the
        // creator.
        SourceViewState* state = creation->state.release();
        state->hwnd = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // The class's own procedure: the user data is its state, so the checks of
    // sourceViewFromWindow are not needed for each message.
    auto* state = reinterpret_cast<SourceViewState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages arrive before WM_NCCREATE, and there is no state again once WM_NCDESTROY has
    // cleared it.
    if (state == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        // Cleared before the delete, so that sourceViewFromWindow returns null afterwards instead
        // of a dangling pointer.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete state;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    try {
        LRESULT result = 0;
        // The hook comes first and can replace any handling in dispatch. It does not see
        // WM_NCCREATE or WM_NCDESTROY, which are dealt with above.
        if (state->hook != nullptr &&
            state->hook(state->hookOwner, window, message, wParam, lParam, result)) {
            return result;
        }
        return dispatch(*state, message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind into user32; the message counts as handled.
        return 0;
    }
}

bool registerSourceViewClass(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, kSourceViewClass, &existing)) {
        return true;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // Without this style Windows sends a second WM_LBUTTONDOWN instead of WM_LBUTTONDBLCLK, and
    // words could not be selected by double click.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = sourceViewProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    windowClass.lpszClassName = kSourceViewClass;
    // A class registered by someone else between the check above and this call counts as success.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

// Checks the class name before the cast, because another window's user data can hold anything. A
// live view without state also gives null, so callers test for null only.
SourceViewState* sourceViewFromWindow(HWND window) {
    if (window == nullptr || !IsWindow(window)) {
        return nullptr;
    }
    wchar_t name[32] = {};
    if (GetClassNameW(window, name, 32) == 0 || std::wcscmp(name, kSourceViewClass) != 0) {
        return nullptr;
    }
    return reinterpret_cast<SourceViewState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HWND createSourceView(HWND parent, int controlId) {
    HINSTANCE instance = ownModule();
    if (!registerSourceViewClass(instance)) {
        return nullptr;
    }
    // A local is enough, because WM_NCCREATE is handled inside CreateWindowExW, before this goes
    // out of scope.
    Creation creation{std::make_unique<SourceViewState>()};
    return CreateWindowExW(
        0, kSourceViewClass, L"", WS_CHILD | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 0, 0, 100, 100,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), instance, &creation);
}

// Windows refuses this while a window of the class exists, so the views must be destroyed first. A
// class left behind would point at a procedure in an unloaded module.
void unregisterSourceViewClass() {
    UnregisterClassW(kSourceViewClass, ownModule());
}

// The owner pointer is kept as it is and handed back with each message, so it must stay valid
// until the hook is replaced or the window is gone. A window that is not a source view is ignored.
void setSourceViewHook(HWND window, SourceViewHook hook, void* owner) {
    if (SourceViewState* view = sourceViewFromWindow(window)) {
        view->hook = hook;
        view->hookOwner = owner;
    }
}

void setSourceText(HWND window, std::u16string text, SourceLanguage language, char16_t delimiter) {
    SourceViewState* view = sourceViewFromWindow(window);
    if (view == nullptr) {
        return;
    }
    // Text, language and delimiter are set before rebuildIndex, which reads all three. Caret and
    // scroll position go back to 0 because the old values may lie beyond the new text.
    view->text = std::move(text);
    view->language = language;
    view->delimiter = delimiter == 0 ? u',' : delimiter;
    view->anchor = 0;
    view->caret = 0;
    view->topLine = 0;
    view->scrollX = 0;
    try {
        rebuildIndex(*view);
    } catch (...) {
        // No memory for the index of this text: the view shows nothing rather than read past
        // an index that does not fit it.
        view->text.clear();
        // Together with the single state below, this is the condition of a newly created view with
        // no text.
        view->lines = SourceLines{};
        view->lineStates.assign(1, 0);
    }
    updateScrollBars(*view);
    placeCaret(*view);
    repaint(*view);
}

void setTabWidth(HWND window, int32_t tabWidth) {
    SourceViewState* view = sourceViewFromWindow(window);
    if (view == nullptr) {
        return;
    }
    // Limited to 1..32, so 0 becomes 1 and 40 becomes 32.
    const int32_t clamped = clampTabWidth(tabWidth);
    if (clamped == view->tabWidth) {
        return; // the index already has these tab stops
    }
    view->tabWidth = clamped;
    // Tab stops affect how many columns a line takes, so the widest line, and with it the
    // horizontal range, has to be found again. Anchor and caret are offsets into the text and stay
    // valid.
    rebuildIndex(*view);
    updateScrollBars(*view);
    repaint(*view);
}

// Colours are applied while painting, so a repaint is enough and the index stays as it is.
void setSourceColors(HWND window, const SourcePalette& palette) {
    SourceViewState* view = sourceViewFromWindow(window);
    if (view != nullptr) {
        view->palette = palette;
        repaint(*view);
    }
}

void selectRange(HWND window, uint64_t offset, uint64_t length) {
    SourceViewState* view = sourceViewFromWindow(window);
    if (view == nullptr) {
        return;
    }
    const uint64_t size = view->text.size();
    view->anchor = std::min(offset, size);
    // The length is limited before it is added, so a huge one cannot wrap around. In a text of 100
    // units, offset 90 with length 50 gives anchor 90 and caret min(140, 100) = 100.
    view->caret = std::min(view->anchor + std::min(length, size), size);
    scrollCaretIntoView(*view, true);
    placeCaret(*view);
    repaint(*view);
}

} // namespace mv
