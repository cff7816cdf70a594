// Between the viewer's UTF-16 strings and the wide-character Win32 API (both 16-bit units).
#pragma once

#include "platform/win32/wide.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace mv {

// `wide` gives Win32 the units of a text (terminated for a std::u16string, counted for a view or
// a pointer into a buffer); `utf16` gives them back.
using platform::detail::fromWide;
using platform::detail::utf16;
using platform::detail::wide;

// The text of a window, whole.
inline std::u16string windowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const int copied = GetWindowTextW(window, wide(text.data()), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

inline void setWindowText(HWND window, const std::u16string& text) {
    SetWindowTextW(window, wide(text));
}

} // namespace mv
