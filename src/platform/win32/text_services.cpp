// Text services through the Win32 NLS calls and the C library's wide-character functions.
#include "platform/platform.h"
#include "platform/win32/wide.h"

#include <algorithm>
#include <climits>
#include <cwctype>
#include <windows.h>

namespace mv::platform {

namespace {
constexpr DWORD NaturalFlags = NORM_IGNORECASE | NORM_IGNOREWIDTH | SORT_DIGITSASNUMBERS;
}

void lowerInPlace(char16_t* units, size_t count) {
    while (count > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count, 0x40000000));
        CharLowerBuffW(detail::wide(units), chunk);
        units += chunk;
        count -= chunk;
    }
}

std::u16string toLower(std::u16string_view text) {
    std::u16string out(text);
    lowerInPlace(out.data(), out.size());
    return out;
}

int naturalCompare(std::u16string_view a, std::u16string_view b) {
    const int result =
        CompareStringEx(LOCALE_NAME_USER_DEFAULT, NaturalFlags, detail::wide(a),
                        static_cast<int>(std::min<size_t>(a.size(), INT_MAX)), detail::wide(b),
                        static_cast<int>(std::min<size_t>(b.size(), INT_MAX)), nullptr, nullptr, 0);
    if (result == 0) {
        // Only invalid arguments fail; fall back to the order of the units.
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    return result - CSTR_EQUAL;
}

// CompareStringEx decides every comparison itself, so the prepared form is the text.
void appendNaturalKey(std::u16string& keys, std::u16string_view text) {
    keys += text;
}

int naturalCompareKeys(std::u16string_view a, std::u16string_view b) {
    return naturalCompare(a, b);
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    if (prefix.empty()) {
        return true;
    }
    const int n = static_cast<int>(std::min<size_t>(prefix.size(), INT_MAX));
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, detail::wide(text), n,
                          detail::wide(prefix), n) == CSTR_EQUAL;
}

bool isSpace(char16_t c) {
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}
bool isAlpha(char16_t c) {
    return std::iswalpha(static_cast<wint_t>(c)) != 0;
}
bool isDigit(char16_t c) {
    return std::iswdigit(static_cast<wint_t>(c)) != 0;
}
bool isAlnum(char16_t c) {
    return std::iswalnum(static_cast<wint_t>(c)) != 0;
}
bool isPunct(char16_t c) {
    return std::iswpunct(static_cast<wint_t>(c)) != 0;
}
char16_t lowerChar(char16_t c) {
    return static_cast<char16_t>(std::towlower(c));
}
char16_t upperChar(char16_t c) {
    return static_cast<char16_t>(std::towupper(c));
}

} // namespace mv::platform
