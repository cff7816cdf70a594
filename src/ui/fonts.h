// The viewer's four fonts, the zoom steps and the outline row height that follows the font.
#pragma once

#include <cstdint>

namespace mv {

struct ViewerState;

constexpr int32_t MIN_FONT_SIZE = 10;
constexpr int32_t MAX_FONT_SIZE = 48;

// The face, size and weight settings into the record (weight 1..9 means 100..900).
void readFontSettings(ViewerState& state);
// (Re)creates the grid, bold, italic and source fonts at the viewer's DPI and hands them out.
void createFonts(ViewerState& state);
// The two halves of createFonts for a new viewer: in ListLoadW only the grid font, for the
// loading label; the other fonts, their measurements and the fonts of the other controls, all
// hidden until the load, while the loader runs.
void makeLabelFont(ViewerState& state);
void prepareFonts(ViewerState& state);
// After the face, size or DPI changed: the fonts made anew, the numeric alignment and the
// column widths measured afresh, laid out and repainted.
void remakeFontsAndColumns(ViewerState& state);
// Zoom: sizes outside 10..48 and the current size are ignored; writes `font-size`.
void setFontSize(ViewerState& state, int32_t points);
// Outline rows get room for tree lines and buttons through a 1-pixel-wide image list.
void updateRowHeight(ViewerState& state);

} // namespace mv
