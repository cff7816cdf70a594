// The structural index of a JSON text: where its tokens start, found a block of units at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mv::detail {

// A hexadecimal digit, as the four of a \u escape must be (for the index and the parse alike).
inline bool isHexUnit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// What one window of the index hands to the next.
struct JsonIndexState {
    uint64_t inString = 0; // all ones when the window before ended inside a string
    uint64_t escaped = 0;  // bit 0: the first unit is escaped by a backslash before it
    uint64_t inRun = 0;    // bit 0: the unit before is part of a bare token (a number, a literal)
    bool refused = false;  // a \u without its four hexadecimal digits, inside a string or not
};

// Appends to `out` the offsets, in order, of the units of text[first, first + 64 * blocks) (cut at
// `length`; `first` is a multiple of 64) that start or end something: every unescaped quote,
// every bracket, comma and colon outside strings, and the first unit of every run of other
// units outside strings (a number, a literal, or anything else, such as a comment's slash).
// What lies between two offsets outside a string is blanks, or the rest of such a run. Returns
// the count appended; `out` must have room for one offset per unit and 16 more. Sets
// `state.refused` for a \u not followed by four hexadecimal digits, which the parse that follows
// the index does not look for.
using JsonIndexFill = size_t (*)(const char16_t* text, size_t length, size_t first, size_t blocks,
                                 JsonIndexState& state, uint32_t* out);

// How the blocks are classified: plain code, or the vector units the processor has (chosen at
// run time, so that the build itself assumes SSE2 and nothing more).
enum class JsonIndexKernel : uint8_t {
    Scalar = 0,
    Sse2 = 1,
    Avx2 = 2,
    Avx512 = 3,      // AVX-512BW
    Avx512Vbmi2 = 4, // AVX-512BW with VBMI2's byte compress
};

// The fill of that kernel; null when the processor does not run it.
JsonIndexFill jsonIndexFill(JsonIndexKernel kernel);
// The fastest fill this processor runs.
JsonIndexFill bestJsonIndexFill();

} // namespace mv::detail
