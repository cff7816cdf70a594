// The own UTF-8 codec, with SSE2 runs of ASCII and an SSSE3 block decoder for the strict form,
// whose runs of Western text take AVX2 and whose windows of other scripts take AVX-512 (VBMI and
// VBMI2) where the processor has it.
#include "platform/utf8_codec.h"

#include "platform/slices.h"

#include <algorithm>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The block decoder needs SSSE3's byte shuffle; it is compiled for that target alone and only
// used when the processor has it, so the build itself still assumes SSE2 and nothing more.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define MV_UTF8_BLOCKS 1
#include <immintrin.h>
#include <tmmintrin.h>
#else
#define MV_UTF8_BLOCKS 0
#endif

namespace mv::platform::detail {

namespace {

constexpr char16_t Replacement = 0xFFFD;

// Input of fewer bytes than this per thread is decoded on the calling thread: on a busy machine
// starting and joining a thread costs about as much as decoding a megabyte, and a file of a few
// megabytes is decoded in about a millisecond anyway.
constexpr size_t SliceBytes = 4u << 20;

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

// The strict decoders fill a buffer of this many units on the stack at a time.
constexpr size_t Chunk = 8192;

// Decodes the one character at in[i] if it is well-formed, advancing `i` and `o`; the plain
// form that the block decoder falls back to and that ends every chunk.
inline bool strictStep(const unsigned char* in, size_t length, size_t& i, char16_t* out,
                       size_t& o) {
    const unsigned char lead = in[i];
    if (lead < 0x80) {
        out[o++] = lead;
        ++i;
        return true;
    }
    unsigned char low = 0;
    unsigned char high = 0;
    const int need = sequenceLength(lead, low, high);
    if (need == 0 || length - i < static_cast<size_t>(need) || in[i + 1] < low ||
        in[i + 1] > high) {
        return false;
    }
    uint32_t c = lead & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
    c = (c << 6) | (in[i + 1] & 0x3F);
    for (int k = 2; k < need; ++k) {
        const unsigned char b = in[i + k];
        if ((b & 0xC0) != 0x80) {
            return false;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i += static_cast<size_t>(need);
    if (c >= 0x10000) {
        c -= 0x10000;
        out[o++] = static_cast<char16_t>(0xD800 + (c >> 10));
        out[o++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out[o++] = static_cast<char16_t>(c);
    }
    return true;
}

// Fills `out` (`limit` units) from in[i] on, with ASCII runs widened a block at a time; stops
// when the input ends or `out` has no room for one more ASCII run or surrogate pair.
inline bool fillScalar(const unsigned char* in, size_t length, size_t& i, char16_t* out, size_t& o,
                       size_t limit) {
    while (i < length && o + 2 <= limit) {
        if (in[i] < 0x80) {
            const size_t room = limit - o;
            const size_t run = widenAscii(in + i, length - i < room ? length - i : room, out + o);
            i += run;
            o += run;
            continue;
        }
        if (!strictStep(in, length, i, out, o)) {
            return false;
        }
    }
    return true;
}

#if MV_UTF8_BLOCKS

// The block decoder: a mask of the bytes that end a character (those followed by a byte that is
// not 10xxxxxx), and a table indexed by 12 bits of that mask. The table gives a shuffle that
// moves the characters starting in those 12 bytes into lanes, either up to eight characters of
// one or two bytes into 16-bit lanes, or up to four of one to three bytes, the last of which may
// be a four-byte one, into 32-bit lanes: whichever takes more bytes. The lanes are then checked
// and decoded with plain arithmetic, without a branch per character.
//
// A lane holds the character's bytes with the lead byte highest, so a well-formed character is
// exactly a lane value in one of these ranges (every byte after the lead is 10xxxxxx by the way
// the mask cuts characters, and the lead is the one byte that may be anything):
//   one byte     00 .. 7F
//   two bytes    C2 80 .. DF BF                   (C0 and C1 would be overlong)
//   three bytes  E0 A0 80 .. EF BF BF but not ED A0 80 .. ED BF BF   (overlong, surrogates)
//   four bytes   F0 90 80 80 .. F4 8F BF BF       (overlong, above U+10FFFF)
// A continuation byte as the lead, a lead with the wrong number of continuation bytes, or
// a lead of F5 or more lands outside all of them; so does a character of five bytes or more,
// which the table does not place at all.
struct BlockEntry {
    uint16_t shape;   // index into BlockTables::shapes
    uint8_t consumed; // input bytes the lanes cover; 0: the first character is ill-formed
    uint8_t units;    // output units the lanes give
    uint8_t wide;     // 0: 16-bit lanes, 1: 32-bit lanes
    uint8_t pack;     // 32-bit lanes: 1 + the lane of a four-byte character (always the last
                      // lane used), 0 when there is none
};

struct BlockTables {
    BlockEntry entries[4096];
    // Per distinct placement: the shuffle, then for each lane the lowest well-formed value for
    // the length of the character in it and the width of the range above it (16 bytes each).
    std::vector<std::array<uint8_t, 48>> shapes;
};

BlockTables buildBlockTables() {
    BlockTables tables{};
    std::map<std::array<uint8_t, 48>, uint16_t> known;
    // Lowest value and width for lengths 1 to 4 (see the ranges above); empty lanes hold zero.
    const uint32_t lows[5] = {0, 0, 0xC280, 0xE0A080, 0xF0908080};
    const uint32_t spans[5] = {0, 0x7F, 0xDFBF - 0xC280, 0xEFBFBF - 0xE0A080,
                               0xF48FBFBF - 0xF0908080};
    for (unsigned mask = 0; mask < 4096; ++mask) {
        // The characters that start and end within the 12 bytes, as (start, length).
        int starts[12] = {};
        int lengths[12] = {};
        int count = 0;
        int start = 0;
        for (int k = 0; k < 12; ++k) {
            if (mask & (1u << k)) {
                starts[count] = start;
                lengths[count++] = k + 1 - start;
                start = k + 1;
            }
        }
        int narrow = 0; // characters of one or two bytes, at most 8
        int narrowBytes = 0;
        while (narrow < count && narrow < 8 && lengths[narrow] <= 2) {
            narrowBytes += lengths[narrow++];
        }
        int wide = 0; // characters of one to four bytes, at most 4, a four-byte one last
        int wideBytes = 0;
        int fourByteLane = -1;
        while (wide < count && wide < 4 && lengths[wide] <= 4 && fourByteLane < 0) {
            if (lengths[wide] == 4) {
                fourByteLane = wide;
            }
            wideBytes += lengths[wide++];
        }
        std::array<uint8_t, 48> shape{};
        uint8_t* const shuffle = shape.data();
        std::memset(shuffle, 0x80, 16); // pshufb writes a zero for an index with the top bit set
        // Lane `c` of `width` bytes gets the range of a character of `length` bytes.
        const auto setRange = [&](int c, int width, int length) {
            for (int b = 0; b < width; ++b) {
                shape[16 + width * c + b] = static_cast<uint8_t>(lows[length] >> (8 * b));
                shape[32 + width * c + b] = static_cast<uint8_t>(spans[length] >> (8 * b));
            }
        };
        BlockEntry& entry = tables.entries[mask];
        if (narrowBytes >= wideBytes) {
            for (int c = 0; c < narrow; ++c) {
                // Lane bytes low to high: the last byte, then the lead of a two-byte character.
                shuffle[2 * c] = static_cast<uint8_t>(starts[c] + lengths[c] - 1);
                if (lengths[c] == 2) {
                    shuffle[2 * c + 1] = static_cast<uint8_t>(starts[c]);
                }
                setRange(c, 2, lengths[c]);
            }
            entry.consumed = static_cast<uint8_t>(narrowBytes);
            entry.units = static_cast<uint8_t>(narrow);
            entry.wide = 0;
        } else {
            for (int c = 0; c < wide; ++c) {
                for (int b = 0; b < lengths[c]; ++b) {
                    shuffle[4 * c + b] = static_cast<uint8_t>(starts[c] + lengths[c] - 1 - b);
                }
                setRange(c, 4, lengths[c]);
            }
            entry.consumed = static_cast<uint8_t>(wideBytes);
            entry.units = static_cast<uint8_t>(wide + (fourByteLane >= 0 ? 1 : 0));
            entry.wide = 1;
            entry.pack = static_cast<uint8_t>(fourByteLane + 1);
        }
        const auto found = known.find(shape);
        if (found != known.end()) {
            entry.shape = found->second;
        } else {
            entry.shape = static_cast<uint16_t>(tables.shapes.size());
            known.emplace(shape, entry.shape);
            tables.shapes.push_back(shape);
        }
    }
    return tables;
}

const BlockTables& blockTables() {
    static const BlockTables tables = buildBlockTables();
    return tables;
}

inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Decodes the characters that `entry` places from the 16 bytes `v` into 16 units at `out`
// (units beyond entry.units are scratch); false when one of them is ill-formed. Both lane forms
// are computed and one is kept: in mixed-script text the form changes from block to block, and
// the extra arithmetic costs less than the mispredicted branch it replaces.
__attribute__((target("ssse3"), always_inline)) inline bool
decodeBlock(const std::array<uint8_t, 48>* shapes, const BlockEntry& entry, __m128i v,
            char16_t* out) {
    const auto* shape = reinterpret_cast<const __m128i*>(shapes[entry.shape].data());
    const __m128i lanes = _mm_shuffle_epi8(v, _mm_loadu_si128(shape));
    const __m128i low = _mm_loadu_si128(shape + 1);
    const __m128i span = _mm_loadu_si128(shape + 2);

    // Each lane against the range for the length of its character: lane - low <= span,
    // unsigned (a saturating subtraction for 16-bit lanes, the sign bit flipped for 32-bit ones).
    const __m128i valid16 =
        _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(lanes, low), span), _mm_setzero_si128());
    const __m128i sign = _mm_set1_epi32(INT32_MIN);
    const __m128i surrogate =
        _mm_cmpeq_epi32(_mm_srli_epi32(lanes, 13), _mm_set1_epi32(0xEDA080 >> 13));
    const __m128i invalid32 = _mm_or_si128(
        _mm_cmpgt_epi32(_mm_xor_si128(_mm_sub_epi32(lanes, low), sign), _mm_xor_si128(span, sign)),
        surrogate);

    // 110aaaaa 10bbbbbb: aaaaa above bbbbbb; a one-byte lane has no high byte.
    const __m128i units16 =
        _mm_or_si128(_mm_and_si128(lanes, _mm_set1_epi16(0x7F)),
                     _mm_srli_epi16(_mm_and_si128(lanes, _mm_set1_epi16(0x1F00)), 2));

    // 32-bit lanes. A four-byte lane is the one with its top byte set, negative when signed.
    const __m128i four = _mm_cmplt_epi32(lanes, _mm_setzero_si128());
    // 1110aaaa 10bbbbbb 10cccccc, or 110bbbbb 10cccccc (whose 110 bits are masked).
    const __m128i c = _mm_and_si128(lanes, _mm_set1_epi32(0x7F));
    const __m128i b = _mm_srli_epi32(_mm_and_si128(lanes, _mm_set1_epi32(0x3F00)), 2);
    const __m128i a = _mm_srli_epi32(_mm_and_si128(lanes, _mm_set1_epi32(0x0F0000)), 4);
    __m128i points = _mm_or_si128(_mm_or_si128(a, b), c);
    // Rare enough outside emoji that the branch costs less than the arithmetic.
    if (entry.pack != 0) {
        // 11110aaa 10bbbbbb 10cccccc 10dddddd, less 10000 hex, as a surrogate pair in one lane: the
        // high surrogate in the low half, which the store puts first.
        const __m128i d4 = _mm_and_si128(lanes, _mm_set1_epi32(0x3F));
        const __m128i b4 = _mm_srli_epi32(_mm_and_si128(lanes, _mm_set1_epi32(0x3F0000)), 4);
        const __m128i a4 = _mm_srli_epi32(_mm_and_si128(lanes, _mm_set1_epi32(0x07000000)), 6);
        const __m128i point = _mm_sub_epi32(_mm_or_si128(_mm_or_si128(a4, b4), _mm_or_si128(b, d4)),
                                            _mm_set1_epi32(0x10000));
        const __m128i pair =
            _mm_or_si128(_mm_add_epi32(_mm_srli_epi32(point, 10), _mm_set1_epi32(0xD800)),
                         _mm_slli_epi32(_mm_or_si128(_mm_and_si128(point, _mm_set1_epi32(0x3FF)),
                                                     _mm_set1_epi32(0xDC00)),
                                        16));
        points = select(four, pair, points);
    }
    // The low half of each lane, and both halves of the last lane used (a pair or a zero).
    alignas(16) static const uint8_t pack[5][16] = {
        {0, 1, 4, 5, 8, 9, 12, 13, 14, 15, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
        {0, 1, 2, 3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
        {0, 1, 4, 5, 6, 7, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
        {0, 1, 4, 5, 8, 9, 10, 11, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
        {0, 1, 4, 5, 8, 9, 12, 13, 14, 15, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
    };
    const __m128i units32 = _mm_shuffle_epi8(
        points, _mm_load_si128(reinterpret_cast<const __m128i*>(pack[entry.pack])));

    const __m128i wide = _mm_set1_epi8(static_cast<char>(entry.wide == 0 ? 0 : -1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), select(wide, units32, units16));
    return _mm_movemask_epi8(select(wide, _mm_xor_si128(invalid32, _mm_set1_epi32(-1)), valid16)) ==
           0xFFFF;
}

// The 16-bit masks of the bytes of `v` that are not continuation bytes (above BF as signed
// bytes, that is above -65) and of those that are not ASCII.
inline unsigned leadMask(__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(-65))));
}

// Western text: blocks of ASCII, and blocks with one two-byte character (an accented letter)
// among ASCII, which are widened whole and then the part after the letter once more, one unit
// to the left. Anything else ends the run (at the first byte that is not ASCII), and so does the
// input or the chunk coming within 33 bytes of its end.
__attribute__((target("ssse3"), always_inline)) inline void westernRun(const unsigned char* in,
                                                                       size_t length, size_t& i,
                                                                       char16_t* out, size_t& o,
                                                                       size_t limit) {
    const __m128i zero = _mm_setzero_si128();
    while (length - i >= 33 && o + 32 <= limit) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        auto* dst = reinterpret_cast<__m128i*>(out + o);
        _mm_storeu_si128(dst, _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(dst + 1, _mm_unpackhi_epi8(v, zero));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (high == 0) {
            i += 16;
            o += 16;
            continue;
        }
        const unsigned k = static_cast<unsigned>(__builtin_ctz(high));
        const unsigned lead = in[i + k];
        const unsigned next = in[i + k + 1];
        if (high != (3u << k) || lead < 0xC2 || lead > 0xDF || (next & 0xC0) != 0x80) {
            i += k;
            o += k;
            return;
        }
        const __m128i rest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + k + 2));
        auto* after = reinterpret_cast<__m128i*>(out + o + k + 1);
        _mm_storeu_si128(after, _mm_unpacklo_epi8(rest, zero));
        _mm_storeu_si128(after + 1, _mm_unpackhi_epi8(rest, zero));
        out[o + k] = static_cast<char16_t>(((lead & 0x1F) << 6) | (next & 0x3F));
        i += 16;
        o += 15;
    }
}

// westernRun in blocks of 32 bytes, for the same units: the run ends where the 16-byte form
// would end it, or earlier near the end of the input or the chunk (within 64 bytes), where the
// 16-byte form takes over.
__attribute__((target("avx2"), always_inline)) inline void westernRunAvx2(const unsigned char* in,
                                                                          size_t length, size_t& i,
                                                                          char16_t* out, size_t& o,
                                                                          size_t limit) {
    while (length - i >= 64 && o + 64 <= limit) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        auto* dst = reinterpret_cast<__m256i*>(out + o);
        _mm256_storeu_si256(dst, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
        _mm256_storeu_si256(dst + 1, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
        const auto high = static_cast<uint32_t>(_mm256_movemask_epi8(v));
        if (high == 0) {
            i += 32;
            o += 32;
            continue;
        }
        const unsigned k = static_cast<unsigned>(__builtin_ctz(high));
        const unsigned lead = in[i + k];
        const unsigned next = in[i + k + 1];
        // The letter must end inside the block: a lead as its last byte is left to the windows.
        if (k == 31 || high != (3u << k) || lead < 0xC2 || lead > 0xDF || (next & 0xC0) != 0x80) {
            i += k;
            o += k;
            return;
        }
        const __m256i rest = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + k + 2));
        auto* after = reinterpret_cast<__m256i*>(out + o + k + 1);
        _mm256_storeu_si256(after, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(rest)));
        _mm256_storeu_si256(after + 1, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(rest, 1)));
        out[o + k] = static_cast<char16_t>(((lead & 0x1F) << 6) | (next & 0x3F));
        i += 32;
        o += 31;
    }
    westernRun(in, length, i, out, o, limit);
}

