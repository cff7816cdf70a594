// Block classification of UTF-16 text for the CSV scans: bit masks of quotes, delimiters and
// line breaks over 64 code units at a time (SSE2), with the quote parity that tells quoted runs.
#pragma once

#include "platform/bit_parity.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MV_CSV_SSE2 1
#else
#define MV_CSV_SSE2 0
#endif

namespace mv::detail {

constexpr size_t CsvBlockUnits = 64;

struct CsvBlockMasks {
    uint64_t quote = 0;
    uint64_t delimiter = 0;
    uint64_t lineBreak = 0; // CR or LF
};

// Without -mpopcnt the builtin becomes a library call; this stays inline on every target.
inline uint32_t bitCount(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<uint32_t>((x * 0x0101010101010101ull) >> 56);
}

inline int lowestBit(uint64_t x) {
    return __builtin_ctzll(x);
}

inline uint64_t lowBits(size_t count) {
    return count >= 64 ? ~uint64_t{0} : ((uint64_t{1} << count) - 1);
}

// The parity of the bytes equal to `byte` among `length` bytes: each lane of the accumulator
// keeps the parity of its own matches, and the lanes' parities add up.
inline bool byteParity(const char* bytes, size_t length, char byte) {
    size_t i = 0;
    uint32_t odd = 0;
#if MV_CSV_SSE2
    const __m128i wanted = _mm_set1_epi8(byte);
    __m128i lanes = _mm_setzero_si128();
    for (; i + 16 <= length; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        lanes = _mm_xor_si128(lanes, _mm_cmpeq_epi8(chunk, wanted));
    }
    odd = bitCount(static_cast<uint32_t>(_mm_movemask_epi8(lanes)));
#endif
    for (; i < length; ++i) {
        odd += bytes[i] == byte ? 1 : 0;
    }
    return (odd & 1) != 0;
}

class CsvClassifier {
public:
    CsvClassifier(char16_t delimiter, char16_t quote)
        : delimiterChar_(delimiter), quoteChar_(quote) {
#if MV_CSV_SSE2
        quote_ = _mm_set1_epi16(static_cast<short>(quote));
        delimiter_ = _mm_set1_epi16(static_cast<short>(delimiter));
        cr_ = _mm_set1_epi16(u'\r');
        lf_ = _mm_set1_epi16(u'\n');
#endif
    }

    // The masks of the `valid` units at `units` (at most 64); bits beyond them are clear. The
    // loads never read past `valid` units.
    template <bool WithLineBreaks>
    CsvBlockMasks classify(const char16_t* units, size_t valid) const {
        if (valid < CsvBlockUnits) {
            char16_t padded[CsvBlockUnits] = {};
            for (size_t i = 0; i < valid; ++i) {
                padded[i] = units[i];
            }
            CsvBlockMasks masks = classifyFull<WithLineBreaks>(padded);
            const uint64_t keep = lowBits(valid);
            masks.quote &= keep;
            masks.delimiter &= keep;
            masks.lineBreak &= keep;
            return masks;
        }
        return classifyFull<WithLineBreaks>(units);
    }

private:
    template <bool WithLineBreaks> CsvBlockMasks classifyFull(const char16_t* units) const {
        CsvBlockMasks masks;
#if MV_CSV_SSE2
        for (int half = 0; half < 4; ++half) {
            const __m128i* p = reinterpret_cast<const __m128i*>(units + 16 * half);
            const __m128i a = _mm_loadu_si128(p);
            const __m128i b = _mm_loadu_si128(p + 1);
            const int shift = 16 * half;
            masks.quote |= pack(_mm_cmpeq_epi16(a, quote_), _mm_cmpeq_epi16(b, quote_)) << shift;
            masks.delimiter |= pack(_mm_cmpeq_epi16(a, delimiter_), _mm_cmpeq_epi16(b, delimiter_))
                               << shift;
            if (WithLineBreaks) {
                masks.lineBreak |=
                    pack(_mm_or_si128(_mm_cmpeq_epi16(a, cr_), _mm_cmpeq_epi16(a, lf_)),
                         _mm_or_si128(_mm_cmpeq_epi16(b, cr_), _mm_cmpeq_epi16(b, lf_)))
                    << shift;
            }
        }
#else
        for (size_t i = 0; i < CsvBlockUnits; ++i) {
            const uint64_t bit = uint64_t{1} << i;
            masks.quote |= units[i] == quoteChar_ ? bit : 0;
            masks.delimiter |= units[i] == delimiterChar_ ? bit : 0;
            if (WithLineBreaks) {
                masks.lineBreak |= units[i] == u'\r' || units[i] == u'\n' ? bit : 0;
            }
        }
#endif
        return masks;
    }

#if MV_CSV_SSE2
    static uint64_t pack(__m128i low, __m128i high) {
        return static_cast<uint64_t>(
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high))));
    }
    __m128i quote_;
    __m128i delimiter_;
    __m128i cr_;
    __m128i lf_;
#endif
    [[maybe_unused]] char16_t delimiterChar_;
    [[maybe_unused]] char16_t quoteChar_;
};

} // namespace mv::detail
