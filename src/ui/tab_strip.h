// The owner-drawn Data/Source tab strip and switching between the two tabs.
#pragma once

#include <windows.h>

namespace mv {

struct ViewerState;

constexpr int TAB_DATA = 0;
constexpr int TAB_SOURCE = 1;

// Creates the tab strip with its two items and the viewer's procedure for its painting and
// hover tracking; leaves it null on failure. The strip is hidden until the load completes, so
// it is made while the loader runs, not in ListLoadW.
void prepareTabStrip(ViewerState& state);
// Sizes the tab items to the fonts: at least 96 by 24 pixels (scaled), wider and higher when
// the bold label needs it. Called whenever the fonts are made.
void sizeTabStrip(ViewerState& state);
// The strip's height once loaded: its items and two pixels below them.
int tabStripHeight(const ViewerState& state);
// WM_DRAWITEM of the tab strip.
void drawTabItem(const ViewerState& state, const DRAWITEMSTRUCT& item);
// 0 Data, any other value Source; nothing before loading or when the tab is already current.
void switchTab(ViewerState& state, int index);

} // namespace mv
