// Text services through the Win32 NLS calls and the C library's wide-character functions.
#include "platform/platform.h"
#include "platform/win32/wide.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwctype>
#include <vector>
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

// The sort key of LCMapStringEx with the flags of the natural compare: bytes that, compared as
// bytes, order as CompareStringEx orders the texts. They are kept two to a unit in their own
// order, so that memcmp compares them (an odd last byte is padded with a zero, which no key
// byte but the dropped terminator is). One call per cell replaces one CompareStringEx call per
// comparison of a sort.
void appendNaturalKey(std::u16string& keys, std::u16string_view text) {
    if (text.empty()) {
        // LCMapStringEx refuses the empty text; its key is that of a text whose every weight is
        // ignorable: the four level separators alone, equal to those texts as CompareStringEx
        // finds it.
        keys += u"\u0101\u0101";
        return;
    }
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    unsigned char stack[512];
    std::vector<unsigned char> heap;
    unsigned char* key = stack;
    int bytes =
        LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY | NaturalFlags, detail::wide(text),
                      length, reinterpret_cast<LPWSTR>(stack), sizeof stack, nullptr, nullptr, 0);
    if (bytes == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        bytes = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY | NaturalFlags,
                              detail::wide(text), length, nullptr, 0, nullptr, nullptr, 0);
        if (bytes > 0) {
            heap.resize(static_cast<size_t>(bytes));
            key = heap.data();
            bytes = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY | NaturalFlags,
                                  detail::wide(text), length, reinterpret_cast<LPWSTR>(key), bytes,
                                  nullptr, nullptr, 0);
        }
    }
    if (bytes <= 0) {
        // Only invalid arguments fail; the units themselves are then the key.
        keys += text;
        return;
    }
    const auto used = static_cast<size_t>(bytes - 1); // without the terminating zero
    const size_t at = keys.size();
    keys.resize(at + (used + 1) / 2); // the padding unit is zero already
    std::memcpy(keys.data() + at, key, used);
}

bool naturalKeyCostsACall() {
    return true;
}

int naturalCompareKeys(std::u16string_view a, std::u16string_view b) {
    const size_t common = std::min(a.size(), b.size());
    const int result = std::memcmp(a.data(), b.data(), common * sizeof(char16_t));
    if (result != 0) {
        return result < 0 ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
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
