// The own UTF-8 codec, with an SSE2 path over runs of ASCII.
#include "platform/utf8_codec.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mv::platform::detail {

namespace {

constexpr char16_t Replacement = 0xFFFD;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the decoder reads words in LE order");

// Widens the ASCII run at `in` into `out`; returns how many bytes it took (stops before the
// first byte of 80 hex or more). Blocks are stored whole, so units after the run (but never
// beyond `length` of them) are overwritten as well.
inline size_t widenAscii(const unsigned char* in, size_t length, char16_t* out) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (i + 32 <= length) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
        auto* o = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(o, _mm_unpacklo_epi8(a, zero));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi8(a, zero));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi8(b, zero));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi8(b, zero));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(a)) |
                              (static_cast<unsigned>(_mm_movemask_epi8(b)) << 16);
        if (mask != 0) {
            return i + static_cast<unsigned>(__builtin_ctz(mask));
        }
        i += 32;
    }
    if (i + 16 <= length) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        auto* o = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(o, _mm_unpacklo_epi8(a, zero));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi8(a, zero));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(a));
        if (mask != 0) {
            return i + static_cast<unsigned>(__builtin_ctz(mask));
        }
        i += 16;
    }
#endif
    while (i < length && in[i] < 0x80) {
        out[i] = in[i];
        ++i;
    }
    return i;
}

// The accepted range of the second byte after a lead byte, and the sequence length; 0 for a
// byte that cannot start a sequence.
inline int sequenceLength(unsigned char lead, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
        return 4;
    }
    return 0;
}

// One decoder for both forms; `strict` stops at the first ill-formed sequence.
template <bool strict> bool decode(const char* bytes, size_t length, std::u16string& text) {
    text.resize(length);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    char16_t* out = text.data();
    size_t o = 0;
    size_t i = 0;
    while (i < length) {
        if (in[i] < 0x80) {
            const size_t run = widenAscii(in + i, length - i, out + o);
            i += run;
            o += run;
            if (i >= length) {
                break;
            }
        }
        const unsigned char lead = in[i];
        unsigned char low = 0;
        unsigned char high = 0;
        const int need = sequenceLength(lead, low, high);
        if (need == 0) {
            if (strict) {
                return false;
            }
            out[o++] = Replacement;
            ++i;
            continue;
        }
        uint32_t c = lead & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
        size_t k = 1;
        for (; k < static_cast<size_t>(need); ++k) {
            if (i + k >= length) {
                break;
            }
            const unsigned char b = in[i + k];
            if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) {
                break;
            }
            c = (c << 6) | (b & 0x3F);
        }
        if (k < static_cast<size_t>(need)) {
            if (strict) {
                return false;
            }
            // The maximal subpart that was valid so far is one replacement character.
            out[o++] = Replacement;
            i += k;
            continue;
        }
        i += need;
        if (c >= 0x10000) {
            c -= 0x10000;
            out[o++] = static_cast<char16_t>(0xD800 + (c >> 10));
            out[o++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out[o++] = static_cast<char16_t>(c);
        }
    }
    text.resize(o);
    return true;
}

} // namespace

std::u16string utf8ToText(const char* bytes, size_t length) {
    std::u16string text;
    decode<false>(bytes, length, text);
    return text;
}

bool utf8ToTextStrict(const char* bytes, size_t length, std::u16string& text) {
    // The text is built from chunks decoded into a buffer on the stack: appending a chunk writes
    // each unit once, where sizing the string first would write everything twice.
    constexpr size_t Chunk = 8192;
    char16_t buffer[Chunk];
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    text.clear();
    text.reserve(length);
    size_t i = 0;
    while (i < length) {
        size_t o = 0;
        while (i < length && o + 2 <= Chunk) {
            if (in[i] < 0x80) {
                const size_t room = Chunk - o;
                const size_t run =
                    widenAscii(in + i, length - i < room ? length - i : room, buffer + o);
                i += run;
                o += run;
                continue;
            }
            if (i + 4 <= length) {
                // One 32-bit load holds the whole sequence; the masks check the lead and the
                // continuation bytes at once (the bytes are in little-endian order).
                uint32_t w;
                std::memcpy(&w, in + i, 4);
                if ((w & 0xC0E0u) == 0x80C0u) {
                    if ((w & 0x1Eu) == 0) {
                        return false; // C0 and C1: overlong
                    }
                    buffer[o++] = static_cast<char16_t>(((w & 0x1Fu) << 6) | ((w >> 8) & 0x3Fu));
                    i += 2;
                    continue;
                }
                if ((w & 0xC0C0F0u) == 0x8080E0u) {
                    const uint32_t c =
                        ((w & 0x0Fu) << 12) | (((w >> 8) & 0x3Fu) << 6) | ((w >> 16) & 0x3Fu);
                    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) {
                        return false;
                    }
                    buffer[o++] = static_cast<char16_t>(c);
                    i += 3;
                    continue;
                }
                if ((w & 0xC0C0C0F8u) == 0x808080F0u) {
                    uint32_t c = ((w & 0x07u) << 18) | (((w >> 8) & 0x3Fu) << 12) |
                                 (((w >> 16) & 0x3Fu) << 6) | ((w >> 24) & 0x3Fu);
                    if (c < 0x10000 || c > 0x10FFFF) {
                        return false;
                    }
                    c -= 0x10000;
                    buffer[o++] = static_cast<char16_t>(0xD800 + (c >> 10));
                    buffer[o++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
                    i += 4;
                    continue;
                }
                return false;
            }
            // The last bytes of the input, where a 32-bit load would read past the end.
            std::u16string tail;
            if (!decode<true>(bytes + i, length - i, tail)) {
                return false;
            }
            for (const char16_t unit : tail) {
                buffer[o++] = unit;
            }
            i = length;
        }
        text.append(buffer, o);
    }
    return true;
}

std::string textToUtf8(std::u16string_view text) {
    std::string out;
    out.resize(text.size() * 3);
    char* o = out.data();
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c < 0x80) {
            o[n++] = static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = Replacement;
        }
        if (c < 0x800) {
            o[n++] = static_cast<char>(0xC0 | (c >> 6));
            o[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            o[n++] = static_cast<char>(0xE0 | (c >> 12));
            o[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            o[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Four bytes for two units: never more than three bytes per unit.
            o[n++] = static_cast<char>(0xF0 | (c >> 18));
            o[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            o[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            o[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out.resize(n);
    return out;
}

} // namespace mv::platform::detail
