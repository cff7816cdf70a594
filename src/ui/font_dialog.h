// The "Font..." and "Source font..." dialogs and what their choice changes.
#pragma once

#include <cstdint>
#include <string>

namespace mv {

struct ViewerState;

// What a font dialog answered with OK.
struct ChosenFont {
    std::u16string face;
    int32_t weight = 0;          // as the dialog gives it, 0 or 1..1000
    int32_t pointSizeTenths = 0; // the dialog's point size in tenths
};

// The font dialog (ChooseFontW) for the grid font, or with `source` for the source font;
// cancelling changes nothing.
void chooseFont(ViewerState& state, bool source);
// The dialog's choice: the size clamped to 10..48, the settings written back (`font`,
// `font-weight` and `font-size`, or `source-font` and `font-size`), the fonts made anew and
// applied.
void applyChosenFont(ViewerState& state, bool source, const ChosenFont& chosen);

} // namespace mv
