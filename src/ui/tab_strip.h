// The owner-drawn Data/Source tab strip and switching between the two tabs.
#pragma once

#include <windows.h>

namespace mv {

struct ViewerState;

constexpr int TAB_DATA = 0;
constexpr int TAB_SOURCE = 1;

// Creates the tab strip with its two items; leaves it null on failure.
void createTabStrip(ViewerState& state, HINSTANCE instance);
// Subclasses it (its painting and hover tracking): the strip is hidden until the load
// completes, so this and the sizing of its items to the fonts wait until the loader runs.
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
