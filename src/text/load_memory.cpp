// The memory check before a parse: the allowance from the limit and physical memory, and one
// pass that counts the units that open nodes, eight units a step.
#include "text/load_memory.h"

#include "platform/platform.h"
#include "text/file_io.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace mv {

// Every occurrence counts, with no regard to quoting or context. Units past the fourth are
// ignored, and `counts` needs room for one total per unit used. Without SSE2 the scalar loop at
// the end does all the work.
void detail::countUnits(std::u16string_view text, std::u16string_view units, uint64_t* counts) {
    constexpr size_t MaxUnits = 4;
    const size_t k = std::min(units.size(), MaxUnits);
    std::fill(counts, counts + k, uint64_t{0});
    const char16_t* s = text.data();
    const size_t n = text.size();
    size_t i = 0;
#ifdef __SSE2__
    __m128i wanted[MaxUnits];
    for (size_t u = 0; u < k; ++u) {
        wanted[u] = _mm_set1_epi16(static_cast<short>(units[u]));
    }
    const __m128i ones = _mm_set1_epi16(1);
    const auto sum = [&](__m128i lanes16) {
        // Eight 16-bit counts to four 32-bit sums, then one.
        alignas(16) int32_t lanes[4];
        // The multiply-add reads lanes as signed, so a lane must not pass 32767; that is what
        // bounds a block at 262136 units.
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_madd_epi16(lanes16, ones));
        return static_cast<uint64_t>(lanes[0]) + static_cast<uint64_t>(lanes[1]) +
               static_cast<uint64_t>(lanes[2]) + static_cast<uint64_t>(lanes[3]);
    };
    while (i + 8 <= n) {
        // A 16-bit lane counts at most one match a step: flush before it could overflow.
        const size_t end = std::min(n - (n - i) % 8, i + size_t{8} * 32767);
        __m128i found[MaxUnits];
        for (size_t u = 0; u < k; ++u) {
            found[u] = _mm_setzero_si128();
        }
        for (; i < end; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            for (size_t u = 0; u < k; ++u) {
                // A matching lane compares as all ones, which is -1, so subtracting it adds one.
                found[u] = _mm_sub_epi16(found[u], _mm_cmpeq_epi16(v, wanted[u]));
            }
        }
        for (size_t u = 0; u < k; ++u) {
            counts[u] += sum(found[u]);
        }
    }
#endif
    // Takes the tail of fewer than eight units, which a full vector load would read past.
    for (; i < n; ++i) {
        for (size_t u = 0; u < k; ++u) {
            counts[u] += s[i] == units[u];
        }
    }
}

bool structureFits(std::u16string_view text, int64_t limit, std::initializer_list<NodeCost> costs,
                   std::u16string& error) {
    // Zero stands for no bound known yet.
    uint64_t allowed = limit >= 1 ? 8 * static_cast<uint64_t>(limit) : 0;
    uint64_t memory = 0;
    if (platform::physicalMemory(memory)) {
        allowed = allowed == 0 ? memory : std::min(allowed, memory);
    }
    const uint64_t units = text.size();
    const uint64_t textBytes = units * sizeof(char16_t);
    uint64_t dearest = 0;
    std::u16string which;
    for (const NodeCost& cost : costs) {
        dearest = std::max<uint64_t>(dearest, cost.bytes);
        which += cost.unit;
    }
    // The worst case spares the counting pass: 1000 units at a dearest cost of 40 need at most
    // 2000 + 40000 = 42000 bytes. With neither limit nor memory size known, the text is accepted.
    if (allowed == 0 || textBytes + units * dearest <= allowed) {
        return true;
    }
    uint64_t counts[4] = {};
    detail::countUnits(text, which, counts);
    uint64_t needed = textBytes;
    size_t u = 0;
    // Totals come back in the order `which` was built, so this walk must match it; `counts` has
    // room for four costs.
    for (const NodeCost& cost : costs) {
        needed += counts[u++] * cost.bytes;
    }
    if (needed <= allowed) {
        return true;
    }
    error = u"The file could not be loaded because its structure would need more memory than "
            u"the size limit allows.\r\nExpected memory use: " +
            formatByteSize(static_cast<int64_t>(needed)) + u"\r\nMemory allowed: " +
            formatByteSize(static_cast<int64_t>(allowed)) +
            u"\r\n\r\nRaise max-file-size in mirovel.ini to open it (a file of many tiny "
            u"elements or values may use up to 8x the limit).";
    return false;
}

} // namespace mv
