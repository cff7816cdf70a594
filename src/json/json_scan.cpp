// The structural index of a JSON text: plain code, SSE2, AVX2 and AVX-512 (with and without
// VBMI2), chosen at run time.
#include "json/json_scan.h"

#include "platform/bit_parity.h"

#include <initializer_list>

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define MV_JSON_INDEX_VECTORS 1
#include <immintrin.h>
#else
#define MV_JSON_INDEX_VECTORS 0
#endif

namespace mv::detail {

namespace {

// One bit per unit of a block of 64.
struct BlockMasks {
    uint64_t quote = 0;
    uint64_t backslash = 0;
    uint64_t op = 0; // brackets, commas and colons
    uint64_t blank = 0;
};

// The units at `at`, of which those at or past `length` count as blanks.
BlockMasks masksScalar(const char16_t* text, size_t at, size_t length) {
    BlockMasks m;
    for (size_t i = 0; i < 64; ++i) {
        if (at + i >= length) {
            m.blank |= ~uint64_t(0) << i;
            break;
        }
        const char16_t c = text[at + i];
        const uint64_t bit = uint64_t(1) << i;
        if (c == u'"')
            m.quote |= bit;
        else if (c == u'\\')
            m.backslash |= bit;
        else if (c == u'[' || c == u']' || c == u'{' || c == u'}' || c == u',' || c == u':')
            m.op |= bit;
        else if (c == u' ' || c == u'\n' || c == u'\r' || c == u'\t')
            m.blank |= bit;
    }
    return m;
}

// Writes first + i for each set bit i of `marks`, in order; returns their count.
struct FlattenBits {
    __attribute__((always_inline)) size_t operator()(uint64_t marks, uint32_t first,
                                                     uint32_t* out) const {
        size_t n = 0;
        while (marks != 0) {
            out[n++] = first + unsigned(__builtin_ctzll(marks));
            marks &= marks - 1;
        }
        return n;
    }
};

// The offsets of one block from its masks, in the order of the text.
template <typename Flatten>
__attribute__((always_inline)) inline size_t
indexBlock(const char16_t* text, size_t length, size_t first, const BlockMasks& m,
           JsonIndexState& state, uint32_t* out, const Flatten& flatten) {
    // Backslashes are rare: each one that is not escaped itself escapes the unit after it, and
    // a \u needs four hexadecimal digits, as the parser asks.
    uint64_t escaped = state.escaped;
    uint64_t escapes = m.backslash & ~escaped;
    uint64_t carried = 0;
    while (escapes != 0) {
        const auto i = unsigned(__builtin_ctzll(escapes));
        const size_t at = first + i;
        if (at + 1 >= length)
            state.refused = true;
        else if (text[at + 1] == u'u' &&
                 (at + 5 >= length || !isHexUnit(text[at + 2]) || !isHexUnit(text[at + 3]) ||
                  !isHexUnit(text[at + 4]) || !isHexUnit(text[at + 5])))
            state.refused = true;
        if (i == 63) {
            carried = 1;
            break;
        }
        escaped |= uint64_t(2) << i;
        escapes &= ~(uint64_t(3) << i);
    }
    state.escaped = carried;
    const uint64_t quotes = m.quote & ~escaped;
    const uint64_t inside = prefixParity(quotes) ^ state.inString;
    state.inString = uint64_t(int64_t(inside) >> 63);
    const uint64_t outside = ~inside & ~quotes;
    const uint64_t other = outside & ~m.op & ~m.blank;
    const uint64_t runStarts = other & ~(other << 1 | state.inRun);
    state.inRun = other >> 63;
    return flatten((m.op & outside) | quotes | runStarts, uint32_t(first), out);
}

// Each kernel classifies the blocks that lie wholly inside the text; the last one, cut by the
// end, goes through the plain code.
template <typename Masks, typename Flatten = FlattenBits>
__attribute__((always_inline)) inline size_t
fillWith(const Masks& masks, const char16_t* text, size_t length, size_t first, size_t blocks,
         JsonIndexState& state, uint32_t* out, const Flatten& flatten = Flatten()) {
    // A copy, so that the state stays in registers across the blocks.
    JsonIndexState local = state;
    size_t n = 0;
    for (size_t k = 0; k < blocks; ++k) {
        const size_t at = first + 64 * k;
        if (at >= length)
            break;
        const BlockMasks m = at + 64 <= length ? masks(text + at) : masksScalar(text, at, length);
        n += indexBlock(text, length, at, m, local, out + n, flatten);
    }
    state = local;
    return n;
}

size_t fillScalar(const char16_t* text, size_t length, size_t first, size_t blocks,
                  JsonIndexState& state, uint32_t* out) {
    return fillWith([](const char16_t* p) { return masksScalar(p, 0, 64); }, text, length, first,
                    blocks, state, out);
}

#if MV_JSON_INDEX_VECTORS

// The vector kernels first narrow the units to bytes with unsigned saturation: every unit the
// index looks for is below 0x80, and a unit above 0xFF (or, read as signed, above 0x7FFF)
// becomes 0xFF (or 0), neither of which it looks for. Then one compare takes twice the units.

size_t fillSse2(const char16_t* text, size_t length, size_t first, size_t blocks,
                JsonIndexState& state, uint32_t* out) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i colon = _mm_set1_epi8(':');
    // '[' and '{', ']' and '}' differ only in bit 0x20.
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i tab = _mm_set1_epi8('\t');
    const auto masks = [=](const char16_t* p) {
        BlockMasks m;
        for (int g = 0; g < 4; ++g) {
            const __m128i v =
                _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g + 8)));
            const auto bits = [](__m128i hit) {
                return uint64_t(uint16_t(_mm_movemask_epi8(hit)));
            };
            const int shift = 16 * g;
            const __m128i folded = _mm_or_si128(v, caseBit);
            m.quote |= bits(_mm_cmpeq_epi8(v, quote)) << shift;
            m.backslash |= bits(_mm_cmpeq_epi8(v, backslash)) << shift;
            m.op |= bits(_mm_or_si128(
                        _mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, colon)),
                        _mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close))))
                    << shift;
            m.blank |= bits(_mm_or_si128(
                           _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, lineFeed)),
                           _mm_or_si128(_mm_cmpeq_epi8(v, carriageReturn), _mm_cmpeq_epi8(v, tab))))
                       << shift;
        }
        return m;
    };
    return fillWith(masks, text, length, first, blocks, state, out);
}