// The characters from in[i] on that are not ASCII, at least one: a lone two-byte character, or a
// window of 64 bytes (which 64 bytes of input and 64 units of the chunk must have room for).
// False at an ill-formed character.
__attribute__((target("ssse3"), always_inline)) inline bool windowStep(const BlockTables& tables,
                                                                       const unsigned char* in,
                                                                       size_t& i, char16_t* out,
                                                                       size_t& o) {
    // A lone two-byte character between ASCII (an accented letter in Western text) is cheaper to
    // decode on its own than through a window.
    uint32_t w;
    std::memcpy(&w, in + i, 4);
    if ((w & 0x80C0E0u) == 0x80C0u && (w & 0x1Eu) != 0) {
        out[o++] = static_cast<char16_t>(((w & 0x1Fu) << 6) | ((w >> 8) & 0x3Fu));
        i += 2;
        return true;
    }
    // Otherwise a window of 64 bytes: its masks are taken at once, so that the next table index
    // comes from a shift rather than from a load that waits for the step before.
    const std::array<uint8_t, 48>* const shapes = tables.shapes.data();
    const auto* window = reinterpret_cast<const __m128i*>(in + i);
    uint64_t leads = 0;
    uint64_t high = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(window + k);
        leads |= static_cast<uint64_t>(leadMask(v)) << (16 * k);
        high |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << (16 * k);
    }
    // A step at p reads bytes p .. p + 15 and the mask bits up to p + 12: within the window.
    // Eight ASCII bytes ahead end the window, for the widening loop; shorter runs of ASCII go
    // with the characters around them.
    unsigned p = 0;
    while (p <= 48 && ((high >> p) & 0xFF) != 0) {
        const BlockEntry& entry = tables.entries[(leads >> (p + 1)) & 0xFFF];
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + p));
        if (entry.consumed == 0 || !decodeBlock(shapes, entry, v, out + o)) {
            return false;
        }
        p += entry.consumed;
        o += entry.units;
    }
    i += p;
    return true;
}

