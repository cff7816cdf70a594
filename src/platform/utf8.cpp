// UTF-8 conversion for the command line and tests; lone surrogates become U+FFFD.
#include "platform/platform.h"

namespace mv::platform {

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600 hex; the extra step of i keeps the
            // low half from being read again as a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string fromUtf8(std::string_view bytes) {
    std::u16string out;
    // Enough for any input: each pass below takes at least one byte per unit it writes, and four
    // for a pair.
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A byte that fits no lead pattern, such as a stray 80 or an FF, keeps this value with
        // need 0 and is replaced alone.
        uint32_t c = 0xFFFD;
        size_t need = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            need = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            need = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            need = 3;
        }
        // j reaches need + 1 only when all continuation bytes were there; a wrong byte or the end
        // of the input leaves it lower.
        size_t j = 1;
        for (; j <= need && i + j < bytes.size(); ++j) {
            const auto cb = static_cast<unsigned char>(bytes[i + j]);
            if ((cb & 0xC0) != 0x80) {
                break;
            }
            c = (c << 6) | (cb & 0x3F);
        }
        if (b >= 0x80 && (need == 0 || j != need + 1)) {
            c = 0xFFFD;
        }
        // A broken sequence gives up only the bytes that matched, so the byte that broke it is
        // read afresh: E2 41 becomes U+FFFD, then A.
        i += (b >= 0x80 && j <= need) ? j : need + 1;
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            // Three payload bits in the lead allow values up to 1FFFFF hex, so F4 90 80 80 (110000
            // hex) becomes one U+FFFD.
            out += static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c);
        }
    }
    return out;
}

} // namespace mv::platform
