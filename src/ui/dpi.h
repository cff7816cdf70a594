// Pixel sizes of the user interface: constants are given at 96 DPI and scaled by the window's DPI.
#pragma once

#include <windows.h>

#include <cstdint>

namespace mv {

constexpr uint32_t BaseDpi = 96;

// A 96-DPI pixel size at `dpi`.
inline int scalePx(int value, uint32_t dpi) {
    return MulDiv(value, static_cast<int>(dpi), static_cast<int>(BaseDpi));
}

// The character height (negative, as CreateFontW takes it) of a font of `points` at `dpi`.
inline int fontHeightPx(int points, uint32_t dpi) {
    return -MulDiv(points, static_cast<int>(dpi), 72);
}

// The window's DPI, 96 when the system does not say.
uint32_t windowDpi(HWND window);

} // namespace mv