// Blocks of 16 bytes while 16 bytes remain and `out` has room (`limit` units); false at an
// ill-formed character. Every store writes 16 units at out + o; the last units of the room are
// left to fillScalar.
__attribute__((target("ssse3"), always_inline)) inline bool
lastBlocks(const BlockTables& tables, const unsigned char* in, size_t length, size_t& i,
           char16_t* out, size_t& o, size_t limit) {
    const __m128i zero = _mm_setzero_si128();
    const std::array<uint8_t, 48>* const shapes = tables.shapes.data();
    while (length - i >= 16 && o + 16 <= limit) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        auto* dst = reinterpret_cast<__m128i*>(out + o);
        if (_mm_movemask_epi8(v) == 0) {
            _mm_storeu_si128(dst, _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(dst + 1, _mm_unpackhi_epi8(v, zero));
            i += 16;
            o += 16;
            continue;
        }
        const BlockEntry& entry = tables.entries[(leadMask(v) >> 1) & 0xFFF];
        if (entry.consumed == 0 || !decodeBlock(shapes, entry, v, out + o)) {
            return false;
        }
        i += entry.consumed;
        o += entry.units;
    }
    return true;
}

// Decodes from in[position] on while 16 bytes remain and `out` has room for the 64 units that a
// step may store (`limit` units in all); returns false at an ill-formed character. What is left
// (fewer than 16 bytes, or the last units of the room) is for fillScalar.
// Vector stores may alias anything, so the positions live in locals rather than behind the
// references, which would be stored and reloaded around every block.
__attribute__((target("ssse3"))) bool fillBlocks(const BlockTables& tables, const unsigned char* in,
                                                 size_t length, size_t& position, char16_t* out,
                                                 size_t& count, size_t limit) {
    size_t i = position;
    size_t o = count;
    bool ok = true;
    while (ok && length - i >= 64 && o + 64 <= limit) {
        if (in[i] < 0x80) {
            westernRun(in, length, i, out, o, limit);
        } else {
            ok = windowStep(tables, in, i, out, o);
        }
    }
    ok = ok && lastBlocks(tables, in, length, i, out, o, limit);
    position = i;
    count = o;
    return ok;
}

