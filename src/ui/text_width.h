// Text widths in one font from a table of character advances read once per font.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace mv {

// Measuring every sampled cell with GetTextExtentPoint32W costs a round trip through the
// system per cell (several microseconds under Wine), which made wide files slow to open. The
// advances of the common characters are read once when the font is made; a text made only of
// them is measured by adding them up, which is what GetTextExtentPoint32W does for it (it
// applies no kerning). Any other text is measured by the system.
class TextWidths {
public:
    // Reads the advances in the font selected into `dc`; an empty table when that fails.
    void measure(HDC dc);
    void clear() { advances_.clear(); }
    // The width of `text` in the font selected into `dc`, the font the table was read from.
    int width(HDC dc, std::u16string_view text) const;

private:
    std::vector<int32_t> advances_; // for the units First .. First + size - 1
};

// The system's width of `text` in the font selected into `dc`; 0 for empty text.
int systemTextWidth(HDC dc, std::u16string_view text);

} // namespace mv
