// Faulting in storage ahead of the code that fills it.
#pragma once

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

} // namespace mv::detail