// fillBlocks with the runs of Western text in blocks of 32 bytes: the same units, the same
// answer, and the same place where it stops.
__attribute__((target("avx2"))) bool fillBlocksAvx2(const BlockTables& tables,
                                                    const unsigned char* in, size_t length,
                                                    size_t& position, char16_t* out, size_t& count,
                                                    size_t limit) {
    size_t i = position;
    size_t o = count;
    bool ok = true;
    while (ok && length - i >= 64 && o + 64 <= limit) {
        if (in[i] < 0x80) {
            westernRunAvx2(in, length, i, out, o, limit);
        } else {
            ok = windowStep(tables, in, i, out, o);
        }
    }
    ok = ok && lastBlocks(tables, in, length, i, out, o, limit);
    position = i;
    count = o;
    return ok;
}

// 64 bytes of one value.
__attribute__((target("avx512bw"), always_inline)) inline __m512i bytes(int value) {
    return _mm512_set1_epi8(static_cast<char>(value));
}

// vpermb: the bytes of `from` at the low six bits of each byte of `index`. (The zero-masked form:
// GCC's plain one starts from an undefined value it then warns of.)
__attribute__((target("avx512bw,avx512vbmi"), always_inline)) inline __m512i permute(__m512i index,
                                                                                     __m512i from) {
    return _mm512_maskz_permutexvar_epi8(~__mmask64(0), index, from);
}