// The classes of a byte from two table lookups, by its low and by its high half, whose bits
// meet only for the bytes of the class: 1 ',', 2 ':', 4 a bracket, 8 ' ', 16 '\t' '\n' '\r'.
// (A byte of 0x80 or more finds 0 in the table of high halves.)
constexpr char lowClasses[16] = {8, 0, 0, 0, 0, 0, 0, 0, 0, 16, 2 | 16, 4, 1, 4 | 16, 0, 0};
constexpr char highClasses[16] = {16, 0, 1 | 8, 2, 0, 4, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr char opClasses = 1 | 2 | 4;
constexpr char blankClasses = 8 | 16;

__attribute__((target("avx2,bmi,popcnt"))) size_t fillAvx2(const char16_t* text, size_t length,
                                                           size_t first, size_t blocks,
                                                           JsonIndexState& state, uint32_t* out) {
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i colon = _mm256_set1_epi8(':');
    const __m256i caseBit = _mm256_set1_epi8(0x20);
    const __m256i open = _mm256_set1_epi8('{');
    const __m256i close = _mm256_set1_epi8('}');
    const __m256i space = _mm256_set1_epi8(' ');
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    const __m256i carriageReturn = _mm256_set1_epi8('\r');
    const __m256i tab = _mm256_set1_epi8('\t');
    const auto masks = [=](const char16_t* p) __attribute__((target("avx2"))) {
        BlockMasks m;
        for (int g = 0; g < 2; ++g) {
            // The pack works within 128-bit lanes; the permute puts the units back in order.
            const __m256i v = _mm256_permute4x64_epi64(
                _mm256_packus_epi16(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * g)),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * g + 16))),
                0xD8);
            const auto bits = [](__m256i hit) __attribute__((target("avx2"))) {
                return uint64_t(uint32_t(_mm256_movemask_epi8(hit)));
            };
            const int shift = 32 * g;
            const __m256i folded = _mm256_or_si256(v, caseBit);
            m.quote |= bits(_mm256_cmpeq_epi8(v, quote)) << shift;
            m.backslash |= bits(_mm256_cmpeq_epi8(v, backslash)) << shift;
            m.op |= bits(_mm256_or_si256(
                        _mm256_or_si256(_mm256_cmpeq_epi8(v, comma), _mm256_cmpeq_epi8(v, colon)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(folded, open),
                                        _mm256_cmpeq_epi8(folded, close))))
                    << shift;
            m.blank |= bits(_mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, space),
                                                            _mm256_cmpeq_epi8(v, lineFeed)),
                                            _mm256_or_si256(_mm256_cmpeq_epi8(v, carriageReturn),
                                                            _mm256_cmpeq_epi8(v, tab))))
                       << shift;
        }
        return m;
    };
    return fillWith(masks, text, length, first, blocks, state, out);
}

