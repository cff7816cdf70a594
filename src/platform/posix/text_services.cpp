// Text services on POSIX: lower-casing, the natural compare and character classes, computed
// with the C.UTF-8 locale so that the user's locale never changes a result.
#include "platform/platform.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace mv::platform {

namespace {

locale_t unicodeLocale() {
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (l == static_cast<locale_t>(nullptr)) {
            l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
        }
        return l;
    }();
    return locale;
}

bool isSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Full case mapping of one unit as CharLowerBuffW does it (units that are half of a surrogate
// pair stay as they are).
char16_t lowerUnit(char16_t c) {
    if (c < 0x80) {
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    }
    if (isSurrogate(c)) {
        return c;
    }
    const wint_t lower = towlower_l(static_cast<wint_t>(c), unicodeLocale());
    return lower <= 0xFFFF && !isSurrogate(static_cast<char16_t>(lower))
               ? static_cast<char16_t>(lower)
               : c;
}

// Case and width folding of the natural compare: fullwidth forms compare as their ASCII twins.
char16_t foldUnit(char16_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E) {
        c = static_cast<char16_t>(c - 0xFF01 + 0x21);
    } else if (c == 0x3000) {
        c = u' ';
    }
    return lowerUnit(c);
}

bool isAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

void lowerInPlace(char16_t* units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        units[i] = lowerUnit(units[i]);
    }
}

std::u16string toLower(std::u16string_view text) {
    std::u16string out(text);
    lowerInPlace(out.data(), out.size());
    return out;
}

int naturalCompare(std::u16string_view a, std::u16string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const char16_t ca = foldUnit(a[i]);
        const char16_t cb = foldUnit(b[j]);
        if (isAsciiDigit(ca) && isAsciiDigit(cb)) {
            // Digit runs compare by value: skip leading zeros, then the longer run is larger,
            // then the first differing digit decides.
            size_t ia = i;
            size_t jb = j;
            while (ia < a.size() && foldUnit(a[ia]) == u'0') {
                ++ia;
            }
            while (jb < b.size() && foldUnit(b[jb]) == u'0') {
                ++jb;
            }
            size_t ea = ia;
            size_t eb = jb;
            while (ea < a.size() && isAsciiDigit(foldUnit(a[ea]))) {
                ++ea;
            }
            while (eb < b.size() && isAsciiDigit(foldUnit(b[eb]))) {
                ++eb;
            }
            if (ea - ia != eb - jb) {
                return ea - ia < eb - jb ? -1 : 1;
            }
            for (size_t k = 0; k < ea - ia; ++k) {
                const char16_t da = foldUnit(a[ia + k]);
                const char16_t db = foldUnit(b[jb + k]);
                if (da != db) {
                    return da < db ? -1 : 1;
                }
            }
            i = ea;
            j = eb;
            continue;
        }
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < a.size()) {
        return 1;
    }
    return j < b.size() ? -1 : 0;
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (lowerUnit(text[i]) != lowerUnit(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool isSpace(char16_t c) {
    return iswspace_l(static_cast<wint_t>(c), unicodeLocale()) != 0;
}
bool isAlpha(char16_t c) {
    return !isSurrogate(c) && iswalpha_l(static_cast<wint_t>(c), unicodeLocale()) != 0;
}
bool isDigit(char16_t c) {
    return isAsciiDigit(c);
}
bool isAlnum(char16_t c) {
    return isAlpha(c) || isDigit(c);
}
bool isPunct(char16_t c) {
    return !isSurrogate(c) && iswpunct_l(static_cast<wint_t>(c), unicodeLocale()) != 0;
}
// The C library's towlower and towupper in the "C" locale that the plug-in runs in map ASCII
// letters only.
char16_t lowerChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}
char16_t upperChar(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

} // namespace mv::platform