// The characters from in[i] on (at a character's start, 64 bytes of input and 64 units of room
// ahead) in one step of 64 bytes, where they are all of one to three bytes up to the first
// four-byte one (Latin, Greek, Cyrillic, Hebrew, Arabic, CJK, with ASCII among them): the
// positions of the characters' leads are compressed into byte lanes, each lane gathers its
// character's lead and the two bytes after it, and all lanes are checked and decoded at once.
// The character at the last lead is left for the next step, since only the lead after a
// character shows where it ends; a four-byte character is decoded on its own. False at an
// ill-formed character; those before it are decoded first.
__attribute__((target("avx512bw,avx512vbmi,avx512vbmi2,popcnt"), always_inline)) inline bool
windowStepAvx512(const unsigned char* in, size_t length, size_t& i, char16_t* out, size_t& o) {
    uint32_t w;
    std::memcpy(&w, in + i, 4);
    if ((w & 0x80C0E0u) == 0x80C0u && (w & 0x1Eu) != 0) {
        out[o++] = static_cast<char16_t>(((w & 0x1Fu) << 6) | ((w >> 8) & 0x3Fu));
        i += 2;
        return true;
    }
    const __m512i v = _mm512_loadu_si512(in + i);
    const uint64_t leads = _mm512_cmpgt_epi8_mask(v, _mm512_set1_epi8(-65));
    const uint64_t fours = _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xF0)));
    // The steps end at characters' ends, so a continuation byte here is ill-formed.
    if ((leads & 1) == 0) {
        return false;
    }
    if ((fours & 1) != 0) {
        return strictStep(in, length, i, out, o);
    }
    // leads has its lowest bit set, so the highest set bit is found.
    unsigned end = fours != 0 ? static_cast<unsigned>(__builtin_ctzll(fours))
                              : 63 - static_cast<unsigned>(__builtin_clzll(leads));
    unsigned chars =
        static_cast<unsigned>(__builtin_popcountll(leads & ((uint64_t{1} << end) - 1)));
    // One lead and 63 continuation bytes.
    if (chars == 0) {
        return false;
    }
    const __m512i iota = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
        40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
        17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i one = _mm512_set1_epi8(1);
    // Lane k: the position of the k-th lead and of the one after it (indices wrap at 64, which
    // only lanes past the characters taken reach).
    const __m512i at = _mm512_maskz_compress_epi8(leads, iota);
    const __m512i next = permute(_mm512_add_epi8(iota, one), at);
    const __m512i spans = _mm512_sub_epi8(next, at);
    const __m512i b0 = permute(at, v);
    const __m512i at1 = _mm512_add_epi8(at, one);
    const __m512i b1 = permute(at1, v);
    const __m512i b2 = permute(_mm512_add_epi8(at1, one), v);
    // Every byte between two leads is 10xxxxxx, so a character is well-formed when its length
    // is the one its lead promises, the lead is not C0, C1 or F0 and above, and the second byte
    // of E0 and ED lies in its narrower range (no overlong form, no surrogate).
    const auto is = [&](__m512i a, int value) __attribute__((target("avx512bw"))) {
        return _mm512_cmpeq_epi8_mask(a, _mm512_set1_epi8(static_cast<char>(value)));
    };
    const uint64_t ascii = _mm512_cmplt_epu8_mask(b0, _mm512_set1_epi8(static_cast<char>(0x80)));
    const uint64_t two = _mm512_cmpge_epu8_mask(b0, _mm512_set1_epi8(static_cast<char>(0xC2))) &
                         _mm512_cmple_epu8_mask(b0, _mm512_set1_epi8(static_cast<char>(0xDF)));
    const uint64_t three =
        is(_mm512_and_si512(b0, _mm512_set1_epi8(static_cast<char>(0xF0))), 0xE0);
    const uint64_t high1 = _mm512_cmpge_epu8_mask(b1, _mm512_set1_epi8(static_cast<char>(0xA0)));
    const uint64_t wellFormed =
        (ascii & is(spans, 1)) | (two & is(spans, 2)) |
        (three & is(spans, 3) & ~(is(b0, 0xE0) & ~high1) & ~(is(b0, 0xED) & high1));
    // The characters before an ill-formed one are decoded, and the next step refuses it.
    const uint64_t bad = ~wellFormed & ((uint64_t{1} << chars) - 1);
    if (bad != 0) {
        if ((bad & 1) != 0) {
            return false;
        }
        chars = static_cast<unsigned>(__builtin_ctzll(bad));
        alignas(64) uint8_t positions[64];
        _mm512_store_si512(positions, at);
        end = positions[chars];
    }
    // The low and high byte of each unit in byte lanes, from 0aaaaaaa, 110aaaaa 10bbbbbb or
    // 1110aaaa 10bbbbbb 10cccccc (bytes shifted in 16-bit lanes, what crosses a byte masked);
    // then interleaved into units.
    const __m512i x = _mm512_mask_blend_epi8(two, b1, b0); // the byte whose low two bits go up
    const __m512i y = _mm512_mask_blend_epi8(two, b2, b1); // the last byte
    const __m512i low = _mm512_mask_blend_epi8(
        ascii,
        _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(x, 6), bytes(0xC0)),
                        _mm512_and_si512(y, bytes(0x3F))),
        b0);
    const __m512i high = _mm512_mask_blend_epi8(
        three, _mm512_and_si512(_mm512_srli_epi16(b0, 2), bytes(0x07)),
        _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(b0, 4), bytes(0xF0)),
                        _mm512_and_si512(_mm512_srli_epi16(b1, 2), bytes(0x0F))));
    const __m512i highs = _mm512_maskz_mov_epi8(two | three, high);
    // Lanes 2k and 2k + 1 of the first half take low[k] and high[k] (64 + k), of the second
    // half low[32 + k] and high[32 + k].
    const __m512i firstHalf = _mm512_set_epi8(
        95, 31, 94, 30, 93, 29, 92, 28, 91, 27, 90, 26, 89, 25, 88, 24, 87, 23, 86, 22, 85, 21, 84,
        20, 83, 19, 82, 18, 81, 17, 80, 16, 79, 15, 78, 14, 77, 13, 76, 12, 75, 11, 74, 10, 73, 9,
        72, 8, 71, 7, 70, 6, 69, 5, 68, 4, 67, 3, 66, 2, 65, 1, 64, 0);
    _mm512_storeu_si512(out + o, _mm512_permutex2var_epi8(low, firstHalf, highs));
    if (chars > 32) {
        const __m512i secondHalf = _mm512_add_epi8(firstHalf, bytes(32));
        _mm512_storeu_si512(out + o + 32, _mm512_permutex2var_epi8(low, secondHalf, highs));
    }
    i += end;
    o += chars;
    // A four-byte character that ended the step is decoded at once, where the room allows (and
    // an ill-formed one that ended it is refused).
    if ((fours != 0 || bad != 0) && chars + 2 <= 64) {
        return strictStep(in, length, i, out, o);
    }
    return true;
}

