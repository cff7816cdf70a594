// Text services on POSIX: lower-casing, the natural compare and character classes, computed
// with the C.UTF-8 locale so that the user's locale never changes a result.
#include "platform/posix/text_services.h"
#include "platform/platform.h"

#include <algorithm>
#include <clocale>
#include <cstring>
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
    if (c < 0x80) {
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    }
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

namespace {

// The folds as types, so that each comparison below is compiled with its fold inline.
struct AsciiFold {
    char16_t operator()(char16_t c) const {
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    }
};
struct FullFold {
    char16_t operator()(char16_t c) const { return foldUnit(c); }
};
struct NoFold {
    char16_t operator()(char16_t c) const { return c; }
};

// The natural compare from units a[i] and b[j] on, where the comparison stands between two
// steps; `Fold` maps one unit to what it compares as.
template <typename Fold>
int naturalCompareFrom(std::u16string_view a, std::u16string_view b, size_t i, size_t j,
                       Fold fold) {
    while (i < a.size() && j < b.size()) {
        const char16_t ca = fold(a[i]);
        const char16_t cb = fold(b[j]);
        if (isAsciiDigit(ca) && isAsciiDigit(cb)) {
            // Digit runs compare by value: skip leading zeros, then the longer run is larger,
            // then the first differing digit decides.
            size_t ia = i;
            size_t jb = j;
            while (ia < a.size() && fold(a[ia]) == u'0') {
                ++ia;
            }
            while (jb < b.size() && fold(b[jb]) == u'0') {
                ++jb;
            }
            size_t ea = ia;
            size_t eb = jb;
            while (ea < a.size() && isAsciiDigit(fold(a[ea]))) {
                ++ea;
            }
            while (eb < b.size() && isAsciiDigit(fold(b[eb]))) {
                ++eb;
            }
            if (ea - ia != eb - jb) {
                return ea - ia < eb - jb ? -1 : 1;
            }
            for (size_t k = 0; k < ea - ia; ++k) {
                const char16_t da = fold(a[ia + k]);
                const char16_t db = fold(b[jb + k]);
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

// After a common stretch a[0..k) == b[0..k) of folded units (k at most the shorter length),
// where the two texts differ first: decided at once unless a digit run reaches k, which is then
// compared from its start (the comparison stands between two steps there, as both texts agree
// up to it). `fold` folds the units up to and at k, `general` any unit after them.
template <typename Fold, typename GeneralFold>
int decideAfterCommon(std::u16string_view a, std::u16string_view b, size_t k, Fold fold,
                      GeneralFold general) {
    const bool digitAt =
        (k < a.size() && isAsciiDigit(fold(a[k]))) || (k < b.size() && isAsciiDigit(fold(b[k])));
    if (k > 0 && isAsciiDigit(fold(a[k - 1]))) {
        size_t s = k - 1;
        while (s > 0 && isAsciiDigit(fold(a[s - 1]))) {
            --s;
        }
        return naturalCompareFrom(a, b, s, s, general);
    }
    if (digitAt) {
        return naturalCompareFrom(a, b, k, k, general);
    }
    if (k == a.size()) {
        return k == b.size() ? 0 : -1;
    }
    if (k == b.size()) {
        return 1;
    }
    return fold(a[k]) < fold(b[k]) ? -1 : 1;
}

} // namespace

namespace detail {
int naturalCompareGeneral(std::u16string_view a, std::u16string_view b) {
    return naturalCompareFrom(a, b, 0, 0, FullFold{});
}
} // namespace detail

int naturalCompare(std::u16string_view a, std::u16string_view b) {
    // ASCII units fold by a subtraction; the first unit beyond ASCII hands the comparison to
    // the general fold from the last point where both texts still agreed.
    const size_t n = std::min(a.size(), b.size());
    size_t k = 0;
    for (; k < n; ++k) {
        const char16_t ca = a[k];
        const char16_t cb = b[k];
        if ((ca | cb) >= 0x80) {
            size_t s = k;
            while (s > 0 && isAsciiDigit(a[s - 1])) {
                --s;
            }
            return naturalCompareFrom(a, b, s, s, FullFold{});
        }
        if (AsciiFold{}(ca) != AsciiFold{}(cb)) {
            break;
        }
    }
    if (k < n) {
        return decideAfterCommon(a, b, k, AsciiFold{}, FullFold{});
    }
    // One text is a prefix of the other (in ASCII); what follows may still be beyond ASCII.
    if (k < a.size() ? a[k] >= 0x80 : (k < b.size() && b[k] >= 0x80)) {
        size_t s = k;
        while (s > 0 && isAsciiDigit(a[s - 1])) {
            --s;
        }
        return naturalCompareFrom(a, b, s, s, FullFold{});
    }
    return decideAfterCommon(a, b, k, AsciiFold{}, FullFold{});
}

void appendNaturalKey(std::u16string& keys, std::u16string_view text) {
    const size_t at = keys.size();
    keys.resize(at + text.size());
    char16_t* out = keys.data() + at;
    for (size_t i = 0; i < text.size(); ++i) {
        out[i] = foldUnit(text[i]);
    }
}

bool naturalKeyCostsACall() {
    return false; // the fold is a few steps per unit, cheaper than a hash
}

int naturalCompareKeys(std::u16string_view a, std::u16string_view b) {
    // Folded units compare as they are, so the common stretch is found four units at a time.
    const size_t n = std::min(a.size(), b.size());
    size_t k = 0;
    while (k + 4 <= n) {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, a.data() + k, sizeof x);
        std::memcpy(&y, b.data() + k, sizeof y);
        if (x != y) {
            break;
        }
        k += 4;
    }
    while (k < n && a[k] == b[k]) {
        ++k;
    }
    return decideAfterCommon(a, b, k, NoFold{}, NoFold{});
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