// The masks of a block of 64 units in AVX-512BW: the bytes classified with two nibble table
// lookups.
struct Avx512Masks {
    __m512i quote, backslash, nibble, ops, blanks, low, high;

    __attribute__((target("avx512bw"))) Avx512Masks()
        : quote(_mm512_set1_epi8('"')), backslash(_mm512_set1_epi8('\\')),
          nibble(_mm512_set1_epi8(0x0F)), ops(_mm512_set1_epi8(opClasses)),
          blanks(_mm512_set1_epi8(blankClasses)),
          // The zero-masked forms of these: GCC's plain ones start from an undefined value it
          // then warns of.
          low(_mm512_maskz_broadcast_i32x4(
              0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lowClasses)))),
          high(_mm512_maskz_broadcast_i32x4(
              0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(highClasses)))) {}

    __attribute__((target("avx512bw"))) BlockMasks operator()(const char16_t* p) const {
        const __m512i v = _mm512_maskz_inserti64x4(
            0xFF,
            _mm512_castsi256_si512(
                _mm512_maskz_cvtusepi16_epi8(~__mmask32(0), _mm512_loadu_si512(p))),
            _mm512_maskz_cvtusepi16_epi8(~__mmask32(0), _mm512_loadu_si512(p + 32)), 1);
        const __m512i classes = _mm512_and_si512(
            _mm512_shuffle_epi8(low, v),
            _mm512_shuffle_epi8(high, _mm512_and_si512(_mm512_srli_epi16(v, 4), nibble)));
        BlockMasks m;
        m.quote = _mm512_cmpeq_epi8_mask(v, quote);
        m.backslash = _mm512_cmpeq_epi8_mask(v, backslash);
        m.op = _mm512_test_epi8_mask(classes, ops);
        m.blank = _mm512_test_epi8_mask(classes, blanks);
        return m;
    }
};

