// Finding the next of up to three given UTF-16 units in a range, 16 units at a time (SSE2): the
// source lexers and the line index jump from one interesting unit to the next.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MV_UNIT_SCAN_SSE2 1
#else
#define MV_UNIT_SCAN_SSE2 0
#endif

namespace mv::detail {

// The first index in [from, to) whose unit is a, b or c; `to` when none is. Pass the same unit
// twice to look for fewer. Units up to `readable` (at least `to`) may be loaded, so that the
// short stretches at the end of a line are still compared 16 at a time.
inline size_t findAnyOf3(const char16_t* units, size_t from, size_t to, char16_t a, char16_t b,
                         char16_t c, size_t readable = 0) {
    size_t i = from;
#if MV_UNIT_SCAN_SSE2
    const size_t loadable = readable > to ? readable : to;
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
    for (; i < to && i + 16 <= loadable; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
        const __m128i mx = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(x, va), _mm_cmpeq_epi16(x, vb)), _mm_cmpeq_epi16(x, vc));
        const __m128i my = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(y, va), _mm_cmpeq_epi16(y, vb)), _mm_cmpeq_epi16(y, vc));
        const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(mx, my)));
        if (mask != 0) {
            const size_t found = i + static_cast<size_t>(__builtin_ctz(mask));
            return found < to ? found : to;
        }
    }
#else
    (void)readable;
#endif
    for (; i < to; ++i) {
        const char16_t unit = units[i];
        if (unit == a || unit == b || unit == c) {
            return i;
        }
    }
    return to;
}

inline size_t findUnit(const char16_t* units, size_t from, size_t to, char16_t a,
                       size_t readable = 0) {
    return findAnyOf3(units, from, to, a, a, a, readable);
}

} // namespace mv::detail
