// Painting the source view: the visible lines only, into an off-screen bitmap.
#pragma once

#include <windows.h>

namespace mv {

struct SourceViewState;

// Draws the client area `client` of the view onto `target`.
void paintSourceView(SourceViewState& view, HDC target, const RECT& client);

} // namespace mv
