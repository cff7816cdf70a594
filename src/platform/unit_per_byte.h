// Decoding with a single-byte code page, where every byte gives one unit at its own position.
#pragma once

#include "platform/slices.h"
#include "platform/utf8_codec.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace mv::platform::detail {

// Input of at least this many bytes per slice is decoded on several threads.
constexpr size_t UnitPerByteSlice = size_t(2) << 20;

// The text of `length` bytes that give one unit each, made in slices on the machine's cores:
// `convert(bytes, count, out)` writes the `count` units of a piece at `out` and says whether it
// could. The empty text when a piece could not (the caller then converts in one piece).
template <typename Convert>
std::u16string unitPerByteText(const char* bytes, size_t length, const Convert& convert) {
    std::u16string text;
    const int32_t slices = mv::detail::sliceCount(length, UnitPerByteSlice);
    std::atomic<bool> failed{false};
    appendFilled(text, length, [&](char16_t* out) {
        mv::detail::runSlices(slices, [&](int32_t slice) {
            const size_t share = length / static_cast<size_t>(slices);
            const size_t from = share * static_cast<size_t>(slice);
            const size_t count = slice + 1 == slices ? length - from : share;
            if (!convert(bytes + from, count, out + from)) {
                failed = true;
            }
        });
        return !failed;
    });
    return text;
}

} // namespace mv::platform::detail