// fillBlocks in blocks of 64 bytes with AVX-512 (VBMI and VBMI2), for the same units, the same
// answer and the same place where it stops: ASCII and Western text widened whole (a letter's second
// byte squeezed out), everything else through windowStepAvx512. Mixed text goes back and forth
// between the two from block to block, so the cheaper tests come first.
__attribute__((target("avx2,avx512bw,avx512vbmi,avx512vbmi2,popcnt"))) bool
fillBlocksAvx512(const BlockTables& tables, const unsigned char* in, size_t length,
                 size_t& position, char16_t* out, size_t& count, size_t limit) {
    size_t i = position;
    size_t o = count;
    bool ok = true;
    while (ok && length - i >= 64 && o + 64 <= limit) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 32));
        const uint64_t high = static_cast<uint32_t>(_mm256_movemask_epi8(a)) |
                              uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(b))} << 32;
        if (high == 0) {
            _mm512_storeu_si512(out + o, _mm512_cvtepu8_epi16(a));
            _mm512_storeu_si512(out + o + 32, _mm512_cvtepu8_epi16(b));
            i += 64;
            o += 64;
            continue;
        }
        // Western text: one two-byte letter among ASCII, its second byte squeezed out, the
        // letter's unit put in place of its lead.
        const unsigned k = static_cast<unsigned>(__builtin_ctzll(high));
        const unsigned lead = in[i + k];
        if (k < 63 && high == (uint64_t{3} << k) && lead >= 0xC2 && lead <= 0xDF &&
            (in[i + k + 1] & 0xC0) == 0x80) {
            const __m512i squeezed =
                _mm512_maskz_compress_epi8(~(uint64_t{2} << k), _mm512_loadu_si512(in + i));
            _mm512_storeu_si512(
                out + o, _mm512_cvtepu8_epi16(_mm512_maskz_extracti64x4_epi64(0xF, squeezed, 0)));
            _mm512_storeu_si512(out + o + 32, _mm512_cvtepu8_epi16(_mm512_maskz_extracti64x4_epi64(
                                                  0xF, squeezed, 1)));
            out[o + k] = static_cast<char16_t>(((lead & 0x1F) << 6) | (in[i + k + 1] & 0x3F));
            i += 64;
            o += 63;
            continue;
        }
        // Or the first 32 bytes, ASCII or ASCII with one letter, and the next 32 start a block
        // of their own (which keeps Western text with two letters close together off the step).
        if (static_cast<uint32_t>(high) == 0) {
            _mm512_storeu_si512(out + o, _mm512_cvtepu8_epi16(a));
            i += 32;
            o += 32;
            continue;
        }
        if (k < 31 && static_cast<uint32_t>(high) == (3u << k) && lead >= 0xC2 && lead <= 0xDF &&
            (in[i + k + 1] & 0xC0) == 0x80) {
            const __m256i rest =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + k + 2));
            _mm512_storeu_si512(out + o, _mm512_cvtepu8_epi16(a));
            _mm512_storeu_si512(out + o + k + 1, _mm512_cvtepu8_epi16(rest));
            out[o + k] = static_cast<char16_t>(((lead & 0x1F) << 6) | (in[i + k + 1] & 0x3F));
            i += 32;
            o += 31;
            continue;
        }
        ok = windowStepAvx512(in, length, i, out, o);
    }
    ok = ok && lastBlocks(tables, in, length, i, out, o, limit);
    position = i;
    count = o;
    return ok;
}

#endif

} // namespace

namespace {

// The most that the processor allows, found once; and the cap that tests set.
Utf8Decoder bestUtf8Decoder() {
#if MV_UTF8_BLOCKS
    static const Utf8Decoder best =
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
                __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt")
            ? Utf8Decoder::Avx512
        : __builtin_cpu_supports("avx2")  ? Utf8Decoder::Avx2
        : __builtin_cpu_supports("ssse3") ? Utf8Decoder::Ssse3
                                          : Utf8Decoder::Scalar;
    return best;
#else
    return Utf8Decoder::Scalar;
#endif
}

std::atomic<int> decoderCap{static_cast<int>(Utf8Decoder::Avx512)};

} // namespace

Utf8Decoder utf8DecoderInUse() {
    return static_cast<Utf8Decoder>(
        std::min(static_cast<int>(bestUtf8Decoder()), decoderCap.load(std::memory_order_relaxed)));
}

void capUtf8Decoder(Utf8Decoder most) {
    decoderCap.store(static_cast<int>(most), std::memory_order_relaxed);
}

std::u16string utf8ToText(const char* bytes, size_t length) {
    std::u16string text;
    decode<false>(bytes, length, text);
    return text;
}

bool utf8ToTextStrict(const char* bytes, size_t length, std::u16string& text) {
    text.clear();
    const unsigned slices = utf8SliceCount(length, SliceBytes);
    if (slices <= 1) {
        text.reserve(length);
        return appendUtf8Strict(bytes, length, text);
    }
    return appendUtf8StrictSliced(bytes, length, text, slices);
}

namespace {

// Decodes strictly from in[i] on into `out`, which has room for `limit` units, in the form the
// processor and the cap allow; stops at the end of the input, or where the room ends or is too
// small for the next step (then always at a character's end). False at an ill-formed character.
bool fillStrict(const unsigned char* in, size_t length, size_t& i, char16_t* out, size_t& o,
                size_t limit) {
#if MV_UTF8_BLOCKS
    const Utf8Decoder form = utf8DecoderInUse();
    if (form != Utf8Decoder::Scalar) {
        const BlockTables& blocks = blockTables();
        if (!(form == Utf8Decoder::Avx512 ? fillBlocksAvx512(blocks, in, length, i, out, o, limit)
              : form == Utf8Decoder::Avx2 ? fillBlocksAvx2(blocks, in, length, i, out, o, limit)
                                          : fillBlocks(blocks, in, length, i, out, o, limit))) {
            return false;
        }
    }
#endif
    return fillScalar(in, length, i, out, o, limit);
}

// Decodes strictly into chunks on the stack and hands each to `take(units, count)`, which may
// refuse it.
template <typename Take> bool decodeStrictChunks(const char* bytes, size_t length, Take&& take) {
    char16_t buffer[Chunk];
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length) {
        size_t o = 0;
        if (!fillStrict(in, length, i, buffer, o, Chunk) || !take(buffer, o)) {
            return false;
        }
    }
    return true;
}