__attribute__((target("avx512bw,bmi,popcnt"))) size_t
fillAvx512(const char16_t* text, size_t length, size_t first, size_t blocks, JsonIndexState& state,
           uint32_t* out) {
    const Avx512Masks masks;
    // The offsets of a block are compressed from vectors of sixteen, without a branch per offset;
    // each store writes all sixteen places, those past the count to be overwritten.
    const __m512i steps = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const auto flatten = [=](uint64_t marks, uint32_t base, uint32_t * o)
        __attribute__((target("avx512bw,popcnt"))) {
        uint32_t* const start = o;
        for (int q = 0; q < 4; ++q) {
            const auto part = __mmask16(marks >> (16 * q));
            const __m512i offsets =
                _mm512_add_epi32(steps, _mm512_set1_epi32(int(base + 16 * unsigned(q))));
            _mm512_storeu_si512(o, _mm512_maskz_compress_epi32(part, offsets));
            o += __builtin_popcount(part);
        }
        return size_t(o - start);
    };
    return fillWith(masks, text, length, first, blocks, state, out, flatten);
}

// The same masks, with the offsets of a block compressed as bytes in one step (VBMI2) and then
// widened sixteen at a time: a block seldom has more than sixteen offsets, so most take one
// compress and one store, where four of each are a third of the kernel's time.
__attribute__((target("avx512bw,avx512vbmi2,bmi,popcnt"))) size_t
fillAvx512Vbmi2(const char16_t* text, size_t length, size_t first, size_t blocks,
                JsonIndexState& state, uint32_t* out) {
    const Avx512Masks masks;
    const __m512i steps = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
        40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
        17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    // Each store writes sixteen places, so at most fifteen past the count, to be overwritten. (The
    // zero-masked forms again, for the same warning.)
    const auto flatten = [=](uint64_t marks, uint32_t base, uint32_t * o)
        __attribute__((target("avx512bw,avx512vbmi2,popcnt"))) {
        const __m512i packed = _mm512_maskz_compress_epi8(marks, steps);
        const auto count = size_t(__builtin_popcountll(marks));
        const __m512i start = _mm512_set1_epi32(int(base));
        const auto widen = [&](uint32_t * to, __m128i sixteen) __attribute__((target("avx512bw"))) {
            _mm512_storeu_si512(
                to, _mm512_add_epi32(start, _mm512_maskz_cvtepu8_epi32(0xFFFF, sixteen)));
        };
        widen(o, _mm512_maskz_extracti32x4_epi32(0xF, packed, 0));
        if (count > 16) {
            widen(o + 16, _mm512_maskz_extracti32x4_epi32(0xF, packed, 1));
            if (count > 32) {
                widen(o + 32, _mm512_maskz_extracti32x4_epi32(0xF, packed, 2));
                if (count > 48)
                    widen(o + 48, _mm512_maskz_extracti32x4_epi32(0xF, packed, 3));
            }
        }
        return count;
    };
    return fillWith(masks, text, length, first, blocks, state, out, flatten);
}

#endif

} // namespace

JsonIndexFill jsonIndexFill(JsonIndexKernel kernel) {
    switch (kernel) {
    case JsonIndexKernel::Scalar:
        return fillScalar;
#if MV_JSON_INDEX_VECTORS
    case JsonIndexKernel::Sse2:
        return fillSse2;
    case JsonIndexKernel::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                       __builtin_cpu_supports("popcnt")
                   ? fillAvx2
                   : nullptr;
    case JsonIndexKernel::Avx512:
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi") &&
                       __builtin_cpu_supports("popcnt")
                   ? fillAvx512
                   : nullptr;
    case JsonIndexKernel::Avx512Vbmi2:
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2") &&
                       __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt")
                   ? fillAvx512Vbmi2
                   : nullptr;
#endif
    default:
        return nullptr;
    }
}

JsonIndexFill bestJsonIndexFill() {
    static const JsonIndexFill best = [] {
        for (const JsonIndexKernel kernel : {JsonIndexKernel::Avx512Vbmi2, JsonIndexKernel::Avx512,
                                             JsonIndexKernel::Avx2, JsonIndexKernel::Sse2})
            if (const JsonIndexFill fill = jsonIndexFill(kernel))
                return fill;
        return jsonIndexFill(JsonIndexKernel::Scalar);
    }();
    return best;
}

} // namespace mv::detail
