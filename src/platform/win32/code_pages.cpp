// Windows code pages through MultiByteToWideChar and WideCharToMultiByte.
#include "platform/platform.h"
#include "platform/unit_per_byte.h"
#include "platform/utf8_codec.h"
#include "platform/win32/wide.h"

#include <climits>
#include <windows.h>

namespace mv::platform {

// Converts between bytes in a Windows code page and UTF-16 text. Both directions call the Win32
// converter twice, first without an output buffer to learn the size, then to fill a string of that
// size. Lengths are passed explicitly, so embedded zeros are converted like other units and no
// terminator is counted.
uint32_t systemAnsiCodePage() {
    return GetACP();
}

// Zero is CP_ACP, an alias for the system's ANSI page, so it does not count as a page here.
bool isCodePageSupported(uint32_t codePage) {
    return codePage != 0 && IsValidCodePage(codePage) != FALSE;
}

std::u16string bytesToText(uint32_t codePage, const char* bytes, size_t length) {
    std::u16string text;
    if (length == 0) {
        return text;
    }
    // A single-byte code page gives each byte one unit, so a large input goes to the cores in
    // slices, each converted into its own place.
    CPINFO info{};
    if (length >= 2 * detail::UnitPerByteSlice && codePage != CodePageUtf8 &&
        GetCPInfo(codePage, &info) != FALSE && info.MaxCharSize == 1) {
        text = detail::unitPerByteText(
            bytes, length, [codePage](const char* piece, size_t count, char16_t* out) {
                if (count > INT_MAX) {
                    return false;
                }
                const int n = static_cast<int>(count);
                return MultiByteToWideChar(codePage, 0, piece, n, detail::wide(out), n) == n;
            });
        if (text.size() == length) {
            return text;
        }
    }
    if (length > INT_MAX) {
        return text;
    }
    const int n = static_cast<int>(length);
    const int units = MultiByteToWideChar(codePage, 0, bytes, n, nullptr, 0);
    if (units <= 0) {
        return text;
    }
    text.resize(static_cast<size_t>(units));
    const int got = MultiByteToWideChar(codePage, 0, bytes, n, detail::wide(text.data()), units);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

bool textToBytes(uint32_t codePage, std::u16string_view text, bool checkDefaultChar,
                 std::string& bytes, bool* usedDefaultChar) {
    bytes.clear();
    if (usedDefaultChar != nullptr) {
        *usedDefaultChar = false;
    }
    if (text.empty()) {
        return true;
    }
    if (codePage == CodePageUtf8) {
        // The bytes WideCharToMultiByte gives (a lone surrogate becomes U+FFFD), made on the
        // machine's cores, as a large file is saved through here. The system refuses the check
        // for a default character with this code page; what it would report is the replacement.
        bytes = detail::textToUtf8(text);
        if (usedDefaultChar != nullptr) {
            *usedDefaultChar = checkDefaultChar && detail::hasLoneSurrogate(text);
        }
        return true;
    }
    if (text.size() > INT_MAX) {
        return false;
    }
    const int n = static_cast<int>(text.size());
    const DWORD flags = checkDefaultChar ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL usedDefault = FALSE;
    BOOL* usedPtr = checkDefaultChar ? &usedDefault : nullptr;
    const int size =
        WideCharToMultiByte(codePage, flags, detail::wide(text), n, nullptr, 0, nullptr, usedPtr);
    if (size <= 0) {
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    usedDefault = FALSE;
    const int got = WideCharToMultiByte(codePage, flags, detail::wide(text), n, bytes.data(), size,
                                        nullptr, usedPtr);
    if (got <= 0) {
        bytes.clear();
        return false;
    }
    bytes.resize(static_cast<size_t>(got));
    if (usedDefaultChar != nullptr) {
        *usedDefaultChar = usedDefault != FALSE;
    }
    return true;
}

} // namespace mv::platform
