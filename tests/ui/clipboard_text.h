// The clipboard as the UI tests read it back after a copy.
#pragma once

#include <windows.h>

#include <string>

namespace mv::uitest {

// The clipboard's Unicode text, empty when it holds none; "(clipboard busy)" when another
// program has it open.
inline std::wstring clipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) {
        return L"(clipboard busy)";
    }
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data != nullptr) {
        const auto* units = static_cast<const wchar_t*>(GlobalLock(data));
        if (units != nullptr) {
            text = units;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

inline void clearClipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

} // namespace mv::uitest
