// Web links inside cell texts, opened with Alt+click.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

struct ViewerState;

// The first link of the text ("https://", "http://", "ftp://", "www." tried in that order);
// a "www." link gets "https://" put in front. Empty when there is none.
std::u16string findLink(std::u16string_view text);
// Opens the cell's link with the shell; nothing when there is none.
void openLinkInCell(const ViewerState& state, int32_t visibleRow, int32_t gridColumn);

} // namespace mv
