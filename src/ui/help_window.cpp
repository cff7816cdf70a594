// The keyboard-shortcut help window: a modal popup over Lister with its own message loop.
#include "ui/help_window.h"

#include "config/help_text.h"

#include "ui/dpi.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"

#include <algorithm>
#include <string>

namespace mv {
namespace {

const wchar_t* const kHelpClass = L"MirovelHelpDialog";
constexpr int kHelpEditId = 1;
constexpr int kHelpMargin = 8;

LRESULT CALLBACK helpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        switch (message) {
        case WM_CREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            HWND edit = CreateWindowExW(
                0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0,
                0, 10, 10, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHelpEditId)),
                GetModuleHandleW(nullptr), nullptr);
            HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                     FIXED_PITCH | FF_MODERN, L"Consolas");
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(font));
            if (edit != nullptr) {
                SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
                SetWindowTextW(edit, static_cast<const wchar_t*>(create->lpCreateParams));
            }
            return 0;
        }
        case WM_SIZE: {
            HWND edit = GetDlgItem(window, kHelpEditId);
            if (edit != nullptr) {
                const int width = std::max(0, static_cast<int>(LOWORD(lParam)) - 2 * kHelpMargin);
                const int height = std::max(0, static_cast<int>(HIWORD(lParam)) - 2 * kHelpMargin);
                MoveWindow(edit, kHelpMargin, kHelpMargin, width, height, TRUE);
            }
            return 0;
        }
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY: {
            auto font = reinterpret_cast<HFONT>(SetWindowLongPtrW(window, GWLP_USERDATA, 0));
            if (font != nullptr) {
                DeleteObject(font);
            }
            return 0;
        }
        default:
            break;
        }
    } catch (...) {
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerHelpClass() {
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW existing{};
    if (GetClassInfoW(module, kHelpClass, &existing)) {
        return true;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = helpProc;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    windowClass.lpszClassName = kHelpClass;
    return RegisterClassW(&windowClass) != 0;
}

} // namespace

void showHelp(ViewerState& state) {
    if (!registerHelpClass()) {
        return;
    }
    HWND owner = GetAncestor(state.hwnd, GA_ROOT);
    const int width = scalePx(520, state.dpi);
    const int height = scalePx(480, state.dpi);
    RECT ownerRect{};
    if (owner != nullptr) {
        GetWindowRect(owner, &ownerRect);
    }
    const int x = ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2;
    const int y = ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2;
    const std::u16string text = helpText();
    const std::u16string title = helpTitle();
    if (owner != nullptr) {
        EnableWindow(owner, FALSE);
    }
    HWND help =
        CreateWindowExW(WS_EX_DLGMODALFRAME, kHelpClass, wide(title),
                        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, x, y, width, height, owner,
                        nullptr, GetModuleHandleW(nullptr), const_cast<wchar_t*>(wide(text)));
    if (help != nullptr) {
        MSG message{};
        while (IsWindow(help) && GetMessageW(&message, nullptr, 0, 0) > 0) {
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
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
    }
}

} // namespace mv
