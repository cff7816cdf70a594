// Text helpers for names and numbers that every layer shows or compares: setting values,
// encoding names, extensions, counts and positions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

// Only A-Z fold: the names compared this way are ASCII by definition, and a locale's idea of
// case must not make two of them equal.
inline char16_t asciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

inline bool equalsAsciiNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// The decimal digits of `value`, with a minus sign when negative.
inline std::u16string decimalText(int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace mv