// Decodes strictly straight into `out`, which has room for `room` units, and the last units
// (those the block steps have no room left for) through a chunk; false when the bytes are
// ill-formed or need more room. `written` is the units written.
bool decodeStrictInPlace(const char* bytes, size_t length, char16_t* out, size_t room,
                         size_t& written) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    size_t o = 0;
    bool ok = fillStrict(in, length, i, out, o, room) &&
              decodeStrictChunks(bytes + i, length - i, [&](const char16_t* chunk, size_t count) {
                  if (count > room - o) {
                      return false;
                  }
                  std::memcpy(out + o, chunk, count * sizeof(char16_t));
                  o += count;
                  return true;
              });
    written = o;
    return ok;
}

// Decodes the slices of `in` cut at `cuts` (slices + 1 offsets) into text[start ..), each on a
// thread of its own, into the place that the counts before it give; false when one of them is
// ill-formed. `units` holds each slice's count.
bool decodeSlicesInto(const char* in, const std::vector<size_t>& cuts,
                      const std::vector<size_t>& units, char16_t* out) {
    const auto slices = static_cast<unsigned>(units.size());
    std::vector<size_t> offsets(slices, 0);
    for (unsigned k = 1; k < slices; ++k) {
        offsets[k] = offsets[k - 1] + units[k - 1];
    }
    std::vector<char> good(slices, 0);
    mv::detail::runSlices(static_cast<int32_t>(slices), [&](int32_t slice) {
        const auto k = static_cast<size_t>(slice);
        good[k] =
            decodeUtf8StrictInto(in + cuts[k], cuts[k + 1] - cuts[k], out + offsets[k], units[k]);
    });
    return std::all_of(good.begin(), good.end(), [](char ok) { return ok != 0; });
}

} // namespace

// Ill-formed input gives some count, which the decoding then fails to match.
size_t utf16UnitsOfUtf8(const char* bytes, size_t length) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    size_t units = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // Bytes above BF as signed bytes start a character; F0 and above (signed -16 .. -1) start a
    // four-byte one. Both counts are summed in byte lanes, where a block adds up to 2 (a
    // four-byte lead is a start as well), so for at most 127 blocks at a time.
    const __m128i zero = _mm_setzero_si128();
    while (length - i >= 16) {
        const size_t blocks = std::min<size_t>((length - i) / 16, 127);
        __m128i sum = zero;
        for (size_t b = 0; b < blocks; ++b, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const __m128i starts = _mm_cmpgt_epi8(v, _mm_set1_epi8(-65));
            const __m128i fours =
                _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-17)), _mm_cmplt_epi8(v, zero));
            sum = _mm_sub_epi8(_mm_sub_epi8(sum, starts), fours);
        }
        const __m128i total = _mm_sad_epu8(sum, zero);
        units += static_cast<size_t>(_mm_cvtsi128_si32(total)) +
                 static_cast<size_t>(_mm_extract_epi16(total, 4));
    }
#endif
    for (; i < length; ++i) {
        units += (in[i] & 0xC0) != 0x80 ? 1 : 0;
        units += in[i] >= 0xF0 ? 1 : 0;
    }
    return units;
}

bool decodeUtf8StrictInto(const char* bytes, size_t length, char16_t* out, size_t units) {
    size_t written = 0;
    return decodeStrictInPlace(bytes, length, out, units, written) && written == units;
}

bool appendFilled(std::u16string& text, size_t units, const std::function<bool(char16_t*)>& fill) {
    const size_t start = text.size();
    if (text.capacity() < start + units) {
        text.reserve(std::max(start + units, text.capacity() + text.capacity() / 2));
    }
    bool ok = false;
#if defined(__cpp_lib_string_resize_and_overwrite)
    text.resize_and_overwrite(start + units, [&](char16_t* data, size_t) {
        ok = fill(data + start);
        return ok ? start + units : start;
    });
#else
    text.resize(start + units);
    ok = fill(text.data() + start);
    if (!ok) {
        text.resize(start);
    }
#endif
    return ok;
}

bool appendFilledPrefix(std::u16string& text, size_t room,
                        const std::function<bool(char16_t*, size_t&)>& fill) {
    const size_t start = text.size();
    bool ok = false;
    size_t used = 0;
#if defined(__cpp_lib_string_resize_and_overwrite)
    text.resize_and_overwrite(start + room, [&](char16_t* data, size_t) {
        ok = fill(data + start, used);
        return start + std::min(used, room);
    });
#else
    text.resize(start + room);
    ok = fill(text.data() + start, used);
    text.resize(start + std::min(used, room));
#endif
    return ok;
}

bool appendUtf8Strict(const char* bytes, size_t length, std::u16string& text) {
#if defined(__cpp_lib_string_resize_and_overwrite)
    // Straight into the text, which well-formed UTF-8 never makes longer than it has bytes; the
    // units after the decoded ones are given back, never having been touched.
    const size_t start = text.size();
    bool ok = false;
    text.resize_and_overwrite(start + length, [&](char16_t* data, size_t) {
        size_t written = 0;
        ok = decodeStrictInPlace(bytes, length, data + start, length, written);
        return start + (ok ? written : 0);
    });
    return ok;
#else
    return decodeStrictChunks(bytes, length, [&](const char16_t* chunk, size_t count) {
        text.append(chunk, count);
        return true;
    });
#endif
}

