// The grid's header when the columns reach further than a window's place can.
#pragma once

namespace mv {

struct ViewerState;

// The list view keeps its header at minus the scroll position, but a window's place is held
// in 16 bits: scrolled past about 32767 pixels the header stops short of the grid and shows
// the wrong titles. This subclass keeps the header over the grid instead, draws its visible
// items shifted by the scroll position, and answers hit tests and clicks for them (dragging a
// column's edge is left to the near columns).
void installWideHeader(ViewerState& state);

} // namespace mv
