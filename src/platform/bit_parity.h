// The running parity of a word's bits, which the vector scanners use to tell the units inside
// quotes from those outside a block at a time.
#pragma once

#include <cstdint>

namespace mv::detail {

// Bit i = the parity of the set bits 0..i: set from an odd-numbered quote on (its opening
// quote included), clear from the even-numbered one that closes it.
inline uint64_t prefixParity(uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

} // namespace mv::detail