unsigned utf8SliceCount(size_t length, size_t perSlice) {
    if (mv::detail::usableCores() < 4) {
        return 1;
    }
    return static_cast<unsigned>(mv::detail::sliceCount(length, perSlice));
}

bool appendUtf8StrictSliced(const char* bytes, size_t length, std::u16string& text,
                            unsigned slices) {
    if (slices <= 1 || length < 16 * size_t{slices}) {
        return appendUtf8Strict(bytes, length, text);
    }
    // Text that is not UTF-8 (an ANSI file) mostly shows it at once, so a first stretch (a small
    // part of the first slice) is tried here before any thread is started for the count.
    const size_t probe =
        completeUtf8Prefix(bytes, std::min<size_t>(64 * 1024, length / (2 * size_t{slices})));
    if (!decodeStrictChunks(bytes, probe, [](const char16_t*, size_t) { return true; })) {
        return false;
    }
    // Each cut moves forward past at most three continuation bytes to the next lead byte; a
    // longer run is ill-formed anyway, and the slice that starts inside it says so.
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    std::vector<size_t> cuts(slices + 1, length);
    cuts[0] = 0;
    for (unsigned k = 1; k < slices; ++k) {
        size_t cut = std::max(cuts[k - 1], length / slices * k);
        for (int step = 0; step < 3 && cut < length && (in[cut] & 0xC0) == 0x80; ++step) {
            ++cut;
        }
        cuts[k] = cut;
    }
    std::vector<size_t> units(slices, 0);
    mv::detail::runSlices(static_cast<int32_t>(slices), [&](int32_t k) {
        const auto slice = static_cast<size_t>(k);
        units[slice] = utf16UnitsOfUtf8(bytes + cuts[slice], cuts[slice + 1] - cuts[slice]);
    });
    size_t total = 0;
    for (const size_t count : units) {
        total += count;
    }
    return appendFilled(text, total,
                        [&](char16_t* out) { return decodeSlicesInto(bytes, cuts, units, out); });
}

size_t completeUtf8Prefix(const char* bytes, size_t length) {
    // A character is at most four bytes, so only the last three can start one that is cut off.
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t back = 1; back <= 3 && back <= length; ++back) {
        const unsigned char c = in[length - back];
        if ((c & 0xC0) == 0x80) {
            continue; // a continuation byte: its lead is further back
        }
        const size_t needed = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return needed > back ? length - back : length;
    }
    return length;
}

namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Copies the ASCII units from text[i] on as bytes, sixteen at a time; returns where a unit
// from U+0080 on (or the last, shorter block) begins.
size_t copyAsciiRun(std::u16string_view text, size_t i, char* out, size_t& n) {
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    while (i + 16 <= text.size()) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 8));
        const __m128i wide = _mm_and_si128(_mm_or_si128(a, b), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, _mm_setzero_si128())) != 0xFFFF) {
            break;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_packus_epi16(a, b));
        n += 16;
        i += 16;
    }
#else
    (void)out;
    (void)n;
#endif
    return i;
}

// The exact UTF-8 length: a pair of surrogates is one character of four bytes, a lone one
// becomes U+FFFD of three.
size_t utf8Length(std::u16string_view text) {
    size_t length = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            length += 1;
        } else if (c < 0x800) {
            length += 2;
        } else if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            length += 4;
            ++i;
        } else {
            length += 3;
        }
    }
    return length;
}

// Writes the text's utf8Length bytes to `out`.
void encodeUtf8(std::u16string_view text, char* o) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        i = copyAsciiRun(text, i, o, n);
        if (i >= text.size()) {
            break;
        }
        uint32_t c = text[i];
        if (c < 0x80) {
            o[n++] = static_cast<char>(c);
            continue;
        }
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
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
            o[n++] = static_cast<char>(0xF0 | (c >> 18));
            o[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            o[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            o[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

// Texts from this many units on are encoded in slices on several threads.
constexpr size_t EncodeSliceUnits = size_t(1) << 20;

} // namespace

bool hasLoneSurrogate(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            ++i;
        } else if (text[i] >= 0xD800 && text[i] <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

std::string textToUtf8(std::u16string_view text) {
    // Cut into slices that never part a surrogate pair; each slice counts its bytes, then
    // writes them into its own place of the one result.
    const int32_t slices = mv::detail::sliceCount(text.size(), EncodeSliceUnits);
    std::vector<size_t> cuts(static_cast<size_t>(slices) + 1, text.size());
    cuts[0] = 0;
    for (size_t k = 1; k < static_cast<size_t>(slices); ++k) {
        size_t cut = std::max(cuts[k - 1], text.size() / static_cast<size_t>(slices) * k);
        if (cut > 0 && cut < text.size() && isLowSurrogate(text[cut]) &&
            isHighSurrogate(text[cut - 1])) {
            ++cut;
        }
        cuts[k] = cut;
    }
    const auto slice = [&](size_t k) { return text.substr(cuts[k], cuts[k + 1] - cuts[k]); };
    std::vector<size_t> offsets(static_cast<size_t>(slices) + 1, 0);
    mv::detail::runSlices(slices, [&](int32_t k) {
        offsets[static_cast<size_t>(k) + 1] = utf8Length(slice(static_cast<size_t>(k)));
    });
    for (size_t k = 1; k < offsets.size(); ++k) {
        offsets[k] += offsets[k - 1];
    }
    const size_t total = offsets.back();
    std::string out;
    const auto encodeAll = [&](char* data) {
        mv::detail::runSlices(slices, [&](int32_t k) {
            encodeUtf8(slice(static_cast<size_t>(k)), data + offsets[static_cast<size_t>(k)]);
        });
    };
#if defined(__cpp_lib_string_resize_and_overwrite)
    // The slices fault in the pages of the result themselves, rather than a zero fill here.
    out.resize_and_overwrite(total, [&](char* data, size_t) {
        encodeAll(data);
        return total;
    });
#else
    out.resize(total);
    encodeAll(out.data());
#endif
    return out;
}

} // namespace mv::platform::detail
