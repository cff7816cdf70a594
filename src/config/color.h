// Colour values as Windows keeps them (COLORREF) and the per-channel mix the viewer draws with.
#pragma once

#include <cstdint>

namespace mv {

// Blue * 65536 + green * 256 + red, the form the INI file stores as a decimal number.
using ColorRef = uint32_t;

constexpr ColorRef rgbColor(uint32_t red, uint32_t green, uint32_t blue) {
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

// Mixes `a` towards `b` by t/255 in each channel: a + (b - a) * t / 255, truncating toward
// zero. t outside 0..255 is pinned to the nearer end so a channel can never spill into the next.
constexpr ColorRef blendColor(ColorRef a, ColorRef b, int t) {
    const int weight = t < 0 ? 0 : (t > 255 ? 255 : t);
    ColorRef result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int from = static_cast<int>((a >> shift) & 0xFF);
        const int to = static_cast<int>((b >> shift) & 0xFF);
        const int mixed = from + (to - from) * weight / 255;
        result |= static_cast<ColorRef>(mixed) << shift;
    }
    return result;
}

} // namespace mv
