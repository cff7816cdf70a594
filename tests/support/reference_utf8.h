// The plain UTF-8 decoder that the tests and the fuzz target hold the fast decoders against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mv::test {

// A plain decoder written from the table of well-formed byte sequences, one character at a time:
// what the fast decoders are compared with. `valid` tells whether the input was well-formed; each
// maximal ill-formed subpart becomes one U+FFFD, as the system converter does it.
inline std::u16string referenceUtf8Decode(const unsigned char* bytes, size_t size, bool& valid) {
    std::u16string out;
    valid = true;
    size_t i = 0;
    while (i < size) {
        const unsigned lead = bytes[i];
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        int length = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        uint32_t point = lead & (0x7F >> length);
        int taken = 1;
        while (length != 0 && taken < length && i + taken < size) {
            const unsigned next = bytes[i + taken];
            if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) {
                break;
            }
            point = (point << 6) | (next & 0x3F);
            ++taken;
        }
        i += taken;
        if (length == 0 || taken < length) {
            valid = false;
            out += u'\uFFFD';
        } else if (point >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(point);
        }
    }
    return out;
}

} // namespace mv::test
