// The keyboard-shortcut help window: a modal popup over Lister with its own message loop.
#include "ui/help_window.h"

#include "config/help_text.h"

#include "ui/dpi.h"
#include "ui/gdi.h"
#include "ui/module.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace mv {
namespace {

// Shows a text in a read-only edit inside a popup and keeps the caller waiting until the popup is
// gone. showHelp registers the class, disables the owner, creates the window hidden, and only then
// measures the text, because the measurement needs the font and the edit that WM_CREATE makes. The
// final SetWindowPos then reaches the edit through WM_SIZE. The font lives in a state object hung
// on the window's user data, which the window procedure and the measuring code both read.
const wchar_t* const HelpClass = L"MirovelHelpDialog";
constexpr int HelpEditId = 1;
constexpr int HelpMargin = 8;
constexpr int HelpFontPoints = 12;

// What the help window owns, from WM_NCCREATE to WM_NCDESTROY.
struct HelpWindowState {
    FontOwner font;
};

// Null before WM_NCCREATE has stored the pointer and again after WM_NCDESTROY, so callers test it.
HelpWindowState* helpState(HWND window) {
    return reinterpret_cast<HelpWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HFONT helpFont(HWND window) {
    const HelpWindowState* state = helpState(window);
    return state != nullptr ? state->font.get() : nullptr;
}

LRESULT CALLBACK helpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        switch (message) {
        case WM_NCCREATE:
            // Breaks out to DefWindowProcW rather than returning, since the default handling
            // stores the title and lets creation go on. If the allocation throws, the 0 returned
            // by the catch block makes CreateWindowExW fail.
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(new HelpWindowState()));
            break;
        case WM_NCDESTROY:
            // The last message the window gets: the child edit is already destroyed, so the font
            // is no longer in use when its owner goes. The slot is cleared so that a late lookup
            // yields null.
            delete helpState(window);
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        case WM_CREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            // The 10 by 10 size is provisional, as WM_SIZE sets the real one. Without
            // ES_AUTOHSCROLL the edit wraps lines wider than itself, which is why helpWindowRect
            // measures the widest line.
            HWND edit = CreateWindowExW(
                0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0,
                0, 10, 10, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(HelpEditId)),
                ownModule(), nullptr);
            if (HelpWindowState* state = helpState(window)) {
                state->font.reset(CreateFontW(
                    fontHeightPx(HelpFontPoints, windowDpi(window)), 0, 0, 0, FW_NORMAL, FALSE,
                    FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    CLEARTYPE_QUALITY, FIXED_PITCH | FF_MODERN, L"Consolas"));
            }
            if (edit != nullptr) {
                SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(helpFont(window)), FALSE);
                // lpCreateParams is the text pointer showHelp passed to CreateWindowExW; the edit
                // keeps its own copy.
                SetWindowTextW(edit, static_cast<const wchar_t*>(create->lpCreateParams));
            }
            return 0;
        }
        case WM_SIZE: {
            HWND edit = GetDlgItem(window, HelpEditId);
            if (edit != nullptr) {
                // A client width of 600 leaves 600 - 16 = 584 for the edit; below 16 the result
                // would be negative, so it stops at 0.
                const int width = std::max(0, static_cast<int>(LOWORD(lParam)) - 2 * HelpMargin);
                const int height = std::max(0, static_cast<int>(HIWORD(lParam)) - 2 * HelpMargin);
                MoveWindow(edit, HelpMargin, HelpMargin, width, height, TRUE);
            }
            return 0;
        }
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        default:
            break;
        }
    } catch (...) {
        // No exception may cross into the system code that calls this procedure.
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerHelpClass() {
    HINSTANCE module = ownModule();
    WNDCLASSW existing{};
    // The class stays registered between openings, and registering the same name twice would fail.
    if (GetClassInfoW(module, HelpClass, &existing)) {
        return true;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = helpProc;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    windowClass.lpszClassName = HelpClass;
    return RegisterClassW(&windowClass) != 0;
}

// The help window's outer size for its text: every line unwrapped beside the edit's margins and
// its scroll bar, within the work area of the monitor it opens on, centred over the owner.
RECT helpWindowRect(HWND help, HWND owner, const std::u16string& text) {
    HFONT font = helpFont(help);
    HWND edit = GetDlgItem(help, HelpEditId);
    int widest = 0;
    int lines = 0;
    int lineHeight = 16;
    {
        WindowDC windowDc(help);
        HDC dc = windowDc.get();
        SelectGuard selected(dc, font != nullptr ? static_cast<HGDIOBJ>(font)
                                                 : GetStockObject(SYSTEM_FIXED_FONT));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        lineHeight = metrics.tmHeight;
        size_t start = 0;
        // The <= counts the piece after the last line feed even when it is empty: "a\n" gives two
        // lines, and an empty text gives one.
        while (start <= text.size()) {
            size_t end = text.find(u'\n', start);
            if (end == std::u16string::npos) {
                end = text.size();
            }
            std::u16string_view line(text.data() + start, end - start);
            // The carriage return of a CR LF pair would otherwise be measured as part of the line.
            if (!line.empty() && line.back() == u'\r') {
                line.remove_suffix(1);
            }
            SIZE size{};
            if (!line.empty() &&
                GetTextExtentPoint32W(dc, wide(line), static_cast<int>(line.size()), &size)) {
                widest = std::max(widest, static_cast<int>(size.cx));
            }
            ++lines;
            start = end + 1;
        }
    }
    const LRESULT margins = edit != nullptr ? SendMessageW(edit, EM_GETMARGINS, 0, 0) : 0;
    // The edit's own margins and border, its scroll bar, a character of air, the window margin.
    const int clientWidth = widest + LOWORD(margins) + HIWORD(margins) +
                            GetSystemMetrics(SM_CXVSCROLL) + lineHeight + 2 * HelpMargin + 4;
    // One spare line is added: 40 lines of 20 pixels need 41 * 20 + 16 + 4 = 840.
    const int clientHeight = (lines + 1) * lineHeight + 2 * HelpMargin + 4;
    RECT frame{0, 0, clientWidth, clientHeight};
    // Grows the client size by caption and frame; left and top turn negative, so the sizes below
    // are taken as differences.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(help, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(help, GWL_EXSTYLE)));

    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (GetMonitorInfoW(
            MonitorFromWindow(owner != nullptr ? owner : help, MONITOR_DEFAULTTONEAREST),
            &monitor)) {
        work = monitor.rcWork;
    }
    const int width = std::min(static_cast<int>(frame.right - frame.left),
                               static_cast<int>(work.right - work.left));
    const int height = std::min(static_cast<int>(frame.bottom - frame.top),
                                static_cast<int>(work.bottom - work.top));
    RECT ownerRect = work;
    if (owner != nullptr) {
        GetWindowRect(owner, &ownerRect);
    }
    // For an owner from 100 to 900 and a width of 600, x is 100 + (800 - 600) / 2 = 200.
    int x = ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2;
    int y = ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2;
    // std::clamp needs its lower bound not above its upper one, which holds because width and
    // height were cut to the work area first.
    x = std::clamp(x, static_cast<int>(work.left), static_cast<int>(work.right) - width);
    y = std::clamp(y, static_cast<int>(work.top), static_cast<int>(work.bottom) - height);
    return RECT{x, y, x + width, y + height};
}

} // namespace

void showHelp(ViewerState& state) {
    if (!registerHelpClass()) {
        return;
    }
    HWND owner = GetAncestor(state.hwnd, GA_ROOT);
    // The window gets a raw pointer into this string, so it must outlive the creation call.
    const std::u16string text = helpText();
    const std::u16string title = helpTitle();
    if (owner != nullptr) {
        EnableWindow(owner, FALSE);
    }
    // Made hidden at a provisional size, then sized from its text and shown.
    HWND help = CreateWindowExW(WS_EX_DLGMODALFRAME, HelpClass, wide(title),
                                WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, scalePx(520, state.dpi),
                                scalePx(480, state.dpi), owner, nullptr, ownModule(),
                                const_cast<wchar_t*>(wide(text)));
    if (help != nullptr) {
        const RECT placed = helpWindowRect(help, owner, text);
        SetWindowPos(help, nullptr, placed.left, placed.top, placed.right - placed.left,
                     placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(help, SW_SHOW);
    }
    if (help != nullptr) {
        MSG message{};
        // Closing by the title bar destroys the window during dispatch, and IsWindow then ends the
        // loop before it waits for another message.
        while (IsWindow(help) && GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Tested before dispatch, so Escape closes the help even when the edit has the focus.
            if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
                DestroyWindow(help);
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (message.message == WM_QUIT) {
            // The host's own loop must still see the quit request.
            PostQuitMessage(static_cast<int>(message.wParam));
        }
    }
    if (owner != nullptr) {
        // Runs on each path after the disabling, a failed creation included; otherwise the owner
        // would stay deaf to input.
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
    }
}

void unregisterHelpClass() {
    // Fails while a window of the class still exists, so the help must be closed by then.
    UnregisterClassW(HelpClass, ownModule());
}

} // namespace mv
