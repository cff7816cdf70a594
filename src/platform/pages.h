// Faulting in storage ahead of the code that fills it.
#pragma once

#include "platform/slices.h"

#include <cstddef>

namespace mv::detail {

// Writes a byte in every page of bytes [from, to) of `storage`, which is reserved but holds
// nothing yet (its bytes mean nothing until they are filled), so that the system's page faults
// are taken by the calling thread now. The system takes a thread's faults one at a time, so a
// large table is faulted in faster by several threads than by the one that fills it.
inline void touchPages(void* storage, size_t from, size_t to) {
    constexpr size_t PageBytes = 4096;
    auto* bytes = static_cast<unsigned char*>(storage);
    for (size_t at = from; at < to; at += PageBytes) {
        bytes[at] = 0;
    }
}

// touchPages over bytes [0, bytes) of `storage` on the machine's cores, in slices of at least
// `sliceBytes`; storage too small for two slices is left to the code that fills it.
inline void touchPagesInSlices(void* storage, size_t bytes, size_t sliceBytes) {
    const int32_t slices = sliceCount(bytes, sliceBytes);
    if (slices < 2) {
        return;
    }
    runSlices(slices, [&](int32_t slice) {
        const size_t share = bytes / static_cast<size_t>(slices);
        const size_t from = share * static_cast<size_t>(slice);
        touchPages(storage, from, slice + 1 == slices ? bytes : from + share);
    });
}

} // namespace mv::detail
